// Every message box and file dialog of the windows goes through this
// interface, so that tests can answer them.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

namespace vx {

class IDialogs {
public:
    virtual ~IDialogs() = default;
    virtual void Error(QWidget* parent, const QString& text) = 0;
    virtual void Information(QWidget* parent, const QString& text) = 0;
    // Yes/No; true for Yes.
    virtual bool Confirm(QWidget* parent, const QString& text) = 0;
    virtual bool Warning(QWidget* parent, const QString& text) = 0;
    // Empty when cancelled.
    virtual QString SaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& suffix) = 0;
    virtual QString OpenFile(QWidget* parent, const QString& title, const QString& filter) = 0;
    virtual QStringList OpenFiles(QWidget* parent, const QString& title, const QString& filter) = 0;
    // A folder; windows that pick none need not answer it.
    virtual QString OpenFolder(QWidget*, const QString&) { return {}; }
};

// The real boxes and dialogs.
class TQtDialogs final : public IDialogs {
public:
    void Error(QWidget* parent, const QString& text) override;
    void Information(QWidget* parent, const QString& text) override;
    bool Confirm(QWidget* parent, const QString& text) override;
    bool Warning(QWidget* parent, const QString& text) override;
    QString SaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& suffix) override;
    QString OpenFile(QWidget* parent, const QString& title, const QString& filter) override;
    QStringList OpenFiles(QWidget* parent, const QString& title, const QString& filter) override;
    QString OpenFolder(QWidget* parent, const QString& title) override;
};

enum class TBoxKind { Error, Information, Question, Warning };

// A message box that keeps the lines of its text as they are given. The system's messages
// break their lines themselves; the platform box wraps anything wider than half the screen
// or 500 pixels, which breaks them again mid-sentence. Error and information boxes have
// one OK button, questions and warnings Yes and No (Escape answers No).
class TMessageBox final : public QDialog {
public:
    TMessageBox(QWidget* parent, TBoxKind kind, const QString& text);
};

// Shows a box modally; true for OK or Yes.
bool ShowMessageBox(QWidget* parent, TBoxKind kind, const QString& text);

// The "|"-parted filters of the system ("QREX files (*.qrex)|*.qrex|...") as Qt filters.
QString QtFilter(const QString& pairs);

}  // namespace vx
