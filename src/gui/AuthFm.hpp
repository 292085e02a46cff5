// "Archive Security": the dialog in which the password of the open archive
// is set (as text or Base64 text) or removed.
#pragma once

#include "tasks/Extras.hpp"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class TAuthForm final : public QDialog {
public:
    explicit TAuthForm(QWidget* parent = nullptr);
    ~TAuthForm() override;

    TQrex* FArchive = nullptr;

    QLineEdit* PassEdit() const { return FPassEdit; }
    QCheckBox* Base64Box() const { return FBase64Box; }
    QLabel* BitsLabel() const { return FBitsLabel; }
    QPushButton* AcceptButton() const { return FAcceptButton; }

    void FormShow();
    void ChangePassword();
    void AcceptButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QLineEdit* FPassEdit;
    QCheckBox* FBase64Box;
    QLabel* FBitsLabel;
    QPushButton* FAcceptButton;
    QPushButton* FRejectButton;
    TKeyBuffer FKeyBuffer;
};

}  // namespace vx
