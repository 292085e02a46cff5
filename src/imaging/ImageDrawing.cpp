#include "imaging/ImageDrawing.hpp"

#include "imaging/ImageFx.hpp"
#include "imaging/VornexaConv.hpp"

namespace vx {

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

bool ClipPatternRect(std::int32_t& x, std::int32_t& y, TRect2& srcRect, TPoint2 destSize) {
    if (x < 0) {
        srcRect.Left -= x;
        x = 0;
    }
    if (y < 0) {
        srcRect.Top -= y;
        y = 0;
    }
    if (srcRect.Left >= srcRect.Right || srcRect.Bottom <= srcRect.Top) return false;
    std::int32_t w = srcRect.Right - srcRect.Left, h = srcRect.Bottom - srcRect.Top;
    if (x + w > destSize.X) w = destSize.X - x;
    if (y + h > destSize.Y) h = destSize.Y - y;
    srcRect.Right = srcRect.Left + w;
    srcRect.Bottom = srcRect.Top + h;
    return srcRect.Right > srcRect.Left && srcRect.Bottom > srcRect.Top;
}

void BlendRect(TBitmapEx& dest, const TBitmapEx& source, TPoint2 destPoint, const TRect2& srcRect, std::int32_t opacity) {
    const std::int32_t w = srcRect.Right - srcRect.Left, h = srcRect.Bottom - srcRect.Top;
    for (std::int32_t j = 0; j < h; ++j)
        BlendLine(source.Scanline(srcRect.Top + j) + srcRect.Left, dest.Scanline(destPoint.Y + j) + destPoint.X, w, opacity);
}

void BlendRectGradient(TBitmapEx& dest, const TBitmapEx& source, TPoint2 destPoint, const TRect2& srcRect,
                       std::uint32_t topColor, std::uint32_t bottomColor) {
    const std::int32_t w = srcRect.Right - srcRect.Left, h = srcRect.Bottom - srcRect.Top;
    const std::uint32_t top = SwapRedBlue(topColor), bottom = SwapRedBlue(bottomColor);
    for (std::int32_t j = 0; j < h; ++j) {
        const std::uint32_t color = LerpColor(bottom, top, j * 255 / h);
        BlendLineModulated(source.Scanline(srcRect.Top + j) + srcRect.Left, dest.Scanline(destPoint.Y + j) + destPoint.X,
                           w, color);
    }
}

namespace {
// PatternRect clipped against dest; false when nothing is left to draw.
bool Locate(const TBitmapEx& dest, const TBitmapEx& source, TPoint2 patternSize, std::int32_t& x, std::int32_t& y,
            std::int32_t index, TRect2& rect) {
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
