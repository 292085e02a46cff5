// "Add image to archive...": picks a source image and the options under
// which it becomes a texture-set record, proposes sizes, checks them and
// previews the pages. It writes nothing itself; the main window's Image
// command adds the image with the options when the dialog closes with OK.
#pragma once

#include "gui/Dialogs.hpp"
#include "tasks/ImageTasks.hpp"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace vx {
class TImagePreviewForm;
class TNWKColorBox;
class TNWKGauge;

class TImageForm final : public QDialog {
public:
    TImageForm(IDialogs& dialogs, TImagePreviewForm& preview, QWidget* parent = nullptr);

    // The options as the dialog holds them (sizes read leniently).
    TImageOptions Options() const;
    QString SourcePath() const { return FSourcePath; }

    bool LoadSourceImage(const QString& path);
    void GuessSizes();
    void BrowseButtonClick();
    void PreviewButtonClick();
    void AddButtonClick();
    void ChangeMasked();
    void ColorBoxClick();

    // Controls, for tests and screenshots.
    QSpinBox* PWidthEdit;
    QSpinBox* PHeightEdit;
    QSpinBox* TWidthEdit;
    QSpinBox* THeightEdit;
    QSpinBox* PadEdit;
    QCheckBox* PaddingBox;
    QLineEdit* KeyEdit;
    QComboBox* FormatBox;
    QRadioButton* SourceButton;
    QRadioButton* MaskButton;
    TNWKColorBox* ColorBox;
    TNWKGauge* ToleranceGauge;
    QLabel* ImageNameLabel;

private:
    IDialogs& FDialogs;
    TImagePreviewForm& FPreview;
    TBitmapEx FSourceBitmap;
    QString FSourcePath;
    QLabel* FTransparentLabel;
    QLabel* FToleranceLabel;
};

}  // namespace vx
