/*
 * A swatch widget that renders its colour blended over a checkerboard into a bitmap on each paint,
 * or a grey cross-hatch over the checkerboard when disabled. Each setter stores its value and
 * schedules a repaint; Render does all the drawing, and paintEvent only copies the bitmap onto the
 * widget.
 */
#include "gui/nwkColorBox.hpp"

#include "gui/BitmapView.hpp"
#include "imaging/VornexaConv.hpp"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace vx {

TNWKColorBox::TNWKColorBox(QWidget* parent) : QWidget(parent) {
    resize(40, 40);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TNWKColorBox::SetColor(std::uint32_t color) {
    FColor = color;
    update();
}
void TNWKColorBox::SetGridWidth(std::int32_t width) {
    // Zero or negative sizes become 1, which keeps the divisions by the grid size in Render
    // defined.
    FGridWidth = width <= 0 ? 1 : width;
    update();
}
void TNWKColorBox::SetGridHeight(std::int32_t height) {
    FGridHeight = height <= 0 ? 1 : height;
    update();
}
void TNWKColorBox::SetGridColor1(std::uint32_t color) {
    FGridColor1 = color;
    update();
}
void TNWKColorBox::SetGridColor2(std::uint32_t color) {
    FGridColor2 = color;
    update();
}
void TNWKColorBox::SetFrameColor(std::uint32_t color) {
    FFrameColor = color;
    update();
}

TBitmapEx TNWKColorBox::Render() const {
    TBitmapEx bitmap(std::max(width(), 0), std::max(height(), 0));
    // The checker colours are converted to pixel byte order with full alpha; c lists FColor's
    // bytes so that c[k] lands in the same byte as byte k of the pixel.
    const std::uint32_t odd = SwapRedBlue(FGridColor1) | 0xFF000000u, even = SwapRedBlue(FGridColor2) | 0xFF000000u;
    // w turns alpha into a weight out of 256: alpha 128 gives 127, so each channel becomes
    // colour*127/256 + checker*129/256.
    const std::uint32_t a = FColor >> 24, w = (255 * a) / 256;
    const std::uint32_t c[3] = {(FColor >> 16) & 0xFF, (FColor >> 8) & 0xFF, FColor & 0xFF}; // blue, green, red
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
        std::uint32_t* row = bitmap.Scanline(y);
        for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
            // Squares of FGridWidth by FGridHeight alternate; with 8 by 8 the square at (0,0) is
            // even and the one at (8,0) odd.
            const std::uint32_t p = ((x / FGridWidth + y / FGridHeight) % 2 == 0) ? even : odd;
            if (!isEnabled()) {
                // A diagonal cross-hatch over the checker, every eighth pixel.
                row[x] = ((x + y) % 8 == 0 || (x - y + 8192) % 8 == 0) ? 0xFFA0A0A0u : p;
                continue;
            }
            std::uint32_t out = 0xFF000000u;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t pk = (p >> (8 * k)) & 0xFF;
                out |= ((c[k] * w) / 256 + (pk * (256 - w)) / 256) << (8 * k);
            }
            row[x] = out;
        }
    }
    bitmap.DrawFrame({0, 0, bitmap.Width(), bitmap.Height()}, FFrameColor | 0xFF000000u);
    return bitmap;
}

void TNWKColorBox::paintEvent(QPaintEvent*) {
    if (!isVisible()) return;
    PaintBitmap(*this, Render());
}

void TNWKColorBox::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the box, after dragging off it, emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Click();
}

void TNWKColorBox::changeEvent(QEvent* event) {
    // The enabled state switches between the blended colour and the cross-hatch, so the box
    // repaints.
    if (event->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(event);
}

}  // namespace vx
