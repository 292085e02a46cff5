// Showing the imaging code's bitmaps on screen: a finished TBitmapEx is
// copied to a widget unscaled, in one step, so nothing flickers.
#pragma once

#include "imaging/VornexaBmp.hpp"

#include <QWidget>
#include <functional>

namespace vx {

void PaintBitmap(QWidget& widget, const TBitmapEx& bitmap);

// A view area that shows what `render` draws at the view's current size.
class TBitmapView final : public QWidget {
public:
    explicit TBitmapView(std::function<TBitmapEx(TPoint2 size)> render, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<TBitmapEx(TPoint2)> FRender;
};

}  // namespace vx
