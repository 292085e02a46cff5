// Pattern tiling into textures, and the per-line blending primitives.
#pragma once

#include "imaging/VornexaBmp.hpp"

#include <cstdint>

namespace vx {

// The texture count of a tiling: patterns per texture and textures needed.
struct TTileGeometry {
    std::int32_t SourceColumns = 0, SourceRows = 0, Patterns = 0;
    std::int32_t CellColumns = 0, CellRows = 0, CellsPerTexture = 0, Textures = 0;
};
TTileGeometry TileGeometry(std::int32_t sourceWidth, std::int32_t sourceHeight, TPoint2 textureSize,
                           TPoint2 visibleSize, TPoint2 cellSize);

// A tiling of a source's patterns into textures stacked from top to
// bottom, made a row at a time: writers that stream a texture set never
// hold the whole of it.
class TTiling {
public:
    // False for the sizes that TileImage refuses. The source is kept by
    // reference and must outlive the tiling.
    bool Setup(const TBitmapEx& source, TPoint2 textureSize, TPoint2 visibleSize, TPoint2 cellSize, bool masked,
               std::uint32_t keyColor, std::int32_t tolerance);
    const TTileGeometry& Geometry() const { return FGeometry; }
    std::int32_t Width() const { return FTextureSize.X; }
    // Rows of all textures: the texture height times the texture count.
    std::int64_t Height() const { return std::int64_t{FTextureSize.Y} * FGeometry.Textures; }
    // Writes row y (0 to Height() - 1) of the stacked textures, Width() pixels.
    void Row(std::int64_t y, std::uint32_t* row) const;

private:
    const TBitmapEx* FSource = nullptr;
    TTileGeometry FGeometry;
    TPoint2 FTextureSize, FVisibleSize, FCellSize;
    bool FMasked = false;
    std::uint32_t FKey = 0; // pixel order
    std::int32_t FTolerance = 0;
};

// Packs the source's patterns into textures stacked from top to bottom in
// dest. Sizes must be positive, the cell at least the visible size and the
// texture at least the cell (the add-image checks); false without touching
// dest when they are not, or when dest would pass the bitmap caps.
// keyColor is in colour-value order.
bool TileImage(TBitmapEx& dest, const TBitmapEx& source, TPoint2 textureSize, TPoint2 visibleSize, TPoint2 cellSize,
               bool masked, std::uint32_t keyColor, std::int32_t tolerance);

void BlendLine(const std::uint32_t* source, std::uint32_t* dest, std::int32_t count, std::int32_t opacity);
// color in pixel order.
void BlendLineModulated(const std::uint32_t* source, std::uint32_t* dest, std::int32_t count, std::uint32_t color);
std::uint32_t LerpColor(std::uint32_t a, std::uint32_t b, std::int32_t t);

}  // namespace vx
