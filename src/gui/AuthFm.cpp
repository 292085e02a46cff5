/*
 * Implements the Archive Security dialog. Typing, or toggling Base64, re-derives the key into
 * FKeyBuffer through ChangePassword, which also updates the key-length label and enables Accept
 * only while the key fits MaxKeyBytes. Accept applies the buffer to FArchive and then closes. done
 * wipes the buffer and clears the field on every close, and FormShow resets both on construction
 * and on each show.
 */
#include "gui/AuthFm.hpp"

#include "gui/QtText.hpp"
#include "gui/AppIcons.hpp"
#include "io/SecureWipe.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

TAuthForm::TAuthForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Archive Security"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(BuildBanner());
    layout->addSpacing(6);
    layout->addWidget(new QLabel(QStringLiteral("Password:")));
    BuildFields(*layout);
    layout->addSpacing(6);
    layout->addLayout(BuildButtons());
    // Brings the label and the Accept button into the empty-password state before the first show.
    FormShow();
}

QHBoxLayout* TAuthForm::BuildBanner() {
    auto* title = new QLabel(QStringLiteral("Content Protection"));
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    title->setFont(big);
    auto* icon = new QLabel;
    icon->setPixmap(AppIcon(TAppIcon::Lock).pixmap(48, 48));
    auto* banner = new QHBoxLayout;
    banner->addWidget(icon);
    banner->addWidget(title, 1);
    return banner;
}

void TAuthForm::BuildFields(QVBoxLayout& layout) {
    FPassEdit = new QLineEdit;
    FPassEdit->setEchoMode(QLineEdit::Password);
    FPassEdit->setMaxLength(MaxKeyTextLength);
    FPassEdit->setMinimumWidth(280);
    // The key never goes through the clipboard or an input-method history.
    FPassEdit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    FBase64Box = new QCheckBox(QStringLiteral("Text is base-64 encoded"));
    FBitsLabel = new QLabel;
    FBitsLabel->setAlignment(Qt::AlignCenter);
    FBitsLabel->setFrameShape(QFrame::StyledPanel);
    FBitsLabel->setMinimumHeight(28);
    layout.addWidget(FPassEdit);
    layout.addWidget(FBase64Box);
    layout.addWidget(FBitsLabel);
    connect(FPassEdit, &QLineEdit::textChanged, this, &TAuthForm::ChangePassword);
    connect(FBase64Box, &QCheckBox::clicked, this, &TAuthForm::ChangePassword);
}

QHBoxLayout* TAuthForm::BuildButtons() {
    FAcceptButton = new QPushButton(QStringLiteral("Accept"));
    FRejectButton = new QPushButton(QStringLiteral("Reject"));
    FAcceptButton->setDefault(true);
    // ApplyKey must run before accept(), since accept() reaches done(), which wipes the buffer.
    connect(FAcceptButton, &QPushButton::clicked, this, [this] {
        AcceptButtonClick();
        accept();
    });
    connect(FRejectButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FAcceptButton);
    buttons->addWidget(FRejectButton);
    return buttons;
}

TAuthForm::~TAuthForm() { FKeyBuffer.Wipe(); }

// Runs FormShow again, so a reused dialog opens with no text or key left from an earlier use.
void TAuthForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TAuthForm::FormShow() {
    FPassEdit->clear();
    FKeyBuffer.Wipe();
    FBase64Box->setChecked(false);
    ChangePassword();
}

void TAuthForm::ChangePassword() {
    // The text is copied into a std::string for KeyFromText, and that copy is wiped right after,
    // so only FKeyBuffer keeps the key.
    std::string text = ToStdString(FPassEdit->text());
    KeyFromText(text, FBase64Box->isChecked(), FKeyBuffer);
    SecureWipe(text);
    FBitsLabel->setText(ToQString(KeyLengthText(FKeyBuffer.Count)));
    // An over-long key keeps the dialog open but cannot be accepted; an empty key, with Count 0,
    // can be accepted.
    FAcceptButton->setEnabled(FKeyBuffer.Count <= MaxKeyBytes);
}

void TAuthForm::AcceptButtonClick() {
    // With no archive attached nothing is applied, but the dialog still closes as accepted.
    if (FArchive) ApplyKey(*FArchive, FKeyBuffer);
}

void TAuthForm::done(int result) {
    // Handed over or rejected: the dialog keeps no trace of the key.
    FKeyBuffer.Wipe();
    FPassEdit->clear();
    QDialog::done(result);
}

}  // namespace vx
