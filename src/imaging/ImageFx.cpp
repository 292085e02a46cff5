/*
 * Works out how a source's grid of patterns packs into fixed-size cells of textures stacked top to
 * bottom, then builds those textures one row at a time. TileGeometry gives the counts,
 * TTiling::Setup keeps the source, sizes and geometry, and Row reads that state, so Setup must
 * succeed before any Row call. TileImage runs this tiling over a whole destination bitmap. The
 * blend and lerp helpers mix packed 8-bit channels with a weight from 0 to 256.
 */
#include "imaging/ImageFx.hpp"

#include "imaging/VornexaConv.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vx {

TTileGeometry TileGeometry(std::int32_t sourceWidth, std::int32_t sourceHeight, TPoint2 textureSize,
                           TPoint2 visibleSize, TPoint2 cellSize) {
    TTileGeometry g;
    // A size below 1 returns the all-zero geometry, with Textures 0, rather than dividing by zero.
    if (visibleSize.X < 1 || visibleSize.Y < 1 || cellSize.X < 1 || cellSize.Y < 1) return g;
    // Only whole patterns count: a 100-pixel-wide source with a visible width of 32 gives 3
    // columns, and the last 4 pixels are dropped.
    g.SourceColumns = sourceWidth / visibleSize.X;
    g.SourceRows = sourceHeight / visibleSize.Y;
    g.Patterns = g.SourceColumns * g.SourceRows;
    g.CellColumns = textureSize.X / cellSize.X;
    g.CellRows = textureSize.Y / cellSize.Y;
    g.CellsPerTexture = g.CellColumns * g.CellRows;
    // Rounds up, so 10 patterns at 4 cells per texture give (10 + 3) / 4 = 3 textures, the last
    // holding 2 patterns.
    g.Textures = g.CellsPerTexture > 0 ? (g.Patterns + g.CellsPerTexture - 1) / g.CellsPerTexture : 0;
    return g;
}

bool TTiling::Setup(const TBitmapEx& source, TPoint2 textureSize, TPoint2 visibleSize, TPoint2 cellSize, bool masked,
                    std::uint32_t keyColor, std::int32_t tolerance) {
    // With the cell at least the visible size and the texture at least the cell, every cell and
    // texture count is at least 1, so Row never divides by zero.
    if (visibleSize.X < 1 || visibleSize.Y < 1 || cellSize.X < visibleSize.X || cellSize.Y < visibleSize.Y ||
        textureSize.X < cellSize.X || textureSize.Y < cellSize.Y)
        return false;
    FSource = &source;
    FGeometry = TileGeometry(source.Width(), source.Height(), textureSize, visibleSize, cellSize);
    FTextureSize = textureSize;
    FVisibleSize = visibleSize;
    FCellSize = cellSize;
    FMasked = masked;
    // Masking compares against pixels, so the key is turned from colour-value order into pixel
    // order once, here.
    FKey = SwapRedBlue(keyColor);
    FTolerance = tolerance;
    return true;
}

void TTiling::Row(std::int64_t y, std::uint32_t* row) const {
    // The row is written once, left to right: the visible part of every
    // filled cell from the source (through the mask when asked), and 0 for
    // pad, empty cells and the strips past the last cell.
    const TTileGeometry& g = FGeometry;
    // Splits a stacked row into a texture and a row inside it: with a texture height of 256, y =
    // 600 gives texture 2, row 88.
    const auto e = static_cast<std::int32_t>(y / FTextureSize.Y), ty = static_cast<std::int32_t>(y % FTextureSize.Y);
    const std::int32_t first = e * g.CellsPerTexture; // pattern in the texture's first cell
    // Rows past the last whole cell row give cellRow >= CellRows, so the loop does not run and the
    // closing memset clears the whole row.
    const std::int32_t cellRow = ty / FCellSize.Y, line = ty % FCellSize.Y;
    const auto visible = static_cast<std::size_t>(FVisibleSize.X);
    std::int32_t x = 0;
    // Neighbouring cells whose patterns lie side by side in the source
    // (no pad) are copied as one run.
    std::uint32_t* runTo = nullptr;
    const std::uint32_t* runFrom = nullptr;
    std::size_t runLength = 0;
    const auto flush = [&] {
        if (runLength) std::memcpy(runTo, runFrom, runLength * 4);
        runLength = 0;
    };
    for (std::int32_t c = 0; cellRow < g.CellRows && c < g.CellColumns; ++c, x += FCellSize.X) {
        const std::int32_t i = first + cellRow * g.CellColumns + c;
        std::size_t filled = 0;
        // Cells past the last pattern, and the pad rows below the visible part of a cell, copy
        // nothing and are zeroed below.
        if (i < g.Patterns && line < FVisibleSize.Y) {
            const std::int32_t sx = (i % g.SourceColumns) * FVisibleSize.X;
            const std::int32_t sy = ((i / g.SourceColumns) % g.SourceRows) * FVisibleSize.Y;
            const std::uint32_t* from = FSource->Scanline(sy + line) + sx;
            // Masked cells are written straight to the row, so they never join or break a pending
            // run.
            if (FMasked) {
                MaskLineByKey(from, row + x, FVisibleSize.X, FTolerance, FKey);
            } else if (runLength && runTo + runLength == row + x && runFrom + runLength == from) {
                runLength += visible;
            } else {
                flush();
                runTo = row + x;
                runFrom = from;
                runLength = visible;
            }
            filled = visible;
        }
        // The run cannot reach across the zeroed pad, so it is written out first and the row stays
        // written left to right.
        if (filled < static_cast<std::size_t>(FCellSize.X)) {
            flush();
            std::memset(row + x + filled, 0, (static_cast<std::size_t>(FCellSize.X) - filled) * 4);
        }
    }
    flush();
    // Clears the strip to the right of the last cell when the texture width is not a multiple of
    // the cell width.
    if (x < FTextureSize.X) std::memset(row + x, 0, static_cast<std::size_t>(FTextureSize.X - x) * 4);
}

bool TileImage(TBitmapEx& dest, const TBitmapEx& source, TPoint2 textureSize, TPoint2 visibleSize, TPoint2 cellSize,
               bool masked, std::uint32_t keyColor, std::int32_t tolerance) {
    TTiling tiling;
    if (!tiling.Setup(source, textureSize, visibleSize, cellSize, masked, keyColor, tolerance)) return false;
    // The height is checked as a 64-bit value against the caps before Allocate narrows it to 32
    // bits.
    if (!TBitmapEx::SizeAllowed(tiling.Width(), tiling.Height())) return false;
    dest.Allocate(tiling.Width(), static_cast<std::int32_t>(tiling.Height())); // every pixel is written below
    for (std::int32_t y = 0; y < dest.Height(); ++y) tiling.Row(y, dest.Scanline(y));
    return true;
}

namespace {
inline std::uint32_t Channel(std::uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }
inline std::uint32_t Mix(std::uint32_t s, std::uint32_t d, std::uint32_t w) {
    // Weighs s by w/256 and d by the rest, capped at 255: s = 255, d = 0, w = 128 gives 127.
    return std::min<std::uint32_t>(((s * w) >> 8) + ((d * (256 - w)) >> 8), 255);
}
} // namespace

void BlendLine(const std::uint32_t* source, std::uint32_t* dest, std::int32_t count, std::int32_t opacity) {
    const std::uint32_t o = static_cast<std::uint32_t>(opacity) & 0xFF;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t s = source[i], d = dest[i];
        // The weight is the source alpha scaled by the low byte of opacity. At weight 0 the pixel
        // is left as it is, and dest alpha is always kept.
        const std::uint32_t w = (Channel(s, 3) * o) >> 8;
        if (w == 0) continue;
        dest[i] = (d & 0xFF000000u) | Mix(Channel(s, 0), Channel(d, 0), w) | (Mix(Channel(s, 1), Channel(d, 1), w) << 8) |
                  (Mix(Channel(s, 2), Channel(d, 2), w) << 16);
    }
}

void BlendLineModulated(const std::uint32_t* source, std::uint32_t* dest, std::int32_t count, std::uint32_t color) {
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t s = source[i], d = dest[i];
        std::uint32_t m[4];
        // Every channel, alpha included, is scaled by the matching channel of color, and the
        // scaled alpha is the blend weight.
        for (int k = 0; k < 4; ++k) m[k] = (Channel(s, k) * Channel(color, k)) >> 8;
        const std::uint32_t w = m[3];
        if (w == 0) continue;
        dest[i] = (d & 0xFF000000u) | Mix(m[0], Channel(d, 0), w) | (Mix(m[1], Channel(d, 1), w) << 8) |
                  (Mix(m[2], Channel(d, 2), w) << 16);
    }
}

std::uint32_t LerpColor(std::uint32_t a, std::uint32_t b, std::int32_t t) {
    // Only the low byte of t counts. With t = 0 the result is b, and a = 255, b = 0, t = 128 gives
    // 127 in each channel.
    const std::uint32_t w = static_cast<std::uint32_t>(t) & 0xFF;
    std::uint32_t out = 0;
    for (int k = 0; k < 4; ++k)
        out |= std::min<std::uint32_t>(((Channel(a, k) * w) >> 8) + ((Channel(b, k) * (256 - w)) >> 8), 255) << (8 * k);
    return out;
}

}  // namespace vx
