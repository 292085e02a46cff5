// "Image Preview": the texture pages that the add-image dialog would store,
// one at a time, before anything is written.
#pragma once

#include "gui/PageBrowser.hpp"

#include <QDialog>

namespace vx {

class TImagePreviewForm final : public QDialog {
public:
    explicit TImagePreviewForm(QWidget* parent = nullptr);

    // Set by the add-image dialog before each showing.
    TBitmapEx Textures;
    TPoint2 TextureSize;
    TPoint2 PatternSize;

    TPageBrowser* Browser() const { return FBrowser; }
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TPageBrowser* FBrowser;
};

}  // namespace vx
