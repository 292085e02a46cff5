/*
 * Draws one cell of a source bitmap that is divided into a grid of equal patterns. The DrawPattern
 * functions call Locate, which finds the cell with PatternRect and trims it and the target
 * position with ClipPatternRect. The blend functions then work row by row, either with one opacity
 * or modulated by a colour blended between two tints across the rows. BlendRect and
 * BlendRectGradient do no clipping themselves and rely on a rectangle that is already clipped.
 */
#include "imaging/ImageDrawing.hpp"

#include "imaging/ImageFx.hpp"
#include "imaging/VornexaConv.hpp"

namespace vx {

// A pattern size below 1 or larger than the bitmap falls back to the whole dimension, and the
// index is clamped into the grid. A 100x40 bitmap with 10x20 patterns has 10 columns, 2 rows and
// last index 19. Index 13 gives (30,20)-(40,40), and index 25 is clamped to 19, which gives
// (90,20)-(100,40). An empty bitmap gives an empty rectangle.
TRect2 PatternRect(const TBitmapEx& bitmap, TPoint2 patternSize, std::int32_t index) {
    const std::int32_t width = bitmap.Width(), height = bitmap.Height();
    if (width <= 0 || height <= 0) return {};
    const std::int32_t pw = (patternSize.X < 1 || patternSize.X > width) ? width : patternSize.X;
    const std::int32_t ph = (patternSize.Y < 1 || patternSize.Y > height) ? height : patternSize.Y;
    const std::int32_t cols = width / pw, rows = height / ph;
    const std::int64_t last = std::int64_t{cols} * rows - 1;
    const std::int64_t i = index < 0 ? 0 : (index > last ? last : index);
    TRect2 r;
    r.Left = static_cast<std::int32_t>(i % cols) * pw;
    r.Top = static_cast<std::int32_t>((i / cols) % rows) * ph;
    r.Right = r.Left + pw;
    r.Bottom = r.Top + ph;
    return r;
}

// A negative position moves the source edge inward and sets the position to 0. Right and bottom
// are then trimmed to the destination. For example, rect (30,20)-(40,40) at x=-4, y=5 in a 50x30
// destination becomes (34,20)-(40,40) at x=0.
bool ClipPatternRect(std::int32_t& x, std::int32_t& y, TRect2& srcRect, TPoint2 destSize) {
    // Wide arithmetic: a position far off the bitmap is clipped away, never wrapped onto it.
    std::int64_t left = srcRect.Left, top = srcRect.Top;
    if (x < 0) {
        left -= x;
        x = 0;
    }
    if (y < 0) {
        top -= y;
        y = 0;
    }
    if (left >= srcRect.Right || srcRect.Bottom <= top) return false;
    std::int64_t w = std::int64_t{srcRect.Right} - left, h = std::int64_t{srcRect.Bottom} - top;
    if (std::int64_t{x} + w > destSize.X) w = std::int64_t{destSize.X} - x;
    if (std::int64_t{y} + h > destSize.Y) h = std::int64_t{destSize.Y} - y;
    if (w <= 0 || h <= 0) return false;
    srcRect.Left = static_cast<std::int32_t>(left);
    srcRect.Top = static_cast<std::int32_t>(top);
    srcRect.Right = static_cast<std::int32_t>(left + w);
    srcRect.Bottom = static_cast<std::int32_t>(top + h);
    return true;
}

// destPoint plus the rect size must fit inside dest; the rect comes from ClipPatternRect.
void BlendRect(TBitmapEx& dest, const TBitmapEx& source, TPoint2 destPoint, const TRect2& srcRect, std::int32_t opacity) {
    const std::int32_t w = srcRect.Right - srcRect.Left, h = srcRect.Bottom - srcRect.Top;
    for (std::int32_t j = 0; j < h; ++j)
        BlendLine(source.Scanline(srcRect.Top + j) + srcRect.Left, dest.Scanline(destPoint.Y + j) + destPoint.X, w, opacity);
}

void BlendRectGradient(TBitmapEx& dest, const TBitmapEx& source, TPoint2 destPoint, const TRect2& srcRect,
                       std::uint32_t topColor, std::uint32_t bottomColor) {
    const std::int32_t w = srcRect.Right - srcRect.Left, h = srcRect.Bottom - srcRect.Top;
    // Converts the colour-value order tints into the bitmap's channel order.
    const std::uint32_t top = SwapRedBlue(topColor), bottom = SwapRedBlue(bottomColor);
    for (std::int32_t j = 0; j < h; ++j) {
        // The blend weight climbs from 0 on the first row. With h=4 the weights are 0, 63, 127 and
        // 191.
        const std::uint32_t color = LerpColor(bottom, top, j * 255 / h);
        BlendLineModulated(source.Scanline(srcRect.Top + j) + srcRect.Left, dest.Scanline(destPoint.Y + j) + destPoint.X,
                           w, color);
    }
}

namespace {
// PatternRect clipped against dest; false when nothing is left to draw.
bool Locate(const TBitmapEx& dest, const TBitmapEx& source, TPoint2 patternSize, std::int32_t& x, std::int32_t& y,
            std::int32_t index, TRect2& rect) {
    // x and y are passed by reference, so the caller blends at the clipped position.
    rect = PatternRect(source, patternSize, index);
    return ClipPatternRect(x, y, rect, {dest.Width(), dest.Height()});
}
} // namespace

void DrawPatternAlpha(TBitmapEx& dest, const TBitmapEx& source, TPoint2 patternSize, std::int32_t x, std::int32_t y,
                      std::int32_t index, std::int32_t opacity) {
    TRect2 rect;
    if (Locate(dest, source, patternSize, x, y, index, rect)) BlendRect(dest, source, {x, y}, rect, opacity);
}

void DrawPattern(TBitmapEx& dest, const TBitmapEx& source, TPoint2 patternSize, std::int32_t x, std::int32_t y,
                 std::int32_t index) {
    DrawPatternAlpha(dest, source, patternSize, x, y, index, 255);
}

void DrawPatternGradient(TBitmapEx& dest, const TBitmapEx& source, TPoint2 patternSize, std::int32_t x, std::int32_t y,
                         std::int32_t index, std::uint32_t topColor, std::uint32_t bottomColor) {
    TRect2 rect;
    if (Locate(dest, source, patternSize, x, y, index, rect))
        BlendRectGradient(dest, source, {x, y}, rect, topColor, bottomColor);
}

}  // namespace vx
