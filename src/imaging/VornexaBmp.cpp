/*
 * Holds a bitmap's pixels in one owned array that Allocate grows but never shrinks, with SetSize,
 * copying and drawing built on it. SizeAllowed is the single check on sizes from outside. Colours
 * from callers are turned into pixel order with SwapRedBlue before they are stored. TBitmaps owns
 * its bitmaps through unique_ptr, so the pointers that Items returns stay valid until those
 * bitmaps are deleted or cleared.
 */
#include "imaging/VornexaBmp.hpp"

#include "imaging/VornexaConv.hpp"

#include <algorithm>
#include <cmath>

namespace vx {

bool TBitmapEx::SizeAllowed(std::int64_t width, std::int64_t height) {
    // The product is taken in 64 bits, so 8192 x 8192 = 2^26 passes and 8193 x 8192 is refused
    // without overflow.
    return width >= 0 && height >= 0 && width <= MaxBitmapSide && height <= MaxBitmapSide &&
           width * height <= MaxBitmapPixels;
}

TBitmapEx::TBitmapEx(const TBitmapEx& other) { *this = other; }

TBitmapEx& TBitmapEx::operator=(const TBitmapEx& other) {
    // Assigning a bitmap to itself does nothing, and an empty source copies no pixels.
    if (this != &other && Allocate(other.FWidth, other.FHeight) && other.Count() > 0)
        std::copy_n(other.Pixels(), other.Count(), Pixels());
    return *this;
}

bool TBitmapEx::Allocate(std::int32_t width, std::int32_t height) {
    if (!SizeAllowed(width, height)) return false;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A smaller size reuses the current buffer, and a new buffer leaves its pixels uninitialised.
    if (count > FCapacity) {
        FPixels = std::make_unique_for_overwrite<std::uint32_t[]>(count);
        FCapacity = count;
    }
    FWidth = width;
    FHeight = height;
    return true;
}

bool TBitmapEx::SetSize(std::int32_t width, std::int32_t height) {
    if (!SizeAllowed(width, height)) return false;
    // The same size returns at once and keeps every pixel.
    if (width == FWidth && height == FHeight) return true;
    // Rows and columns that stay keep their pixels; new ones are 0.
    TBitmapEx resized;
    resized.Allocate(width, height);
    std::fill_n(resized.Pixels(), resized.Count(), 0u);
    const std::int32_t rows = std::min(height, FHeight), cols = std::min(width, FWidth);
    for (std::int32_t y = 0; y < rows; ++y) std::copy_n(Scanline(y), cols, resized.Scanline(y));
    *this = std::move(resized);
    return true;
}

void TBitmapEx::Fill(std::uint32_t color) { std::fill_n(Pixels(), Count(), SwapRedBlue(color)); }

void TBitmapEx::GradientRect(const TRect2& rect, const TColor4& colors) {
    // Two triangles, (top-left, top-right, bottom-right) and (top-left,
    // bottom-right, bottom-left), each interpolating its corners linearly.
    const std::int32_t left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
    const std::int32_t right = std::min(rect.Right, FWidth), bottom = std::min(rect.Bottom, FHeight);
    const auto& c = colors.Colors;
    // Checks whether all four corners share one colour.
    if (c[0] == c[1] && c[0] == c[2] && c[0] == c[3]) {
        // One colour: every interpolation gives it back exactly (checkerboards).
        const std::uint32_t pixel = SwapRedBlue(c[0]);
        for (std::int32_t y = top; y < bottom; ++y) std::fill(Scanline(y) + left, Scanline(y) + std::max(left, right), pixel);
        return;
    }
    // Each side is at least 1, so an empty rectangle cannot divide by zero. u and v are measured
    // from the rectangle's own corner even where it is clipped.
    const double w = std::max(1, rect.Right - rect.Left), h = std::max(1, rect.Bottom - rect.Top);
    const auto channel = [&](int corner, int k) {
        return static_cast<double>((SwapRedBlue(colors.Colors[corner]) >> (8 * k)) & 0xFF);
    };
    for (std::int32_t y = top; y < bottom; ++y) {
        for (std::int32_t x = left; x < right; ++x) {
            const double u = (x - rect.Left) / w, v = (y - rect.Top) / h;
            std::uint32_t pixel = 0;
            for (int k = 0; k < 4; ++k) {
                const double tl = channel(0, k), tr = channel(1, k), br = channel(2, k), bl = channel(3, k);
                // u >= v is the upper-right triangle. The corners trace back to their own colours:
                // (1, 0) gives tr, (1, 1) gives br, and (0, 1) gives bl.
                const double value = u >= v ? tl + (tr - tl) * u + (br - tr) * v : tl + (br - bl) * u + (bl - tl) * v;
                pixel |= static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L)) << (8 * k);
            }
            Scanline(y)[x] = pixel;
        }
    }
}

void TBitmapEx::DrawFrame(const TRect2& rect, std::uint32_t color) {
    // Each plot is clipped separately, so a frame partly off the bitmap draws only its visible
    // pixels.
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
    const std::uint32_t pixel = SwapRedBlue(color);
    const auto plot = [&](std::int32_t x, std::int32_t y) {
        if (x >= 0 && y >= 0 && x < FWidth && y < FHeight) Scanline(y)[x] = pixel;
    };
    for (std::int32_t x = rect.Left; x < rect.Right; ++x) {
        plot(x, rect.Top);
        plot(x, rect.Bottom - 1);
    }
    for (std::int32_t y = rect.Top; y < rect.Bottom; ++y) {
        plot(rect.Left, y);
        plot(rect.Right - 1, y);
    }
}

TBitmapEx* TBitmaps::Items(int index) const {
    // An index out of range gives nullptr.
    return index >= 0 && index < Count() ? FItems[static_cast<std::size_t>(index)].get() : nullptr;
}

int TBitmaps::Add() {
    FItems.push_back(std::make_unique<TBitmapEx>());
    return Count() - 1;
}

void TBitmaps::Delete(int index) {
    if (index >= 0 && index < Count()) FItems.erase(FItems.begin() + index);
}

// From 5 items, SetCount(2) deletes the first three and keeps the old items 3 and 4. SetCount(0)
// on an empty list leaves it empty.
void TBitmaps::SetCount(int count) {
    while (Count() < count) Add();
    while (count < Count() && Count() > 1) Delete(0);
}

void ForceOpaque(TBitmapEx& bitmap) {
    std::uint32_t* p = bitmap.Pixels();
    const std::size_t n = static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height());
    // Setting the top byte keeps each colour and only makes the pixel opaque.
    for (std::size_t i = 0; i < n; ++i) p[i] |= 0xFF000000u;
}

void FillBitmap(TBitmapEx& bitmap, std::uint32_t color) { bitmap.Fill(color); }

}  // namespace vx
