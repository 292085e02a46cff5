#include "gui/Dialogs.hpp"

#include <QFileDialog>
#include <QMessageBox>

namespace vx {

namespace {
const QString Title = QStringLiteral("Vornexa Manager");
}

QString QtFilter(const QString& pairs) {
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The description already shows the pattern in most pairs; Qt reads the
        // patterns from the parentheses, so they are set from the pattern part.
        QString description = parts[i];
        const qsizetype open = description.indexOf(QLatin1Char('('));
        if (open >= 0) description = description.left(open).trimmed();
        filters << QStringLiteral("%1 (%2)").arg(description, QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

void TQtDialogs::Error(QWidget* parent, const QString& text) { QMessageBox::critical(parent, Title, text); }

void TQtDialogs::Information(QWidget* parent, const QString& text) { QMessageBox::information(parent, Title, text); }

bool TQtDialogs::Confirm(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, Title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool TQtDialogs::Warning(QWidget* parent, const QString& text) {
    return QMessageBox::warning(parent, Title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString TQtDialogs::SaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& suffix) {
    QFileDialog dialog(parent, title, QString(), QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::ReadOnly, false);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first() : QString();
}

QString TQtDialogs::OpenFile(QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, QString(), QtFilter(filter));
}

QStringList TQtDialogs::OpenFiles(QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, QString(), QtFilter(filter));
}

QString TQtDialogs::OpenFolder(QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title);
}

}  // namespace vx
