// "Archive Security": the dialog in which the password of the open archive
// is set (as text or Base64 text) or removed.
#pragma once

#include "tasks/Extras.hpp"

#include <QDialog>

class MainFmTest;
class DialogsTest;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vx {

class TAuthForm final : public QDialog {
public:
    explicit TAuthForm(QWidget* parent = nullptr);
    ~TAuthForm() override;

    TQrex* FArchive = nullptr;

    void FormShow();
    void ChangePassword();
    void AcceptButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // The window tests and the screenshot renderer look at the parts directly.
    friend class ::MainFmTest;
    friend class ::DialogsTest;
    friend int RenderScreenshots(const QString& folder);
    QLineEdit* PassEdit() const { return FPassEdit; }
    QCheckBox* Base64Box() const { return FBase64Box; }
    QLabel* BitsLabel() const { return FBitsLabel; }
    QPushButton* AcceptButton() const { return FAcceptButton; }

    QHBoxLayout* BuildBanner();
    void BuildFields(QVBoxLayout& layout);
    QHBoxLayout* BuildButtons();

    QLineEdit* FPassEdit;
    QCheckBox* FBase64Box;
    QLabel* FBitsLabel;
    QPushButton* FAcceptButton;
    QPushButton* FRejectButton;
    TKeyBuffer FKeyBuffer;
};

}  // namespace vx
