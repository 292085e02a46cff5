// "Add image to archive...": picks a source image and the options under
// which it becomes a texture-set record, proposes sizes, checks them and
// previews the pages. It writes nothing itself; the main window's Image
// command adds the image with the options when the dialog closes with OK.
#pragma once

#include "gui/Dialogs.hpp"
#include "tasks/ImageTasks.hpp"

#include <QDialog>

class MainFmTest;
class DialogsTest;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace vx {
class TImagePreviewForm;
class TNWKColorBox;
class TNWKGauge;
class TNumberEdit;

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

private:
    // The window tests and the screenshot renderer look at the parts directly.
    friend class ::MainFmTest;
    friend class ::DialogsTest;
    friend int RenderScreenshots(const QString& folder);
    TNumberEdit* PWidthEdit;
    TNumberEdit* PHeightEdit;
    TNumberEdit* TWidthEdit;
    TNumberEdit* THeightEdit;
    TNumberEdit* PadEdit;
    QCheckBox* PaddingBox;
    QLineEdit* KeyEdit;
    QComboBox* FormatBox;
    QRadioButton* SourceButton;
    QRadioButton* MaskButton;
    TNWKColorBox* ColorBox;
    TNWKGauge* ToleranceGauge;
    QLabel* ImageNameLabel;

    QLabel* BuildBanner();
    QWidget* BuildImageRow();
    void BuildSizeFields();
    QWidget* BuildPadRow();
    QWidget* BuildAlphaControls();
    QHBoxLayout* BuildButtons();

    IDialogs& FDialogs;
    TImagePreviewForm& FPreview;
    TBitmapEx FSourceBitmap;
    QString FSourcePath;
    QLabel* FTransparentLabel;
    QLabel* FToleranceLabel;
};

}  // namespace vx
