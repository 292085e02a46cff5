// Bitmap fonts of Font records: a glyph table followed by a texture set
// whose patterns are the glyph images. Characters are bytes.
#pragma once

#include "io/Streams.hpp"
#include "imaging/TextureStream.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

struct TGlyphSize {
    std::int32_t Width = 0; // the advance
    std::int32_t Height = 0;
};

class TBitmapFont {
public:
    TBitmapEx Bitmap;
    std::vector<TGlyphSize> Glyphs;
    std::int32_t FirstChar = 32;
    std::int32_t GlyphCount = 0;
    std::int32_t Spacing = 0;
    TPoint2 PatternSize;

    // False for a short or untrustworthy glyph table (the bitmap untouched)
    // or a texture set that ReadTextureSet refuses.
    bool LoadFromStream(TStream& stream, TTextureSetHeader& header);
    std::int32_t TextWidth(const std::string& text) const;
    std::int32_t TextHeight(const std::string& text) const;
    // Colours in colour-value order with alpha; the tint runs from top to bottom of each cell.
    void TextOut(const std::string& text, TBitmapEx& dest, std::int32_t x, std::int32_t y, std::uint32_t topColor,
                 std::uint32_t bottomColor) const;
    void TextOutSolid(const std::string& text, TBitmapEx& dest, std::int32_t x, std::int32_t y, std::uint32_t color) const;

private:
    // The glyph of a character, or -1.
    int GlyphOf(unsigned char c) const;
    // How far the pen moves after a glyph, clamped to the coordinate range.
    std::int32_t Advance(int glyph) const;
};

}  // namespace vx
