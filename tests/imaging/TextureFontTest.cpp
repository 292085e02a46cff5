/*
 * Checks the texture-set file format and the bitmap font built on it. Header and Stacked build
 * inputs: a header with 16-wide patterns, and a bitmap whose every pixel holds its own distinct
 * value. Each test writes with WriteTextureSet into a TMemoryStream, rewinds to position 0 and
 * reads back with ReadTextureSet, comparing pixels. Truncated streams and headers whose sizes the
 * stream cannot hold must fail. The font tests load glyph tables through
 * TBitmapFont::LoadFromStream, then check text measurement, clamping of extreme metrics and
 * clipped drawing.
 */
#include "tasks/PreviewRender.hpp"
#include "io/StreamEx.hpp"
#include "imaging/BitmapFonts.hpp"
#include "imaging/TextureStream.hpp"
#include "imaging/VornexaConv.hpp"
#include "support/FontPayload.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

using namespace vx;

namespace {

// Pattern and visible width are fixed at 16 and both heights take ph; tw and th size one texture,
// and count says how many textures are stacked.
TTextureSetHeader Header(std::uint8_t format, std::int32_t tw, std::int32_t th, std::int32_t count, std::int32_t ph) {
    TTextureSetHeader h;
    h.Format = format;
    h.PatternWidth = h.VisibleWidth = 16;
    h.PatternHeight = h.VisibleHeight = ph;
    h.TextureWidth = tw;
    h.TextureHeight = th;
    h.TextureCount = count;
    return h;
}

// Each pixel holds y * 1000 + x with the top bit set, so for widths under 1000 no two pixels
// match; for example pixel (3, 256) is 0x80000000 | 256003.
TBitmapEx Stacked(std::int32_t w, std::int32_t h) {
    TBitmapEx b(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) b.Scanline(y)[x] = static_cast<std::uint32_t>(y * 1000 + x) | 0x80000000u;
    return b;
}

} // namespace

TEST(TextureSet, RoundTripAndUsedRows) {
    const TBitmapEx pages = Stacked(8, 2 * 256);
    TMemoryStream stream;
    ASSERT_TRUE(WriteTextureSet(stream, pages, Header(COLOR_A8R8G8B8, 8, 256, 2, 16)));
    // A 33-byte header plus 2 textures of 256 rows of 8 pixels at 4 bytes each: 33 + 16384 = 16417
    // bytes.
    EXPECT_EQ(stream.Size(), 33 + 2 * 256 * 8 * 4);
    stream.SetPosition(0);
    TBitmapEx back;
    TTextureSetHeader h;
    ASSERT_TRUE(ReadTextureSet(stream, back, h));
    // A8R8G8B8 is stored whole, so all 8 x 512 pixels must come back unchanged.
    EXPECT_EQ(std::vector<std::uint32_t>(back.Pixels(), back.Pixels() + 8 * 512),
              std::vector<std::uint32_t>(pages.Pixels(), pages.Pixels() + 8 * 512));

    // Cells 100 high in 256-row textures: 200 rows of each kept.
    TMemoryStream second;
    ASSERT_TRUE(WriteTextureSet(second, pages, Header(COLOR_A8R8G8B8, 8, 256, 2, 100)));
    second.SetPosition(0);
    ASSERT_TRUE(ReadTextureSet(second, back, h));
    // 256 / 100 rounds down to 2 whole cells, so 2 * 100 = 200 rows of each of the 2 textures, 400
    // rows in all.
    EXPECT_EQ(back.Height(), 400);
    EXPECT_EQ(back.Pixel(3, 200), pages.Pixel(3, 256)); // texture 1 starts right after 200 rows
}

TEST(TextureSet, EmptyAndA8) {
    TMemoryStream stream;
    ASSERT_TRUE(WriteTextureSet(stream, TBitmapEx(), Header(COLOR_A8, 64, 64, 0, 16)));
    // With a count of 0 only the 33-byte header is written.
    EXPECT_EQ(stream.Size(), 33);
    stream.SetPosition(0);
    TBitmapEx back;
    TTextureSetHeader h;
    ASSERT_TRUE(ReadTextureSet(stream, back, h));
    // The width comes from the header's texture width even when no rows follow.
    EXPECT_EQ(back.Width(), 64);
    EXPECT_EQ(back.Height(), 0);

    TBitmapEx alpha(64, 16);
    alpha.Fill(0x7F000000);
    TMemoryStream a8;
    ASSERT_TRUE(WriteTextureSet(a8, alpha, Header(COLOR_A8, 64, 16, 1, 16)));
    // A8 keeps one byte per pixel: 33 + 64 * 16 = 1057 bytes.
    EXPECT_EQ(a8.Size(), 33 + 64 * 16);
    a8.SetPosition(0);
    ASSERT_TRUE(ReadTextureSet(a8, back, h));
    // Only alpha is stored, so the black fill comes back with white colour channels and its alpha
    // of 0x7F.
    EXPECT_EQ(back.Pixel(10, 10), 0x7FFFFFFFu);
}

// R5G6B5 takes 2 bytes per pixel, so each 4-pixel row is 8 bytes, and 2 textures of 4 rows give 8
// rows.
TEST(TextureSet, TruncationAtEveryRowKeepsEarlierRows) {
    const TBitmapEx pages = Stacked(4, 8);
    TMemoryStream full;
    ASSERT_TRUE(WriteTextureSet(full, pages, Header(COLOR_R5G6B5, 4, 4, 2, 2)));
    for (std::int32_t rows = 0; rows < 8; ++rows) {
        for (const std::int64_t cut : {std::int64_t{0}, std::int64_t{1}}) {
            SCOPED_TRACE(std::to_string(rows) + " whole rows and " + std::to_string(cut) + " byte");
            // The stream ends after `rows` whole rows plus `cut` bytes of the next; for example 3
            // rows and 1 byte gives 33 + 24 + 1 = 58 bytes.
            const std::int64_t size = 33 + rows * 8 + cut;
            TMemoryStream shortStream(std::vector<std::uint8_t>(full.Bytes().begin(), full.Bytes().begin() + size));
            TBitmapEx back;
            TTextureSetHeader h;
            EXPECT_FALSE(ReadTextureSet(shortStream, back, h));
            // The read fails, yet the bitmap already has all 8 rows, so it is sized from the
            // header before rows are read.
            ASSERT_EQ(back.Height(), 8);
            if (rows > 0) {
                std::uint8_t stored[8];
                // The expected row goes through the same 16-bit converter, so colour precision
                // lost in storage doesn't fail the comparison; stored + 4 is pixel 2 at 2 bytes
                // per pixel.
                LineConverterFor(COLOR_R5G6B5)(pages.Scanline(rows - 1), stored, 4);
                EXPECT_EQ(back.Pixel(2, rows - 1), DecodePixel(stored + 4, COLOR_R5G6B5));
            }
        }
    }
}

TEST(TextureSet, UntrustworthyHeadersAreRefusedBeforeAllocating) {
    const struct {
        const char* what;
        TTextureSetHeader header;
    } cases[] = {
        {"format 11", Header(11, 4, 4, 1, 2)},
        {"pattern height 0", Header(COLOR_A8, 4, 4, 1, 0)},
        {"negative count", Header(COLOR_A8, 4, 4, -1, 2)},
        {"negative width", Header(COLOR_A8, -4, 4, 1, 2)},
        {"pixels no stream backs", Header(COLOR_A8R8G8B8, 16384, 16384, 100, 2)},
    };
    // Each stream holds only the 33 header bytes, so any size the header claims has nothing behind
    // it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t bytes[33];
        EncodeTextureSetHeader(c.header, bytes);
        TMemoryStream stream(std::vector<std::uint8_t>(bytes, bytes + 33));
        TBitmapEx back(3, 3);
        TTextureSetHeader h;
        EXPECT_FALSE(ReadTextureSet(stream, back, h));
        // The width staying 3 shows that the output bitmap was not resized before the refusal.
        EXPECT_EQ(back.Width(), 3);
    }
}


TEST(Font, GlyphsWidthsAndSample) {
    TBitmapFont fresh;
    // A font with nothing loaded measures every text as 0.
    EXPECT_EQ(fresh.TextWidth("abc"), 0);
    EXPECT_EQ(fresh.TextHeight("abc"), 0);

    TMemoryStream stream(FontPayload(32, 95, 10));
    TBitmapFont font;
    TTextureSetHeader h;
    ASSERT_TRUE(font.LoadFromStream(stream, h));
    EXPECT_EQ(font.PatternSize, (TPoint2{8, 8}));
    EXPECT_EQ(font.TextWidth("A\x1F\x7F" "B"), 20); // codes 31 and 127 have no glyph
    EXPECT_EQ(font.TextWidth(""), 0);
    // 'A' is code 65, index 33 above the first code 32, so this expects a height of 8 + 0 = 8.
    EXPECT_EQ(font.TextHeight("A"), 8 + 33 % 3);
    EXPECT_EQ(SampleText(1), "Aa0");
    EXPECT_EQ(SampleText(2), "ABab01");
    EXPECT_EQ(SampleText(5), "ABCDEabcde012");
    // Counts past 26 give the same text as 26, the number of letters in the alphabet.
    EXPECT_EQ(SampleText(27), SampleText(26));
    EXPECT_EQ(FontSampleFor(font, 100), "ABCabc01");

    TBitmapEx view(40, 20);
    view.Fill(0xFF000000);
    font.TextOutSolid("AB", view, 0, 0, 0xFFFFFFFF);
    // White drawn on opaque black gives channels of 0xFC, the same value the white-tint blend in
    // Draw.BlendLines produces.
    EXPECT_EQ(view.Pixel(1, 0), 0xFFFCFCFCu);
}

TEST(Font, ShortOrLyingGlyphTablesAreRefused) {
    for (const std::int32_t count : {-1, 1000000}) {
        SCOPED_TRACE("glyph count " + std::to_string(count));
        auto bytes = FontPayload(32, 4, 10);
        // The trace names the int written at byte 12 as the glyph count: -1 is negative and
        // 1000000 claims far more entries than the payload holds.
        PutInt(bytes.data() + 12, count);
        TMemoryStream stream(bytes);
        TBitmapFont font;
        TTextureSetHeader h;
        EXPECT_FALSE(font.LoadFromStream(stream, h)) << count;
        // A refused load must leave no bitmap behind.
        EXPECT_TRUE(font.Bitmap.Empty());
    }
    auto bytes = FontPayload(32, 4, 10);
    bytes.resize(16 + 20); // ends inside the glyph table
    TMemoryStream stream(bytes);
    TBitmapFont font;
    TTextureSetHeader h;
    EXPECT_FALSE(font.LoadFromStream(stream, h));
    EXPECT_TRUE(font.Bitmap.Empty());
}

namespace {
// A font whose glyphs 'A', 'B', 'C' have the given advances and heights, with white 8x8 cells.
TBitmapFont FontOf(std::initializer_list<TGlyphSize> glyphs) {
    TBitmapFont font;
    font.FirstChar = 'A';
    font.Glyphs = glyphs;
    font.GlyphCount = static_cast<std::int32_t>(font.Glyphs.size());
    // One 8 x 8 white cell per glyph, placed side by side.
    font.Bitmap.SetSize(8 * font.GlyphCount, 8);
    font.Bitmap.Fill(0xFFFFFFFF);
    font.PatternSize = {8, 8};
    return font;
}

// True when every pixel in columns from up to to, across all rows, is still opaque black.
bool Untouched(const TBitmapEx& view, std::int32_t from, std::int32_t to) {
    for (std::int32_t y = 0; y < view.Height(); ++y)
        for (std::int32_t x = from; x < to; ++x)
            if (view.Pixel(x, y) != 0xFF000000u) return false;
    return true;
}
} // namespace

// Glyph tables from hostile records: metrics saturate at the ends of the coordinate range
// instead of wrapping, and text pushed past them draws clipped.
TEST(Font, HostileMetricsClampAndDrawClipped) {
    const std::int32_t Max = INT32_MAX, Min = INT32_MIN;
    struct Case {
        const char* Name;
        TBitmapFont Font;
        std::int32_t Width;
    };
    // -2143682817 + -16777216 = -2160460033 lies below INT32_MIN, and 2147385376 + 1785358954 =
    // 3932744330 lies above INT32_MAX, so both sums must stop at the limit.
    const Case cases[] = {
        {"negative sum", FontOf({{-2143682817, 8}, {-16777216, 8}}), Min},
        {"positive sum", FontOf({{2147385376, 8}, {1785358954, 8}}), Max},
        {"spacing past the end", [&] { auto f = FontOf({{Max, 8}, {Max, 8}}); f.Spacing = Max; return f; }(), Max},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Font.TextWidth("AB"), c.Width);
        // Once the width has saturated, further glyphs keep it at the limit instead of wrapping.
        EXPECT_EQ(c.Font.TextWidth("ABAB"), c.Width);
    }

    // The pen runs off the right end after the first 'A': nothing may wrap back into view.
    const TBitmapFont wide = FontOf({{Max, 8}, {8, 8}});
    TBitmapEx view(40, 8);
    view.Fill(0xFF000000);
    // The first 'A' fills columns 16 to 23; its advance of INT32_MAX then puts the pen past the
    // view's right edge.
    wide.TextOutSolid("AAB", view, 16, 0, 0xFFFFFFFF);
    EXPECT_FALSE(Untouched(view, 16, 24));
    EXPECT_TRUE(Untouched(view, 0, 16));
    EXPECT_TRUE(Untouched(view, 24, 40));
    // Far to the left nothing is drawn and nothing outside the glyph bitmap is read.
    view.Fill(0xFF000000);
    // With the pen at INT32_MIN, the 8-wide 'B' lies entirely left of column 0.
    wide.TextOutSolid("B", view, Min, 0, 0xFFFFFFFF);
    EXPECT_TRUE(Untouched(view, 0, 40));
}

// The fuzzer's findings, kept as seeds of its corpus: each loads and its sample draws
// inside the view's frame, whatever its metrics.
TEST(Font, FuzzSeedsRenderTheirSample) {
    for (const char* seed : {"wide-negative", "pen-past-range", "tall-lines"}) {
        SCOPED_TRACE(seed);
        // Each seed is read from the font folder of the directory named by VX_FUZZ_CORPUS.
        TMemoryStream stream(ReadBytes(std::string(VX_FUZZ_CORPUS) + "/font/" + seed));
        TBitmapFont font;
        TTextureSetHeader h;
        ASSERT_TRUE(font.LoadFromStream(stream, h));
        TBitmapEx view;
        RenderFontSample(view, {64, 48}, font);
        EXPECT_EQ(view.Pixel(0, 0), 0xFF000000u);
        // Opposite corners of the 64 x 48 view must stay black whatever the seed's metrics.
        EXPECT_EQ(view.Pixel(63, 47), 0xFF000000u);
    }
    TMemoryStream stream(ReadBytes(std::string(VX_FUZZ_CORPUS) + "/font/tall-lines"));
    TBitmapFont font;
    TTextureSetHeader h;
    ASSERT_TRUE(font.LoadFromStream(stream, h));
    // The tall-lines seed's very large height is kept as loaded, not cut down.
    EXPECT_EQ(font.TextHeight("A"), 671096837);
}
