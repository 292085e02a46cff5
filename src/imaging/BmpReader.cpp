/*
 * Decodes a BMP file held in memory into a TBitmapEx. ReadBmp checks the file header and either
 * the 12-byte core header or a header of 40 bytes or more, then checks the size, the bit depth and
 * the compression against the forms it reads. For depths up to 8 it builds a palette. Run-length
 * data goes through DecodeRle into palette indices; every other form is read row by row with a
 * padded stride, and bit-field channels are scaled by TMaskChannel. Pixels gather in a temporary
 * buffer in stored row order, and the bitmap is allocated and filled only after every check has
 * passed.
 */
#include "imaging/BmpReader.hpp"

#include "imaging/ImageError.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace vx {

namespace {

// Little-endian reads; callers check the bounds before reading.
std::uint32_t U16(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | (U16(p + 2) << 16); }

// One channel from a bit-field mask, scaled to 8 bits.
struct TMaskChannel {
    std::uint32_t Mask = 0;
    int Shift = 0, Bits = 0;
    // Shift is the position of the lowest mask bit and Bits is the count of set bits above it; for
    // 0x7C00 that gives Shift 10 and Bits 5.
    explicit TMaskChannel(std::uint32_t mask = 0) : Mask(mask) {
        if (mask) {
            Shift = std::countr_zero(mask);
            Bits = std::popcount(mask >> Shift);
        }
    }
    // Scales the raw field to 0..255 with rounding, taking top as the field's largest value: with
    // 5 bits top is 31, raw 31 gives (7905+15)/31 = 255 and raw 16 gives 4095/31 = 132.
    std::uint32_t Get(std::uint32_t v) const {
        if (!Mask) return 0;
        const std::uint64_t raw = (v & Mask) >> Shift;
        const std::uint64_t top = (std::uint64_t{1} << std::min(Bits, 32)) - 1;
        return static_cast<std::uint32_t>((raw * 255 + top / 2) / top);
    }
};

// Height is kept positive and TopDown records the sign. Palette entries hold blue in the low byte
// and opaque alpha, matching the 32-bit pixel layout.
struct TBmpInfo {
    std::int32_t Width = 0, Height = 0;
    bool TopDown = false;
    int Bits = 0;
    std::uint32_t Compression = 0;
    std::uint32_t Masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    std::vector<std::uint32_t> Palette;  // pixel order, opaque
};

// Expands run-length data into one index per pixel, bottom-up rows as stored.
bool DecodeRle(const std::uint8_t* p, const std::uint8_t* end, int bits, std::int32_t width, std::int32_t height,
               std::vector<std::uint8_t>& indices) {
    // Every index starts at zero, so pixels that the data never reaches take palette entry 0.
    indices.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    std::int32_t x = 0, y = 0;
    // Writes outside the grid are dropped, but x still advances so that later runs stay aligned.
    const auto put = [&](std::uint8_t v) {
        if (x < width && y < height) indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = v;
        ++x;
    };
    // Each command needs two bytes. If the data runs out before an end-of-bitmap marker, decoding
    // stops and returns true with whatever has been filled.
    while (p + 1 < end && y < height) {
        const std::uint8_t count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
            // An encoded run repeats one value. At 4 bits it alternates the high and low nibble,
            // so count 5 with value 0x12 gives 1,2,1,2,1.
            for (int i = 0; i < count; ++i) put(bits == 8 ? value : static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 15));
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            // A delta moves the pen right and up (rows are bottom-up) by the next two bytes, and
            // both of those bytes must be present.
            if (p + 1 >= end) return false;
            x += p[0];
            y += p[1];
            p += 2;
        } else {
            // An absolute run of value pixels follows in the data, with one byte per pixel at 8
            // bits and two pixels per byte at 4 bits.
            const std::size_t bytes = bits == 8 ? value : (value + 1u) / 2;
            if (static_cast<std::size_t>(end - p) < bytes) return false;
            for (int i = 0; i < value; ++i)
                put(bits == 8 ? p[i] : static_cast<std::uint8_t>(i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 15));
            // At 8 bits, value 3 reads 3 bytes and skips 4.
            p += (bytes + 1) & ~std::size_t{1}; // runs are padded to a word
        }
    }
    return true;
}

} // namespace

bool ReadBmp(const std::uint8_t* data, std::size_t size, TBitmapEx& bitmap) {
    // 14 bytes of file header plus the smallest, 12-byte info header.
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return ImageFail("not a BMP file");
    const std::uint32_t pixelOffset = U32(data + 10);
    const std::uint8_t* info = data + 14;
    const std::uint32_t headerSize = U32(info);
    // The whole info header must lie inside the file before any field of it is read.
    if (headerSize < 12 || 14 + std::uint64_t{headerSize} > size) return ImageFail("BMP header is damaged");

    TBmpInfo bmp;
    std::size_t paletteEntry = 4;
    // The core header has 16-bit unsigned dimensions, so it is always bottom-up, and its palette
    // entries are 3 bytes with no reserved byte.
    if (headerSize == 12) { // the old core header
        bmp.Width = static_cast<std::int32_t>(U16(info + 4));
        bmp.Height = static_cast<std::int32_t>(U16(info + 6));
        bmp.Bits = static_cast<int>(U16(info + 10));
        paletteEntry = 3;
    } else {
        if (headerSize < 40) return ImageFail("BMP header is damaged");
        bmp.Width = static_cast<std::int32_t>(U32(info + 4));
        const auto height = static_cast<std::int32_t>(U32(info + 8));
        // INT32_MIN has no positive counterpart, so it is refused before it is negated.
        if (height == INT32_MIN) return ImageFail("BMP header is damaged");
        bmp.TopDown = height < 0;
        bmp.Height = height < 0 ? -height : height;
        bmp.Bits = static_cast<int>(U16(info + 14));
        bmp.Compression = U32(info + 16);
        // Compressions 3 and 6 are bit-field forms; 6 adds an alpha mask. The masks are read at
        // offset 40 whatever the header size, which is where they sit in both layouts.
        if (bmp.Compression == 3 || bmp.Compression == 6) {
            // Masks follow a 40-byte header, or lie inside a larger one.
            const std::size_t masks = bmp.Compression == 6 ? 4 : 3;
            if (14 + 40 + 4 * masks > size) return ImageFail("BMP colour masks are cut short");
            for (std::size_t m = 0; m < masks; ++m) bmp.Masks[m] = U32(info + 40 + 4 * m);
            if (headerSize >= 56) bmp.Masks[3] = U32(info + 52);
        }
    }
    const int bits = bmp.Bits;
    if (bmp.Width <= 0 || bmp.Height <= 0 || !TBitmapEx::SizeAllowed(bmp.Width, bmp.Height))
        return ImageFail("BMP of " + std::to_string(bmp.Width) + "x" + std::to_string(bmp.Height) + " pixels is too large or empty");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return ImageFail("BMP of " + std::to_string(bits) + " bits per pixel is not read");
    const std::uint32_t c = bmp.Compression;
    // Only these combinations are read: 0 plain, 1 run-length at 8 bits, 2 run-length at 4 bits,
    // and 3 or 6 bit-fields at 16 or 32 bits.
    if (!(c == 0 || (c == 1 && bits == 8) || (c == 2 && bits == 4) || ((c == 3 || c == 6) && (bits == 16 || bits == 32))))
        return ImageFail("BMP compression " + std::to_string(c) + " at " + std::to_string(bits) + " bits is not read");

    if (bits <= 8) {
        // The colour count at offset 32 falls back to the full 2^bits table when it is zero or too
        // large.
        std::size_t colours = headerSize >= 40 ? U32(info + 32) : 0;
        if (colours == 0 || colours > (1u << bits)) colours = std::size_t{1} << bits;
        std::size_t at = 14 + headerSize + ((c == 3) ? 12 : 0);
        for (std::size_t i = 0; i < colours && at + paletteEntry <= size; ++i, at += paletteEntry)
            bmp.Palette.push_back(0xFF000000u | (std::uint32_t{data[at + 2]} << 16) | (std::uint32_t{data[at + 1]} << 8) | data[at]);
        // Entries that the file does not hold are padded with opaque black, so any index up to
        // 2^bits - 1 stays inside the palette.
        bmp.Palette.resize(std::size_t{1} << bits, 0xFF000000u);
    }
    if (pixelOffset >= size) return ImageFail("BMP pixel data lies past the end of the file");
    const std::uint8_t* pixels = data + pixelOffset;
    const std::uint8_t* end = data + size;
    const auto w = static_cast<std::size_t>(bmp.Width), h = static_cast<std::size_t>(bmp.Height);

    std::vector<std::uint32_t> out;
    if (c == 1 || c == 2) {
        if (bmp.TopDown) return ImageFail("run-length BMP stored top-down"); // bottom-up by definition
        // Line ends and skips let little data cover many pixels, but not without bound.
        if (static_cast<std::uint64_t>(end - pixels) * 4096 + (1u << 20) < w * h) return ImageFail("BMP pixel data is cut short");
        out.resize(w * h);
        std::vector<std::uint8_t> indices;
        if (!DecodeRle(pixels, end, bits, bmp.Width, bmp.Height, indices)) return ImageFail("BMP run-length data is damaged");
        for (std::size_t i = 0; i < w * h; ++i) out[i] = bmp.Palette[indices[i]];
    } else {
        // Rows are padded to 4 bytes: 3 pixels at 24 bits take 72 bits, which gives (72+31)/32*4 =
        // 12 bytes.
        const std::size_t stride = ((w * static_cast<std::size_t>(bits) + 31) / 32) * 4;
        // The last row needs only its pixel bytes and not its padding, so 3x2 at 24 bits needs 12
        // + 9 = 21 bytes.
        if (static_cast<std::size_t>(end - pixels) < stride * (h - 1) + (w * static_cast<std::size_t>(bits) + 7) / 8)
            return ImageFail("BMP pixel data is cut short");
        out.resize(w * h);
        const bool fields = c == 3 || c == 6;
        std::uint32_t masks[4] = {0, 0, 0, 0};
        if (fields) {
            std::memcpy(masks, bmp.Masks, sizeof masks);
        } else if (bits == 16) {
            // Plain 16-bit pixels are 5-5-5.
            masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F; masks[3] = 0;
        }
        if (bits == 16) {
            masks[3] = 0; // 16-bit files load opaque, whatever alpha mask their header carries
        } else if (bits == 32 && masks[3] == 0) {
            // A 32-bit file keeps its fourth byte as alpha, also when the header names no
            // alpha mask: the byte the colour masks leave free.
            const std::uint32_t colour = masks[0] | masks[1] | masks[2];
            // Takes the highest byte that no colour mask touches. With masks 0xFF0000, 0xFF00 and
            // 0xFF that is 0xFF000000. If the masks cover all four bytes, alpha stays 0 and pixels
            // load opaque.
            for (std::uint32_t byte = 0xFF000000u; byte != 0; byte >>= 8)
                if ((colour & byte) == 0) {
                    masks[3] = byte;
                    break;
                }
        }
        const TMaskChannel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
        for (std::size_t row = 0; row < h; ++row) {
            const std::uint8_t* src = pixels + row * stride;
            std::uint32_t* dst = out.data() + row * w;
            for (std::size_t x = 0; x < w; ++x) {
                switch (bits) {
                // At 1 bit the most significant bit is the leftmost pixel; at 4 bits the high
                // nibble is.
                case 1: dst[x] = bmp.Palette[(src[x / 8] >> (7 - x % 8)) & 1]; break;
                case 4: dst[x] = bmp.Palette[(src[x / 2] >> (x % 2 ? 0 : 4)) & 15]; break;
                case 8: dst[x] = bmp.Palette[src[x]]; break;
                // Stored bytes are blue, green, red.
                case 24: dst[x] = 0xFF000000u | (std::uint32_t{src[3 * x + 2]} << 16) | (std::uint32_t{src[3 * x + 1]} << 8) | src[3 * x]; break;
                default: {
                    const std::uint32_t v = bits == 16 ? U16(src + 2 * x) : U32(src + 4 * x);
                    if (bits == 32 && !fields) {
                        dst[x] = v; // the fourth byte is the alpha
                    } else {
                        // With no alpha mask the pixel is opaque.
                        const std::uint32_t a = masks[3] ? alpha.Get(v) : 255;
                        dst[x] = (a << 24) | (red.Get(v) << 16) | (green.Get(v) << 8) | blue.Get(v);
                    }
                }
                }
            }
        }
    }
    // Allocating only here keeps the bitmap unchanged on every earlier failure.
    bitmap.Allocate(bmp.Width, bmp.Height);
    for (std::size_t row = 0; row < h; ++row) {
        // In a bottom-up file the last stored row becomes bitmap row 0.
        const std::size_t from = bmp.TopDown ? row : h - 1 - row;
        std::memcpy(bitmap.Scanline(static_cast<std::int32_t>(row)), out.data() + from * w, w * 4);
    }
    return true;
}

}  // namespace vx
