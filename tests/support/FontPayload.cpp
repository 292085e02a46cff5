/*
 * Builds the raw bytes of a font record for tests: a small integer header, one pair of integers
 * per glyph, then an all-white glyph texture written by WriteTextureSet into the same stream.
 */
#include "support/FontPayload.hpp"

#include "imaging/TextureStream.hpp"
#include "imaging/VornexaConv.hpp"
#include "io/StreamEx.hpp"

using namespace vx;

std::vector<std::uint8_t> FontPayload(std::int32_t first, std::int32_t count, std::int32_t advance) {
    TMemoryStream s;
    StreamWriteInt(s, first);
    StreamWriteInt(s, 0);
    StreamWriteInt(s, 0);
    StreamWriteInt(s, count);
    // The second integer of each pair cycles 8, 9, 10, so neighbouring glyphs differ.
    for (std::int32_t i = 0; i < count; ++i) {
        StreamWriteInt(s, advance);
        StreamWriteInt(s, 8 + i % 3);
    }
    // Sixteen 8-pixel cells per row, rows rounded up: count 20 gives two rows, a 128x16 bitmap.
    TBitmapEx glyphs(8 * 16, 8 * ((count + 15) / 16));
    glyphs.Fill(0xFFFFFFFF);
    TTextureSetHeader h;
    h.Format = COLOR_A8R8G8B8;
    h.PatternWidth = h.PatternHeight = h.VisibleWidth = h.VisibleHeight = 8;
    h.PatternCount = count;
    h.TextureWidth = glyphs.Width();
    h.TextureHeight = glyphs.Height();
    h.TextureCount = 1;
    WriteTextureSet(s, glyphs, h);
    return s.TakeBytes();
}
