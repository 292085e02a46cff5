/*
 * Converts lines between eleven stored pixel formats and 32-bit 0xAARRGGBB pixels, and holds the
 * colour routines built on them. Encoding goes through a function that LineConverterFor picks from
 * a table in enum order; each one keeps only the top bits of every channel. Decoding goes through
 * ConvertLineTo32, which copies the 32-bit formats, widens A8 directly and, for the other one- and
 * two-byte formats, looks each pixel up in a per-format table. That table is built once from
 * DecodePixel, which widens each channel through ChannelExpand. The double-based colour helpers
 * feed MaskLineByKey, which sets alpha from the distance to a key colour.
 */
#include "imaging/VornexaConv.hpp"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace vx {

// Bytes per stored pixel in enum order; DecodePixel reads this many bytes and DecodeTable sizes
// its table from it.
const std::array<std::int32_t, ColorFormatCount> FormatBytes = {1, 2, 4, 2, 2, 4, 2, 2, 2, 1, 1};

namespace {
// A compile-time copy of FormatBytes, which cannot be read in a constant expression, so that
// DecodeLine can pick its loop with if constexpr; the two must agree for every format.
constexpr int FormatBytesOf(TColorFormatId f) { return f == COLOR_R3G3B2 || f == COLOR_A2R2G2B2 || f == COLOR_A8 ? 1 : f == COLOR_X8R8G8B8 || f == COLOR_A8R8G8B8 ? 4 : 2; }
} // namespace

// A zero bit count means the channel is not stored and decodes to 255, so X formats come out
// opaque and A8 comes out white.
const std::array<std::array<std::uint8_t, 4>, ColorFormatCount> FormatChannelBits = {{
    {3, 3, 2, 0}, {5, 6, 5, 0}, {8, 8, 8, 0}, {5, 5, 5, 0}, {4, 4, 4, 0}, {8, 8, 8, 8},
    {5, 5, 5, 1}, {4, 4, 4, 4}, {3, 3, 2, 8}, {2, 2, 2, 2}, {0, 0, 0, 8},
}};

// Entry n is 2^n - 1, the mask of an n-bit channel.
const std::array<std::uint32_t, 9> ChannelMask = {0, 1, 3, 7, 15, 31, 63, 127, 255};

namespace {

// Row n widens an n-bit value to 8 bits: for n = 5, value 16 gives (16*510 + 31) / 62 = 132, and
// 31 gives 255; row 0 and values above the row's top give 255.
constexpr std::array<std::array<std::uint8_t, 256>, 9> MakeExpand() {
    std::array<std::array<std::uint8_t, 256>, 9> table{};
    for (int n = 0; n <= 8; ++n) {
        const int top = (1 << n) - 1;
        for (int v = 0; v < 256; ++v) {
            // v * 255 / top rounded to the nearest; no value of the rule falls on a half.
            table[static_cast<std::size_t>(n)][static_cast<std::size_t>(v)] =
                static_cast<std::uint8_t>((n == 0 || v > top) ? 255 : (v * 255 * 2 + top) / (2 * top));
        }
    }
    return table;
}

template <int Format> void Convert(const std::uint32_t* s, std::uint8_t* d, std::int32_t count);

inline std::uint32_t B(std::uint32_t p) { return p & 0xFF; }
inline std::uint32_t G(std::uint32_t p) { return (p >> 8) & 0xFF; }
inline std::uint32_t R(std::uint32_t p) { return (p >> 16) & 0xFF; }
inline std::uint32_t A(std::uint32_t p) { return p >> 24; }

inline void Put16(std::uint8_t* d, std::uint32_t v) {
    d[0] = static_cast<std::uint8_t>(v);
    d[1] = static_cast<std::uint8_t>(v >> 8);
}

// Encoders keep the top bits of each channel by shifting and do not round; decoding does round, so
// a green of 200 stored in 6 bits as 50 comes back as 202.
inline std::uint32_t R3G3B2(std::uint32_t p) { return (B(p) >> 5) | ((G(p) >> 5) << 3) | ((R(p) >> 6) << 6); }
inline std::uint32_t X1R5G5B5(std::uint32_t p) { return (B(p) >> 3) | ((G(p) >> 3) << 5) | ((R(p) >> 3) << 10); }
inline std::uint32_t X4R4G4B4(std::uint32_t p) { return (B(p) >> 4) | ((G(p) >> 4) << 4) | ((R(p) >> 4) << 8); }

void ToR3G3B2(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(R3G3B2(s[i]));
}
void ToR5G6B5(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i)
        Put16(d + 2 * i, (B(s[i]) >> 3) | ((G(s[i]) >> 2) << 5) | ((R(s[i]) >> 3) << 11));
}
void ToX8R8G8B8(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t v = s[i] | 0xFF000000u;
        std::memcpy(d + 4 * i, &v, 4);
    }
}
void ToX1R5G5B5(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) Put16(d + 2 * i, X1R5G5B5(s[i]));
}
void ToX4R4G4B4(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) Put16(d + 2 * i, X4R4G4B4(s[i]));
}
void ToA8R8G8B8(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) {
    if (n > 0) std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
}
void ToA1R5G5B5(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) {
    // Alpha becomes one bit, set from 128 up: 0x80FF0000 packs to 0x7C00 | 0x8000 = 0xFC00.
    for (std::int32_t i = 0; i < n; ++i) Put16(d + 2 * i, X1R5G5B5(s[i]) | ((A(s[i]) >> 7) << 15));
}
void ToA4R4G4B4(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) Put16(d + 2 * i, X4R4G4B4(s[i]) | ((A(s[i]) >> 4) << 12));
}
void ToA8R3G3B2(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) Put16(d + 2 * i, R3G3B2(s[i]) | (A(s[i]) << 8));
}
void ToA2R2G2B2(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i)
        d[i] = static_cast<std::uint8_t>((B(s[i]) >> 6) | ((G(s[i]) >> 6) << 2) | ((R(s[i]) >> 6) << 4) |
                                         ((A(s[i]) >> 6) << 6));
}
void ToA8(const std::uint32_t* s, std::uint8_t* d, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(A(s[i]));
}

// Indexed by format value, so the order must follow the enum; the same holds for Names.
constexpr std::array<TLineConverter, ColorFormatCount> Converters = {
    ToR3G3B2, ToR5G6B5, ToX8R8G8B8, ToX1R5G5B5, ToX4R4G4B4, ToA8R8G8B8,
    ToA1R5G5B5, ToA4R4G4B4, ToA8R3G3B2, ToA2R2G2B2, ToA8,
};

constexpr const char* Names[ColorFormatCount] = {
    "COLOR_R3G3B2", "COLOR_R5G6B5", "COLOR_X8R8G8B8", "COLOR_X1R5G5B5", "COLOR_X4R4G4B4", "COLOR_A8R8G8B8",
    "COLOR_A1R5G5B5", "COLOR_A4R4G4B4", "COLOR_A8R3G3B2", "COLOR_A2R2G2B2", "COLOR_A8"};

} // namespace

// MakeExpand's table, indexed first by a channel's bit count, then by its value.
const std::array<std::array<std::uint8_t, 256>, 9> ChannelExpand = MakeExpand();

const std::array<TColorFormatId, 7> FormatListCodes = {COLOR_A8R8G8B8, COLOR_A4R4G4B4, COLOR_A1R5G5B5, COLOR_A2R2G2B2,
                                                       COLOR_R5G6B5,   COLOR_R3G3B2,   COLOR_A8};

bool IsValidFormat(int format) { return format >= 0 && format < ColorFormatCount; }

std::string FormatName(int format) { return IsValidFormat(format) ? Names[format] : "COLOR_UNKNOWN"; }

// Null for a number outside the enum.
TLineConverter LineConverterFor(int format) {
    return IsValidFormat(format) ? Converters[static_cast<std::size_t>(format)] : nullptr;
}

// Example for R5G6B5 bytes 00 F8: p = 0xF800, blue and green are 0, red is 31 and widens to 255,
// alpha has no bits and becomes 255, giving 0xFFFF0000.
std::uint32_t DecodePixel(const std::uint8_t* source, TColorFormatId format) {
    const auto f = static_cast<std::size_t>(format);
    std::uint32_t p = 0;
    for (std::int32_t k = 0; k < FormatBytes[f]; ++k) p |= std::uint32_t{source[k]} << (8 * k);
    const auto& bits = FormatChannelBits[f];
    std::uint32_t shift = 0, out = 0;
    for (std::size_t c = 0; c < 4; ++c) {
        const std::uint32_t value = (p >> shift) & ChannelMask[bits[c]];
        out |= std::uint32_t{ChannelExpand[bits[c]][value]} << (8 * c);
        // Channels lie one after another from bit 0, so each shift is the sum of the bit counts
        // before it.
        shift += bits[c];
    }
    return out;
}

namespace {

// Every stored value of a one- or two-byte format decoded once: a line then
// costs one table lookup per pixel.
template <TColorFormatId Format> const std::vector<std::uint32_t>& DecodeTable() {
    // Filled on the first call for each format, with 256 entries for one-byte formats and 65536
    // for two-byte ones; C++ runs this initialisation once even across threads.
    static const std::vector<std::uint32_t> table = [] {
        std::vector<std::uint32_t> t(std::size_t{1} << (8 * FormatBytes[Format]));
        for (std::size_t v = 0; v < t.size(); ++v) {
            const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
            t[v] = DecodePixel(bytes, Format);
        }
        return t;
    }();
    return table;
}

template <TColorFormatId Format> void DecodeLine(const std::uint8_t* source, std::uint32_t* dest, std::int32_t count) {
    const std::uint32_t* table = DecodeTable<Format>().data();
    if constexpr (FormatBytesOf(Format) == 1) {
        for (std::int32_t i = 0; i < count; ++i) dest[i] = table[source[i]];
    } else {
        // The index is the two source bytes read little-endian, the same way DecodePixel reads
        // them.
        for (std::int32_t i = 0; i < count; ++i) dest[i] = table[source[2 * i] | (source[2 * i + 1] << 8)];
    }
}

} // namespace

void ConvertLineTo32(const std::uint8_t* source, std::uint32_t* dest, std::int32_t count, TColorFormatId format) {
    if (count <= 0) return;
    switch (format) {
    case COLOR_A8R8G8B8: std::memcpy(dest, source, static_cast<std::size_t>(count) * 4); return;
    case COLOR_X8R8G8B8:
        std::memcpy(dest, source, static_cast<std::size_t>(count) * 4);
        // Alpha is forced to 255 whatever the stored X byte holds.
        for (std::int32_t i = 0; i < count; ++i) dest[i] |= 0xFF000000u;
        return;
    case COLOR_A8:
        // White colour and the stored byte as alpha, the same result DecodePixel gives through the
        // zero-bit colour channels.
        for (std::int32_t i = 0; i < count; ++i) dest[i] = (std::uint32_t{source[i]} << 24) | 0x00FFFFFFu;
        return;
    case COLOR_R3G3B2: DecodeLine<COLOR_R3G3B2>(source, dest, count); return;
    case COLOR_R5G6B5: DecodeLine<COLOR_R5G6B5>(source, dest, count); return;
    case COLOR_X1R5G5B5: DecodeLine<COLOR_X1R5G5B5>(source, dest, count); return;
    case COLOR_X4R4G4B4: DecodeLine<COLOR_X4R4G4B4>(source, dest, count); return;
    case COLOR_A1R5G5B5: DecodeLine<COLOR_A1R5G5B5>(source, dest, count); return;
    case COLOR_A4R4G4B4: DecodeLine<COLOR_A4R4G4B4>(source, dest, count); return;
    case COLOR_A8R3G3B2: DecodeLine<COLOR_A8R3G3B2>(source, dest, count); return;
    case COLOR_A2R2G2B2: DecodeLine<COLOR_A2R2G2B2>(source, dest, count); return;
    }
}

// Swaps bytes 0 and 2 and keeps alpha and green: 0x11223344 becomes 0x11443322.
std::uint32_t SwapRedBlue(std::uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu); }

TRealColor UnpackColor(std::uint32_t c) {
    TRealColor r{};
    // Channel k is byte k over 255, so Channels[0] is blue and Channels[3] alpha for a 0xAARRGGBB
    // pixel.
    for (int k = 0; k < 4; ++k) r.Channels[k] = static_cast<double>((c >> (8 * k)) & 0xFF) / 255.0;
    return r;
}

std::uint32_t PackColor(const TRealColor& color) {
    std::uint32_t sum = 0;
    for (int k = 0; k < 4; ++k)
        sum += static_cast<std::uint32_t>(std::nearbyint(color.Channels[k] * 255.0)) << (8 * k); // halves to even
    return sum;
}

// Rises smoothly from 0 at x = 0 through 0.5 at x = 0.5 to 1 at x = 1, with zero slope at both
// ends.
double CosineRamp(double x) { return (std::sin(x * std::numbers::pi - std::numbers::pi / 2) + 1) / 2; }

void MaskLineByKey(const std::uint32_t* source, std::uint32_t* dest, std::int32_t count, std::int32_t tolerance,
                   std::uint32_t keyColor) {
    // The threshold is a distance between colours whose channels run from 0 to 1; even a tolerance
    // of 0 gives 0.025.
    const double threshold = std::abs(static_cast<double>(tolerance)) / 57.73502692 + 0.025;
    const TRealColor key = UnpackColor(keyColor);
    // Pixels clearly beyond the threshold are opaque and keep their colour
    // exactly; the test on squared integer distances has a margin, so every
    // pixel near the threshold takes the exact path in doubles.
    const double far = threshold * 255.0 * (1.0 + 1e-6);
    const double farSquared = far * far;
    // Key channels as integers for the fast test; the key's alpha plays no part in the distance.
    const auto kb = static_cast<std::int32_t>(keyColor & 0xFF), kg = static_cast<std::int32_t>((keyColor >> 8) & 0xFF),
               kr = static_cast<std::int32_t>((keyColor >> 16) & 0xFF);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t p = source[i];
        const std::int32_t db = static_cast<std::int32_t>(p & 0xFF) - kb;
        const std::int32_t dg = static_cast<std::int32_t>((p >> 8) & 0xFF) - kg;
        const std::int32_t dr = static_cast<std::int32_t>((p >> 16) & 0xFF) - kr;
        if (static_cast<double>(db * db + dg * dg + dr * dr) > farSquared) {
            dest[i] = p | 0xFF000000u;
            continue;
        }
        TRealColor c = UnpackColor(p);
        const double fb = c.Channels[0] - key.Channels[0];
        const double fg = c.Channels[1] - key.Channels[1];
        const double fr = c.Channels[2] - key.Channels[2];
        const double d = std::sqrt(fb * fb + fg * fg + fr * fr);
        // Example with tolerance 0 and a pixel 3 off in one channel: 9 is under far squared, about
        // 40.6, so d = 3/255 = 0.0118, d/threshold = 0.47, the ramp gives 0.454 and alpha becomes
        // 116; the key colour itself gets 0.
        c.Channels[3] = d > threshold ? 1.0 : CosineRamp(d / threshold);
        dest[i] = PackColor(c);
    }
}

}  // namespace vx
