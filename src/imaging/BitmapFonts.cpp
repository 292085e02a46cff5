#include "imaging/BitmapFonts.hpp"

#include "io/StreamEx.hpp"
#include "imaging/ImageDrawing.hpp"

#include <algorithm>

namespace vx {

bool TBitmapFont::LoadFromStream(TStream& stream, TTextureSetHeader& header) {
    std::uint8_t head[16];
    if (stream.Read(head, 16) != 16) return false;
    FirstChar = GetInt(head);
    GlyphCount = GetInt(head + 12);
    // A count the rest of the payload cannot hold is refused before the table is sized.
    const std::int64_t left = stream.Size() - stream.Position();
    if (GlyphCount < 0 || std::int64_t{GlyphCount} * 8 > left) {
        Glyphs.clear();
        GlyphCount = 0;
        return false;
    }
    Glyphs.assign(static_cast<std::size_t>(GlyphCount), {});
    std::vector<std::uint8_t> table(static_cast<std::size_t>(GlyphCount) * 8);
    if (stream.Read(table.data(), static_cast<std::int64_t>(table.size())) != static_cast<std::int64_t>(table.size()))
        return false;
    for (std::size_t i = 0; i < Glyphs.size(); ++i) {
        Glyphs[i].Width = GetInt(table.data() + 8 * i);
        Glyphs[i].Height = GetInt(table.data() + 8 * i + 4);
    }
    const bool result = ReadTextureSet(stream, Bitmap, header);
    PatternSize = {header.PatternWidth, header.PatternHeight};
    return result;
}

int TBitmapFont::GlyphOf(unsigned char c) const {
    const std::int64_t index = std::int64_t{c} - FirstChar;
    return index >= 0 && index < GlyphCount && index < static_cast<std::int64_t>(Glyphs.size()) ? static_cast<int>(index)
                                                                                               : -1;
}

std::int32_t TBitmapFont::Advance(int glyph) const {
    return ClampToInt32(std::int64_t{Glyphs[static_cast<std::size_t>(glyph)].Width} + Spacing);
}

std::int32_t TBitmapFont::TextWidth(const std::string& text) const {
    // Glyph widths come from the record: the sum is kept wide and clamped after every
    // glyph, so a hostile table measures as very wide (or very negative), never wrapped.
    std::int64_t width = 0;
    for (const char c : text)
        if (const int g = GlyphOf(static_cast<unsigned char>(c)); g >= 0) width = ClampToInt32(width + Advance(g));
    return static_cast<std::int32_t>(width);
}

std::int32_t TBitmapFont::TextHeight(const std::string& text) const {
    std::int32_t height = 0;
    for (const char c : text)
        if (const int g = GlyphOf(static_cast<unsigned char>(c)); g >= 0)
            height = std::max(height, Glyphs[static_cast<std::size_t>(g)].Height);
    return height;
}

void TBitmapFont::TextOut(const std::string& text, TBitmapEx& dest, std::int32_t x, std::int32_t y,
                          std::uint32_t topColor, std::uint32_t bottomColor) const {
    if (Bitmap.Empty()) return;
    std::int64_t pen = x;
    for (const char c : text) {
        const int g = GlyphOf(static_cast<unsigned char>(c));
        if (g < 0) continue;
        // A pen pushed off the coordinate range stays at its end, where drawing clips away.
        pen = ClampToInt32(pen);
        DrawPatternGradient(dest, Bitmap, PatternSize, static_cast<std::int32_t>(pen), y, g, topColor, bottomColor);
        pen += Advance(g);
    }
}

void TBitmapFont::TextOutSolid(const std::string& text, TBitmapEx& dest, std::int32_t x, std::int32_t y,
                               std::uint32_t color) const {
    TextOut(text, dest, x, y, color, color);
}

}  // namespace vx
