/*
 * Checks TileImage, which repacks a sheet of equal patterns into a column of square textures, with
 * cells placed at a pad step; it also checks the pixel blending, pattern-rectangle and gradient
 * helpers. Numbered stores each pattern's number plus one in its pixels, so any pixel in the
 * output shows which pattern landed there and 0 marks an unfilled spot.
 */
#include "imaging/ImageDrawing.hpp"
#include "imaging/ImageFx.hpp"
#include "imaging/VornexaConv.hpp"

#include <gtest/gtest.h>

using namespace vx;

namespace {
// A source whose every pattern is filled with its own number + 1 (opaque).
TBitmapEx Numbered(std::int32_t w, std::int32_t h, std::int32_t pw, std::int32_t ph) {
    // The pattern number is pattern row * patterns per row + pattern column; with w 64 and pw 16,
    // pixel (20, 17) lies in pattern 1 * 4 + 1 = 5 and holds 6.
    TBitmapEx b(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            b.Scanline(y)[x] = 0xFF000000u | static_cast<std::uint32_t>((y / ph) * (w / pw) + x / pw + 1);
    return b;
}
} // namespace

TEST(Tile, GeometryWithPad) {
    const TBitmapEx source = Numbered(64, 32, 16, 16);
    TBitmapEx dest;
    // A 64 x 32 sheet of 16 x 16 patterns gives 8 patterns; a step of 18 fits 3 cells per row (at
    // 0, 18 and 36), since a fourth would end at 70.
    ASSERT_TRUE(TileImage(dest, source, {64, 64}, {16, 16}, {18, 18}, false, 0, 0));
    ASSERT_EQ(dest.Width(), 64);
    ASSERT_EQ(dest.Height(), 64);
    // Column 0 and row 1 is cell 3, which holds pattern 3 and so the value 4.
    EXPECT_EQ(dest.Pixel(0, 18), 0xFF000004u);  // pattern 3 at cell 3
    EXPECT_EQ(dest.Pixel(15, 33), 0xFF000004u);
    EXPECT_EQ(dest.Pixel(18, 36), 0xFF000008u); // pattern 7: cell column 1, cell row 2
    EXPECT_EQ(dest.Pixel(16, 0), 0u);           // pad columns
    EXPECT_EQ(dest.Pixel(0, 17), 0u);           // pad rows
    EXPECT_EQ(dest.Pixel(40, 40), 0u);          // cell 8 is empty
    // Columns and rows 54 to 63 lie past the last cell, so they stay 0.
    for (std::int32_t i = 54; i < 64; ++i) {
        EXPECT_EQ(dest.Pixel(i, 5), 0u);
        EXPECT_EQ(dest.Pixel(5, i), 0u);
    }
}

TEST(Tile, SeveralTextures) {
    TBitmapEx dest;
    // 8 patterns at 4 cells per 32 x 32 texture fill 2 textures stacked to a height of 64; row 32
    // starts the second, at pattern 4.
    ASSERT_TRUE(TileImage(dest, Numbered(64, 32, 16, 16), {32, 32}, {16, 16}, {16, 16}, false, 0, 0));
    EXPECT_EQ(dest.Height(), 64);
    EXPECT_EQ(dest.Pixel(0, 32), 0xFF000005u);
    EXPECT_EQ(dest.Pixel(31, 63), 0xFF000008u);

    // 80 x 64 gives 5 * 4 = 20 patterns at 9 cells per texture, so 3 textures; the third holds
    // patterns 18 and 19 (values 0x13 and 0x14), and its cell 2 stays empty.
    ASSERT_TRUE(TileImage(dest, Numbered(80, 64, 16, 16), {48, 48}, {16, 16}, {16, 16}, false, 0, 0)); // N 20, C 9
    EXPECT_EQ(dest.Height(), 3 * 48);
    EXPECT_EQ(dest.Pixel(0, 96), 0xFF000013u);
    EXPECT_EQ(dest.Pixel(16, 96), 0xFF000014u);
    EXPECT_EQ(dest.Pixel(32, 96), 0u);

    // A pad step of 14 is smaller than the 16-pixel pattern, so the cells would overlap and the
    // call fails.
    EXPECT_FALSE(TileImage(dest, Numbered(64, 32, 16, 16), {16, 16}, {16, 16}, {14, 14}, false, 0, 0));
}

TEST(Tile, AlphaFromSourceOrKey) {
    TBitmapEx source(2, 1);
    source.Scanline(0)[0] = 0x40000000;
    source.Scanline(0)[1] = 0x40FFFFFF;
    TBitmapEx dest;
    // Without a colour key the source alpha of 0x40 passes through.
    ASSERT_TRUE(TileImage(dest, source, {2, 1}, {2, 1}, {2, 1}, false, 0, 0));
    EXPECT_EQ(dest.Pixel(0, 0), 0x40000000u);
    // With the key black, the black pixel becomes fully transparent and the other becomes opaque,
    // so the key replaces the source alpha.
    ASSERT_TRUE(TileImage(dest, source, {2, 1}, {2, 1}, {2, 1}, true, 0xFF000000u, 10));
    EXPECT_EQ(dest.Pixel(0, 0), 0x00000000u);
    EXPECT_EQ(dest.Pixel(1, 0), 0xFFFFFFFFu);
}

TEST(Draw, BlendLines) {
    std::uint32_t white = 0xFFFFFFFF, dest = 0x11000000;
    BlendLine(&white, &dest, 1, 255);
    // The destination's alpha 0x11 is kept, and full white at opacity 255 lands as 0xFD per colour
    // channel.
    EXPECT_EQ(dest, 0x11FDFDFDu);
    std::uint32_t clear = 0x00FFFFFF, d2 = 0x12345678;
    BlendLine(&clear, &d2, 1, 255);
    BlendLine(&white, &d2, 1, 0);
    // Neither a source of alpha 0 nor an opacity of 0 changes the destination.
    EXPECT_EQ(d2, 0x12345678u);
    BlendLineModulated(&white, &d2, 1, 0x00FFFFFF);
    EXPECT_EQ(d2, 0x12345678u);
    // A white tint first takes every source channel to (255 * 255) >> 8 = 254, alpha included.
    std::uint32_t a = 0x11000000;
    BlendLineModulated(&white, &a, 1, 0xFFFFFFFF);
    EXPECT_EQ(a, 0x11FCFCFCu);
    // A weight of 0 gives the second colour whole.
    EXPECT_EQ(LerpColor(0x11223344, 0x55667788, 0), 0x55667788u);
}

TEST(Draw, PatternRectAndClip) {
    const TBitmapEx b(256, 200);
    // 256 / 100 and 200 / 100 give a 2 x 2 grid, so pattern 3 is column 1, row 1; index 7 gives
    // the same last rectangle, and -1 gives pattern 0.
    EXPECT_EQ(PatternRect(b, {100, 100}, 3), (TRect2{100, 100, 200, 200}));
    EXPECT_EQ(PatternRect(b, {100, 100}, 7), (TRect2{100, 100, 200, 200}));
    EXPECT_EQ(PatternRect(b, {100, 100}, -1), (TRect2{0, 0, 100, 100}));
    // A zero pattern size or one larger than the bitmap gives the whole bitmap; an empty bitmap
    // gives an empty rectangle.
    EXPECT_EQ(PatternRect(b, {0, 0}, 5), (TRect2{0, 0, 256, 200}));
    EXPECT_EQ(PatternRect(b, {300, 300}, 1), (TRect2{0, 0, 256, 200}));
    EXPECT_EQ(PatternRect(TBitmapEx(), {10, 10}, 0), TRect2{});

    std::int32_t x = -10, y = 0;
    TRect2 r{0, 0, 50, 50};
    // At x = -10 the first 10 source columns are dropped and x moves to 0.
    EXPECT_TRUE(ClipPatternRect(x, y, r, {100, 100}));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(r, (TRect2{10, 0, 50, 50}));
    x = 100;
    r = {0, 0, 50, 50};
    EXPECT_FALSE(ClipPatternRect(x, y, r, {100, 100}));
    x = 80;
    r = {0, 0, 50, 50};
    EXPECT_TRUE(ClipPatternRect(x, y, r, {100, 100}));
    // At x = 80 only 100 - 80 = 20 columns fit, so Right becomes 20.
    EXPECT_EQ(r.Right, 20);
}

TEST(Draw, GradientWeightsRunDownTheRows) {
    // A white source, tinted from alpha 255 (top) to alpha 0 (bottom) over 16 rows.
    TBitmapEx source(1, 16), dest(1, 16);
    source.Fill(0xFFFFFFFF);
    dest.Fill(0xFF000000);
    DrawPatternGradient(dest, source, {1, 16}, 0, 0, 0, 0xFFFFFFFF, 0x00FFFFFF);
    for (std::int32_t j = 0; j < 16; ++j) {
        // Row j takes weight j * 255 / 16; for example row 8 gets 127, halfway between the two
        // colours.
        const std::uint32_t t = static_cast<std::uint32_t>(j * 255 / 16);
        const std::uint32_t color = LerpColor(0x00FFFFFF, 0xFFFFFFFF, static_cast<std::int32_t>(t));
        std::uint32_t expected = 0xFF000000;
        const std::uint32_t white = 0xFFFFFFFF;
        BlendLineModulated(&white, &expected, 1, color);
        EXPECT_EQ(dest.Pixel(0, j), expected) << j;
    }
    EXPECT_EQ(dest.Pixel(0, 0), 0xFFFCFCFCu); // the top row takes the top colour exactly
}
