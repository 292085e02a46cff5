/*
 * Implements the real dialogs behind IDialogs. Messages go through TMessageBox, which
 * ShowMessageBox runs modally. File dialogs get their filter strings from QtFilter, which converts
 * the system's "|"-parted pairs. Every box carries the same window title.
 */
#include "gui/Dialogs.hpp"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace vx {

namespace {
const QString Title = QStringLiteral("Vornexa Manager");
}

QString QtFilter(const QString& pairs) {
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken as description and pattern pairs; a trailing description without a pattern
    // is dropped, and an empty string gives no filters at all.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The description already shows the pattern in most pairs; Qt reads the
        // patterns from the parentheses, so they are set from the pattern part.
        QString description = parts[i];
        const qsizetype open = description.indexOf(QLatin1Char('('));
        if (open >= 0) description = description.left(open).trimmed();
        // For example "Windows Bitmap (*.bmp; *.dib)|*.bmp" becomes "Windows Bitmap (*.bmp)", and
        // the pattern "*.png; *.jpg" becomes "*.png  *.jpg", since Qt separates patterns with
        // spaces.
        filters << QStringLiteral("%1 (%2)").arg(description, QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    // Qt separates whole filters with double semicolons.
    return filters.join(QStringLiteral(";;"));
}

TMessageBox::TMessageBox(QWidget* parent, TBoxKind kind, const QString& text) : QDialog(parent) {
    setWindowTitle(Title);
    setObjectName(QStringLiteral("MessageBox"));
    // Indexed by TBoxKind, so this order must stay Error, Information, Question, Warning, as in
    // the enum.
    static const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxInformation,
                                                   QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxWarning};
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(icons[static_cast<int>(kind)], nullptr, this).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("MessageText"));
    // Plain text with no wrapping keeps the given line breaks exactly; the fixed-size layout below
    // then fits the box to the text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const bool question = kind == TBoxKind::Question || kind == TBoxKind::Warning;
    // No has the reject role, so both No and Escape end in reject().
    auto* buttons = new QDialogButtonBox(question ? QDialogButtonBox::Yes | QDialogButtonBox::No : QDialogButtonBox::Ok);
    buttons->button(question ? QDialogButtonBox::Yes : QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* message = new QHBoxLayout;
    message->setSpacing(16);
    message->addWidget(icon);
    message->addWidget(label, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(message);
    layout->addSpacing(8);
    layout->addWidget(buttons);
}

bool ShowMessageBox(QWidget* parent, TBoxKind kind, const QString& text) {
    TMessageBox box(parent, kind, text);
    // Only Ok or Yes give Accepted; No, Escape or closing the window give false.
    return box.exec() == QDialog::Accepted;
}

void TQtDialogs::Error(QWidget* parent, const QString& text) { ShowMessageBox(parent, TBoxKind::Error, text); }

void TQtDialogs::Information(QWidget* parent, const QString& text) { ShowMessageBox(parent, TBoxKind::Information, text); }

bool TQtDialogs::Confirm(QWidget* parent, const QString& text) { return ShowMessageBox(parent, TBoxKind::Question, text); }

bool TQtDialogs::Warning(QWidget* parent, const QString& text) { return ShowMessageBox(parent, TBoxKind::Warning, text); }

QString TQtDialogs::SaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& suffix) {
    QFileDialog dialog(parent, title, QString(), QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // The list of chosen files is checked before its first entry is taken; a cancelled dialog
    // returns an empty string.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first() : QString();
}

QString TQtDialogs::OpenFile(QWidget* parent, const QString& title, const QString& filter) {
    // The open dialogs use Qt's static helpers, which return an empty string or list when
    // cancelled.
    return QFileDialog::getOpenFileName(parent, title, QString(), QtFilter(filter));
}

QStringList TQtDialogs::OpenFiles(QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, QString(), QtFilter(filter));
}

QString TQtDialogs::OpenFolder(QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title);
}

}  // namespace vx
