/*
 * Draws one atlas page at the current zoom over a checkerboard, frames each sprite on that page
 * and labels it with its name where the label fits. The widget sizes itself to the page size times
 * the zoom, so a surrounding scroll area scrolls it. It only holds a pointer to the atlas, and
 * ShowPage falls back to page 0 for an index outside the page list.
 */
#include "AtlasView.hpp"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>

#include <algorithm>

namespace vx {

namespace {

constexpr int CheckerSquare = 8;
const QColor CheckerLight(0xF0, 0xF0, 0xF0), CheckerDark(0xC8, 0xC8, 0xC8);
const QColor OutlineColor(0x2B, 0x8F, 0x5A);
const QColor NameBackground(255, 255, 255, 200);

} // namespace

TAtlasView::TAtlasView(QWidget* parent) : QWidget(parent) {
    // Every exposed pixel is covered by the checkerboard, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::WheelFocus);
}

void TAtlasView::ShowPage(const TAtlas* atlas, int page) {
    FAtlas = atlas;
    // A null atlas or a page index outside the page list resets to page 0.
    FPage = atlas && page >= 0 && static_cast<std::size_t>(page) < atlas->Pages.size() ? page : 0;
    Resize();
    update();
}

void TAtlasView::SetZoom(double zoom) {
    FZoom = std::clamp(zoom, MinZoom, MaxZoom);
    Resize();
    update();
}

// With no page a fixed 256x256 is used. A page of 300x200 at zoom 0.125 gives 37x25, and the floor
// of 1 keeps a tiny page from giving a zero size.
QSize TAtlasView::sizeHint() const {
    if (!FAtlas || FAtlas->Pages.empty()) return {256, 256};
    const TBitmapEx& page = FAtlas->Pages[static_cast<std::size_t>(FPage)];
    return {std::max(1, static_cast<int>(page.Width() * FZoom)), std::max(1, static_cast<int>(page.Height() * FZoom))};
}

void TAtlasView::Resize() { resize(sizeHint()); }

void TAtlasView::wheelEvent(QWheelEvent* event) {
    // Ctrl and the wheel zoom; the plain wheel scrolls the page.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // Ignored events go on to the scroll area, which scrolls.
        event->ignore();
        return;
    }
    if (event->angleDelta().y() > 0) ZoomIn();
    else if (event->angleDelta().y() < 0) ZoomOut();
    event->accept();
}

void TAtlasView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    // Starts at the multiple of 8 at or below the exposed edge, so squares line up across partial
    // repaints: a left edge of 13 starts at 8. The parity of the square's column plus row picks
    // the shade.
    for (int y = area.top() / CheckerSquare * CheckerSquare; y <= area.bottom(); y += CheckerSquare)
        for (int x = area.left() / CheckerSquare * CheckerSquare; x <= area.right(); x += CheckerSquare)
            painter.fillRect(x, y, CheckerSquare, CheckerSquare,
                             ((x / CheckerSquare + y / CheckerSquare) % 2) ? CheckerDark : CheckerLight);
    if (!FAtlas || FAtlas->Pages.empty()) return;
    const TBitmapEx& page = FAtlas->Pages[static_cast<std::size_t>(FPage)];
    // The page's memory seen as Qt's 32-bit format: pixels 0xAARRGGBB in both.
    const QImage image(reinterpret_cast<const uchar*>(page.Pixels()), page.Width(), page.Height(), QImage::Format_ARGB32);
    painter.save();
    painter.scale(FZoom, FZoom);
    painter.drawImage(0, 0, image);
    painter.restore();

    QFont font = painter.font();
    // Label size follows the zoom up to 1.5 and stays within 8..14 px: zoom 1 gives 9, zoom 2
    // gives 13, zoom 0.5 gives 4, raised to 8.
    font.setPixelSize(std::clamp(static_cast<int>(9 * std::min(FZoom, 1.5)), 8, 14));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    for (const TAtlasFrame& f : FAtlas->Frames) {
        if (f.Page != FPage) continue;
        const TRect2 r = f.PageRect();
        const QRectF box(r.Left * FZoom, r.Top * FZoom, (r.Right - r.Left) * FZoom, (r.Bottom - r.Top) * FZoom);
        // Frames outside the repainted area are skipped.
        if (!box.toAlignedRect().intersects(area)) continue;
        painter.setPen(QPen(OutlineColor, 1));
        painter.setBrush(Qt::NoBrush);
        // Shrinking by one pixel keeps the outline inside the sprite's box.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        // Names where they fit: the whole name, else as much as fits.
        if (box.width() < 24 || box.height() < metrics.height() + 2) continue;
        const QString name = metrics.elidedText(QString::fromStdString(f.Name), Qt::ElideMiddle, static_cast<int>(box.width()) - 4);
        const QRectF label(box.left() + 1, box.top() + 1, metrics.horizontalAdvance(name) + 4, metrics.height());
        painter.fillRect(label, NameBackground);
        painter.setPen(Qt::black);
        painter.drawText(label.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, name);
    }
}

} // namespace vx
