// TBitmapEx, the 32-bit bitmap of all imaging code (pixels 0xAARRGGBB, rows
// from the top, no row padding), and TBitmaps, an owning list of them.
#pragma once

#include "imaging/VornexaDef.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vx {

// Bitmaps larger than this are refused: no outside size may make us
// allocate more than 256 MiB of pixels (8192 x 8192).
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr std::int64_t MaxBitmapPixels = std::int64_t{1} << 26;
#else
// The fuzzers allow 512 x 512: a few bytes of a picture may declare millions
// of pixels, and filling them takes no path a smaller picture does not, only
// a thousand times as long.
constexpr std::int64_t MaxBitmapPixels = std::int64_t{1} << 18;
#endif
constexpr std::int32_t MaxBitmapSide = 1 << 20;

class TBitmapEx {
public:
    TBitmapEx() = default;
    TBitmapEx(std::int32_t width, std::int32_t height) { SetSize(width, height); }
    TBitmapEx(const TBitmapEx& other);
    TBitmapEx& operator=(const TBitmapEx& other);
    TBitmapEx(TBitmapEx&&) noexcept = default;
    TBitmapEx& operator=(TBitmapEx&&) noexcept = default;

    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    // New pixels are 0. False, leaving the bitmap as it was, for negative
    // sides or a size past the caps.
    bool SetSize(std::int32_t width, std::int32_t height);
    // A new size whose pixels are left undefined, for code that writes
    // every pixel next (the loaders); false as for SetSize.
    bool Allocate(std::int32_t width, std::int32_t height);
    static bool SizeAllowed(std::int64_t width, std::int64_t height);

    std::uint32_t* Scanline(std::int32_t row) { return FPixels.get() + static_cast<std::size_t>(row) * Stride(); }
    const std::uint32_t* Scanline(std::int32_t row) const {
        return FPixels.get() + static_cast<std::size_t>(row) * Stride();
    }
    std::uint32_t* Pixels() { return FPixels.get(); }
    const std::uint32_t* Pixels() const { return FPixels.get(); }
    std::uint32_t Pixel(std::int32_t x, std::int32_t y) const { return Scanline(y)[x]; }

    // Colours in colour-value order (0xAABBGGRR).
    void Fill(std::uint32_t color);
    void GradientRect(const TRect2& rect, const TColor4& colors);
    void DrawFrame(const TRect2& rect, std::uint32_t color);

private:
    std::size_t Stride() const { return static_cast<std::size_t>(FWidth); }
    std::size_t Count() const { return static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight); }
    std::int32_t FWidth = 0, FHeight = 0;
    std::size_t FCapacity = 0;
    std::unique_ptr<std::uint32_t[]> FPixels;
};

class TBitmaps {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TBitmapEx* Items(int index) const;
    int Add();
    void Delete(int index);
    void Clear() { FItems.clear(); }
    // Grows by appending; shrinks from the front and never below one.
    void SetCount(int count);

private:
    std::vector<std::unique_ptr<TBitmapEx>> FItems;
};

// Every alpha becomes 255.
void ForceOpaque(TBitmapEx& bitmap);
// Every pixel becomes SwapRedBlue(color).
void FillBitmap(TBitmapEx& bitmap, std::uint32_t color);

}  // namespace vx
