/*
 * Checks the imaging library's pixel-format conversions and colour helpers against fixed expected
 * values. RoundTrip and Decode drive most of the format checks. RoundTrip pushes a 32-bit pixel
 * through a format's line converter and back, and also checks the line decoder against the
 * single-pixel one. Decode decodes a hand-written two-byte value. The key-masking line routine is
 * compared with a few fixed alphas, then with a plain per-pixel formula over thousands of random
 * pixels.
 */
#include "imaging/VornexaConv.hpp"
#include "imaging/VornexaDef.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace vx;

namespace {
// The four-byte buffer starts zeroed, so formats narrower than 32 bits leave their unused bytes at
// zero. The EXPECT names the format, so a loop over every format reports which one disagrees.
std::uint32_t RoundTrip(std::uint32_t pixel, TColorFormatId format) {
    std::uint8_t stored[4] = {};
    LineConverterFor(format)(&pixel, stored, 1);
    std::uint32_t back = 0;
    ConvertLineTo32(stored, &back, 1, format);
    EXPECT_EQ(back, DecodePixel(stored, format)) << FormatName(format);
    return back;
}
// Lays the low 16 bits out low byte first and zeroes the last two bytes, so only formats of at
// most two bytes decode meaningfully here.
std::uint32_t Decode(std::uint32_t stored, TColorFormatId format) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(stored), static_cast<std::uint8_t>(stored >> 8), 0, 0};
    return DecodePixel(bytes, format);
}
} // namespace

// Row n widens an n-bit value so that its top value reaches 255. For example, row 5 entry 3 is 3 *
// 255 / 31 = 24.7, listed as 25, and row 6 entry 11 is 44.5, listed as 45.
TEST(Conv, ChannelExpandRows) {
    EXPECT_EQ(std::vector<int>(ChannelExpand[1].begin(), ChannelExpand[1].begin() + 2), (std::vector<int>{0, 255}));
    EXPECT_EQ(std::vector<int>(ChannelExpand[2].begin(), ChannelExpand[2].begin() + 4), (std::vector<int>{0, 85, 170, 255}));
    EXPECT_EQ(std::vector<int>(ChannelExpand[3].begin(), ChannelExpand[3].begin() + 8),
              (std::vector<int>{0, 36, 73, 109, 146, 182, 219, 255}));
    EXPECT_EQ(std::vector<int>(ChannelExpand[5].begin(), ChannelExpand[5].begin() + 8),
              (std::vector<int>{0, 8, 16, 25, 33, 41, 49, 58}));
    EXPECT_EQ(std::vector<int>(ChannelExpand[6].begin(), ChannelExpand[6].begin() + 12),
              (std::vector<int>{0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 45}));
    // Four bits widen exactly by repeating the nibble, v * 17, so 0xA becomes 0xAA.
    for (int v = 0; v < 16; ++v) EXPECT_EQ(ChannelExpand[4][static_cast<std::size_t>(v)], v * 17);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(ChannelExpand[8][static_cast<std::size_t>(v)], v);
    EXPECT_EQ(ChannelExpand[0][0], 255);
}

TEST(Conv, FormatExamples) {
    EXPECT_EQ(Decode(0xF800, COLOR_R5G6B5), 0xFFFF0000u);
    EXPECT_EQ(Decode(0x7FFF, COLOR_A1R5G5B5), 0x00FFFFFFu);
    EXPECT_EQ(Decode(0xC0, COLOR_R3G3B2), 0xFFFF0000u);
    EXPECT_EQ(Decode(0x07, COLOR_R3G3B2), 0xFF0000FFu);
    std::uint8_t stored[2];
    const std::uint32_t pixel = 0xFF123456;
    // Each channel keeps its top five bits: red 0x12 >> 3 = 2, green 0x34 >> 3 = 6, blue 0x56 >> 3
    // = 10. They pack as 2 << 10 | 6 << 5 | 10 = 0x08CA, with the X bit left zero.
    LineConverterFor(COLOR_X1R5G5B5)(&pixel, stored, 1);
    EXPECT_EQ(stored[0] | (stored[1] << 8), 0x08CA);
    const std::uint32_t half = 0x80FF0000;
    LineConverterFor(COLOR_A8)(&half, stored, 1);
    EXPECT_EQ(stored[0], 0x80);
    // Only alpha survives in A8, so decoding gives back 0x80 with the colour filled as white.
    EXPECT_EQ(RoundTrip(half, COLOR_A8), 0x80FFFFFFu);
    // 0x7F keeps its top nibble 7, which widens to 7 * 17 = 0x77; X formats decode with full
    // alpha.
    EXPECT_EQ(RoundTrip(0xFF7F7F7F, COLOR_X4R4G4B4), 0xFF777777u);
    EXPECT_EQ(RoundTrip(0x12345678, COLOR_A8R8G8B8), 0x12345678u);
    // X8R8G8B8 drops the stored alpha, so it comes back as 0xFF, while A8R8G8B8 returns the pixel
    // exactly.
    EXPECT_EQ(RoundTrip(0x12345678, COLOR_X8R8G8B8), 0xFF345678u);
    // Runs every format only for RoundTrip's own consistency check; the returned value is not
    // compared, since most formats lose bits.
    for (int f = 0; f < ColorFormatCount; ++f) RoundTrip(0xA5C3E1F0, static_cast<TColorFormatId>(f));
    // Identifier 11 serves as an unknown format: it has no converter and gets the fallback name.
    EXPECT_EQ(LineConverterFor(11), nullptr);
    EXPECT_EQ(FormatName(11), "COLOR_UNKNOWN");
    std::uint32_t untouched = 7;
    // A count of zero must write nothing, so the sentinel 7 survives.
    ConvertLineTo32(stored, &untouched, 0, COLOR_R5G6B5);
    EXPECT_EQ(untouched, 7u);
}

TEST(Conv, Helpers) {
    // NextPowerOfTwo returns the power strictly above its argument, so an exact power like 256
    // goes up to 512.
    EXPECT_EQ(NextPowerOfTwo(1), 2);
    EXPECT_EQ(NextPowerOfTwo(5), 8);
    EXPECT_EQ(NextPowerOfTwo(255), 256);
    EXPECT_EQ(NextPowerOfTwo(256), 512);
    EXPECT_FALSE(IsPowerOfTwo(0));
    EXPECT_FALSE(IsPowerOfTwo(-4));
    EXPECT_TRUE(IsPowerOfTwo(1));
    // Red and blue are bytes 2 and 0, and swapping them twice restores the input.
    EXPECT_EQ(SwapRedBlue(0x11223344), 0x11443322u);
    EXPECT_EQ(SwapRedBlue(SwapRedBlue(0x11223344)), 0x11223344u);
    EXPECT_DOUBLE_EQ(CosineRamp(0.5), 0.5);
    EXPECT_EQ(PackColor(UnpackColor(0x80FF7F01)), 0x80FF7F01u);
}

// Each case gives a pixel, a key, a tolerance and the resulting alpha, and the colour bytes must
// pass through unchanged. At tolerance 0 the threshold is 0.025 by the formula below. Blue 3 lies
// at distance 3/255 = 0.0118, on the ramp, and gets 116. Blue 7 lies at 0.0275, past the
// threshold, and is fully opaque. Negative tolerances give the same alphas as positive ones.
TEST(Conv, MaskAlphas) {
    const struct {
        std::uint32_t pixel, key;
        std::int32_t tolerance;
        std::uint32_t alpha;
    } cases[] = {
        {0xFF000000, 0xFF000000, 0, 0},   {0xFF000003, 0xFF000000, 0, 116}, {0xFF000007, 0xFF000000, 0, 255},
        {0xFF000019, 0xFF000000, 10, 125}, {0xFFFFFFFF, 0xFF000000, 100, 255}, {0xFF000003, 0xFF000000, -0, 116},
        {0xFF000019, 0xFF000000, -10, 125},
    };
    for (const auto& c : cases) {
        char row[48];
        std::snprintf(row, sizeof row, "pixel %08X, tolerance %d", c.pixel, c.tolerance);
        SCOPED_TRACE(row);
        std::uint32_t out = 0;
        MaskLineByKey(&c.pixel, &out, 1, c.tolerance, c.key);
        EXPECT_EQ(out >> 24, c.alpha);
        EXPECT_EQ(out & 0xFFFFFF, c.pixel & 0xFFFFFF);
    }
}

TEST(Conv, MaskShortcutMatchesTheExactFormula) {
    // The formula written out plainly, for every pixel: the line routine
    // may take shortcuts but must give the same bytes.
    const auto reference = [](std::uint32_t pixel, std::int32_t tolerance, std::uint32_t key) {
        // abs makes negative tolerances act like positive ones, and the 0.025 floor keeps the
        // threshold above zero, so d / threshold never divides by zero at tolerance 0.
        const double threshold = std::abs(static_cast<double>(tolerance)) / 57.73502692 + 0.025;
        TRealColor c = UnpackColor(pixel);
        const TRealColor k = UnpackColor(key);
        double sum = 0;
        for (int i = 0; i < 3; ++i) sum += (c.Channels[i] - k.Channels[i]) * (c.Channels[i] - k.Channels[i]);
        const double d = std::sqrt(sum);
        // Beyond the threshold the pixel is fully opaque. Inside it, alpha follows the ramp of the
        // distance as a fraction of the threshold, starting from the key itself.
        c.Channels[3] = d > threshold ? 1.0 : CosineRamp(d / threshold);
        return PackColor(c);
    };
    std::uint32_t x = 99;
    std::vector<std::uint32_t> line(4096), out(4096);
    for (const std::int32_t tolerance : {0, 1, 10, 37, 100}) {
        SCOPED_TRACE("tolerance " + std::to_string(tolerance));
        // Uses the same linear congruential step as the pixels, seeded at 99 so every run repeats;
        // the key takes 24 random bits as its colour, with full alpha.
        const std::uint32_t key = 0xFF000000u | (x = x * 1664525u + 1013904223u) >> 8;
        // Each near pixel flips only the low nibble of each key channel, so it stays within 15/255
        // per channel, and it takes a random alpha.
        for (auto& p : line) {
            x = x * 1664525u + 1013904223u;
            // Half the pixels near the key, so that the ramp and its edge are hit.
            p = (x & 1) ? x : (key ^ ((x >> 8) & 0x0F0F0F)) ^ (x & 0xFF000000u);
        }
        // ASSERT stops at the first differing pixel, so a mismatch does not flood the output with
        // thousands of lines.
        MaskLineByKey(line.data(), out.data(), 4096, tolerance, key);
        for (std::size_t i = 0; i < line.size(); ++i)
            ASSERT_EQ(out[i], reference(line[i], tolerance, key)) << std::hex << line[i] << " tolerance " << tolerance;
    }
}
