// Records every box the windows show and answers the yes/no ones as told.
#pragma once

#include "gui/Dialogs.hpp"

#include <functional>

namespace vx {

class TFakeDialogs final : public IDialogs {
public:
    QStringList Shown;
    bool Answer = true;
    QString NextFile;
    // Runs while a yes/no box is open, as a user or another program could act then.
    std::function<void()> WhileAsking;
    void Error(QWidget*, const QString& text) override { Shown << "error: " + text; }
    void Information(QWidget*, const QString& text) override { Shown << "info: " + text; }
    bool Confirm(QWidget*, const QString& text) override {
        Shown << "confirm: " + text;
        if (WhileAsking) WhileAsking();
        return Answer;
    }
    bool Warning(QWidget*, const QString& text) override {
        Shown << "warning: " + text;
        return Answer;
    }
    QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override { return NextFile; }
    QString OpenFile(QWidget*, const QString&, const QString&) override { return NextFile; }
    QStringList OpenFiles(QWidget*, const QString&, const QString&) override { return {NextFile}; }
    QString OpenFolder(QWidget*, const QString&) override { return NextFile; }
};

}  // namespace vx
