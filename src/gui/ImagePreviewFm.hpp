// "Image Preview": the texture pages that the add-image dialog would store,
// one at a time, before anything is written.
#pragma once

#include "gui/PageBrowser.hpp"

#include <QDialog>

class MainFmTest;
class DialogsTest;

namespace vx {

class TImagePreviewForm final : public QDialog {
public:
    explicit TImagePreviewForm(QWidget* parent = nullptr);

    // Set by the add-image dialog before each showing.
    TBitmapEx Textures;
    TPoint2 TextureSize;
    TPoint2 PatternSize;

    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The window tests and the screenshot renderer look at the parts directly.
    friend class ::MainFmTest;
    friend class ::DialogsTest;
    friend int RenderScreenshots(const QString& folder);
    TPageBrowser* Browser() const { return FBrowser; }

    TPageBrowser* FBrowser;
};

}  // namespace vx
