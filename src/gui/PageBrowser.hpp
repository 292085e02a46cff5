// The page view shared by the output preview and the record preview: a view
// area that shows one texture page unscaled over a checkerboard, and a
// strip with the previous and next buttons, the page label and the grid box.
#pragma once

#include "tasks/PreviewRender.hpp"

#include <QWidget>

class MainFmTest;
class DialogsTest;
class QCheckBox;
class QLabel;
class QToolButton;

namespace vx {
class TBitmapView;

class TPageBrowser final : public QWidget {
public:
    explicit TPageBrowser(QWidget* parent = nullptr);

    // Shows the first page of `pages` (kept by the caller while shown).
    void SetPages(const TPageView& pages);
    void LeftButtonClick();
    void RightButtonClick();
    std::int32_t Page() const { return FPage; }
    QString IndexText() const;
    // What the view area shows at its current size.
    TBitmapEx RenderView() const;

private:
    // The window tests and the screenshot renderer look at the parts directly.
    friend class ::MainFmTest;
    friend class ::DialogsTest;
    friend int RenderScreenshots(const QString& folder);
    QCheckBox* GridBox() const { return FGridBox; }

    void UpdateIndexLabel();

    TPageView FPages;
    std::int32_t FPage = 0;
    TBitmapView* FView;
    QToolButton* FLeftButton;
    QToolButton* FRightButton;
    QLabel* FIndexLabel;
    QCheckBox* FGridBox;
};

}  // namespace vx
