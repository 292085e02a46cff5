#include "gui/BitmapView.hpp"

#include <QImage>
#include <QPainter>

namespace vx {

void PaintBitmap(QWidget& widget, const TBitmapEx& bitmap) {
    if (bitmap.Empty()) return;
    // The same memory seen as Qt's 32-bit format: pixels 0xAARRGGBB in both.
    const QImage image(reinterpret_cast<const uchar*>(bitmap.Pixels()), bitmap.Width(), bitmap.Height(),
                       QImage::Format_ARGB32);
    QPainter(&widget).drawImage(0, 0, image);
}

TBitmapView::TBitmapView(std::function<TBitmapEx(TPoint2)> render, QWidget* parent)
    : QWidget(parent), FRender(std::move(render)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBitmapView::paintEvent(QPaintEvent*) { PaintBitmap(*this, FRender({width(), height()})); }

}  // namespace vx
