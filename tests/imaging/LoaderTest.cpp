/*
 * Loads images through the TGA, BMP, PNG and JPEG readers and checks their pixels, refusals and
 * error texts. Tga builds TGA inputs in memory from the 3x2 Picture, and MaskedBmp builds masked
 * BMP inputs from explicit masks and values. Other inputs are files under the data directory,
 * compared against raw pixel dumps or a PPM. PixelsOf flattens a bitmap so whole images compare as
 * one vector. A failed read must leave its target bitmap as it was and fill ImageErrorText with a
 * reason, which a later success empties.
 */
#include "imaging/BmpReader.hpp"
#include "imaging/ImageError.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "imaging/VornexaJPG.hpp"
#include "imaging/VornexaPNG.hpp"
#include "imaging/VornexaTGA.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

using namespace vx;

namespace {

// Directory of the sample images and expected dumps, taken from VX_TEST_DATA.
const std::string Data = VX_TEST_DATA;

// Copies Width * Height pixels, which the expected vectors list top row first; both sizes are
// widened before multiplying.
std::vector<std::uint32_t> PixelsOf(const TBitmapEx& b) {
    return {b.Pixels(), b.Pixels() + static_cast<std::size_t>(b.Width()) * static_cast<std::size_t>(b.Height())};
}

// Reinterprets the bytes as 32-bit pixels in host byte order, and drops trailing bytes past a
// multiple of four.
std::vector<std::uint32_t> Raw(const std::string& name) {
    const auto bytes = ReadBytes(Data + "/" + name);
    std::vector<std::uint32_t> pixels(bytes.size() / 4);
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    return pixels;
}

// A 3x2 test picture (top row first), and TGA files of it in every layout.
const std::uint32_t Picture[2][3] = {{0x80FF0000, 0x4000FF00, 0xC00000FF}, {0xFF102030, 0x00405060, 0x11708090}};

// Writes an 18-byte header whose first byte declares a two-byte ID field (0xAB, 0xCD) that the
// reader must skip. Width 3 and height 2 sit at offsets 12 and 14, and depth and descriptor at 16
// and 17. Descriptor bit 0x20 stores the top row first and 0x10 stores rows right to left;
// otherwise rows run bottom up and left to right.
std::vector<std::uint8_t> Tga(int type, int depth, int descriptor, bool rleAcrossRows = false) {
    std::vector<std::uint8_t> f = {2, 0, static_cast<std::uint8_t>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0,
                                   static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(descriptor), 0xAB, 0xCD};
    const bool topFirst = descriptor & 0x20, rightToLeft = descriptor & 0x10;
    std::vector<std::uint32_t> order;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) order.push_back(Picture[topFirst ? r : 1 - r][rightToLeft ? 2 - c : c]);
    // Pixels go low byte first, so at 24 bits the alpha byte is dropped.
    const auto put = [&](std::uint32_t p) {
        for (int k = 0; k < depth / 8; ++k) f.push_back(static_cast<std::uint8_t>(p >> (8 * k)));
    };
    // Type 2 writes the pixels plainly. For run-length type 10 only the cross-row packet layout is
    // built, and any other call yields a header with no pixel data.
    if (type == 2) {
        for (auto p : order) put(p);
    } else if (rleAcrossRows) {
        // A packet header holds the count minus one with its top bit clear for raw data, so 3
        // means four pixels and 1 means two.
        f.push_back(3); // a raw packet of 4 pixels, crossing the first row's end
        for (int i = 0; i < 4; ++i) put(order[static_cast<std::size_t>(i)]);
        f.push_back(1);
        for (int i = 4; i < 6; ++i) put(order[static_cast<std::size_t>(i)]);
    }
    return f;
}

// 24-bit files carry no alpha, so their expected pixels are opaque.
std::vector<std::uint32_t> Expected(int depth) {
    std::vector<std::uint32_t> out;
    for (auto& row : Picture)
        for (auto p : row) out.push_back(depth == 32 ? p : p | 0xFF000000u);
    return out;
}

bool ReadTgaBytes(const std::vector<std::uint8_t>& bytes, TBitmapEx& b) {
    TMemoryStream s(bytes);
    return ReadTarga(s, b);
}

} // namespace

// Extensions match whatever their case, and a name whose extension is unrecognised, missing, or
// only in a directory part falls back to BMP.
TEST(Loaders, KindOfFile) {
    const std::pair<const char*, TImageFileKind> cases[] = {
        {"a.TGA", ifTarga}, {"a.JPEG", ifJpeg}, {"x.jpg", ifJpeg}, {"a.Png", ifPng}, {"a.bmp", ifBitmap},
        {"a.dib", ifBitmap}, {"a.gif", ifBitmap}, {"noext", ifBitmap}, {"dir.png/file", ifBitmap}};
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ImageKindOfFile(name), kind);
    }
}

// At both depths, each of the four descriptor orientations must come out top row first and left to
// right. The run-length file checks that a raw packet may run past a row's end.
TEST(Loaders, TargaLayouts) {
    for (const int depth : {24, 32}) {
        for (const int descriptor : {0, 0x20, 0x10, 0x30}) {
            TBitmapEx b;
            SCOPED_TRACE("depth " + std::to_string(depth) + ", descriptor " + std::to_string(descriptor));
            ASSERT_TRUE(ReadTgaBytes(Tga(2, depth, descriptor), b));
            EXPECT_EQ(PixelsOf(b), Expected(depth));
        }
        TBitmapEx rle;
        ASSERT_TRUE(ReadTgaBytes(Tga(10, depth, 0x20, true), rle));
        EXPECT_EQ(PixelsOf(rle), Expected(depth));
    }
}

TEST(Loaders, TargaRefusals) {
    // Pre-filled with a known colour, so each refused read can be shown to leave the bitmap
    // unchanged.
    TBitmapEx b(1, 1);
    b.Fill(0x123456);
    const auto before = PixelsOf(b);
    // Overwrites one byte of a valid plain 24-bit file: offset 1 is the colour-map type, offset 2
    // the image type and offset 16 the depth.
    const auto patched = [](std::size_t at, std::uint8_t value) {
        auto f = Tga(2, 24, 0);
        f[at] = value;
        return f;
    };
    auto cut = Tga(2, 24, 0);
    cut.pop_back(); // cut short inside the pixels
    auto huge = Tga(2, 32, 0);
    // Width and height at offsets 12 to 15 both become 0xFFFF, giving the 65535x65535 named in the
    // reason.
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"16-bit", patched(16, 16), "TGA of depth 16 is not read (only 24 and 32)"},
        {"colour map", patched(1, 1), "TGA of image type 2 with a colour map is not read (only true-colour, plain or run-length)"},
        {"colour-mapped type", patched(2, 1), "TGA of image type 1 is not read (only true-colour, plain or run-length)"},
        {"greyscale", patched(2, 3), "TGA of image type 3 is not read (only true-colour, plain or run-length)"},
        {"run-length greyscale", patched(2, 11), "TGA of image type 11 is not read (only true-colour, plain or run-length)"},
        {"cut short", cut, "TGA pixel data is cut short"},
        {"too large", huge, "TGA of 65535x65535 pixels is too large or empty"},
        {"no header", {0, 0, 2}, "too short for a TGA header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ReadTgaBytes(c.bytes, b));
        EXPECT_EQ(ImageErrorText(), c.reason);
        EXPECT_EQ(PixelsOf(b), before);
    }
}

// Builds a 2x1, 24-bit, top-first run-length file. Header 0x84 has the top bit set for a run, and
// its low bits give 4 + 1 = 5 copies of bytes 1, 2, 3, read low byte first as 0xFF030201. Only two
// copies fit, and the read still succeeds.
TEST(Loaders, TargaRunThatOverfillsIsCut) {
    std::vector<std::uint8_t> f = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0x20};
    f.insert(f.end(), {0x84, 1, 2, 3}); // five pixels into a buffer of two
    TBitmapEx b;
    ASSERT_TRUE(ReadTgaBytes(f, b));
    EXPECT_EQ(PixelsOf(b), (std::vector<std::uint32_t>{0xFF030201, 0xFF030201}));
}

// The first five files must decode to one shared dump and the 32-bit file to its own, and all of
// them are seven pixels wide.
TEST(Loaders, BmpVariants) {
    const std::pair<const char*, const char*> cases[] = {
        {"pal8.bmp", "bmp-expected.bgra"}, {"pal4core.bmp", "bmp-expected.bgra"}, {"rgb24top.bmp", "bmp-expected.bgra"},
        {"rle8.bmp", "bmp-expected.bgra"}, {"rgb565.bmp", "bmp-expected.bgra"},   {"argb32.bmp", "argb32-expected.bgra"}};
    for (const auto& [file, expected] : cases) {
        SCOPED_TRACE(file);
        TBitmapEx b;
        ASSERT_TRUE(LoadImageFile(Data + "/" + file, b));
        EXPECT_EQ(b.Width(), 7);
        EXPECT_EQ(PixelsOf(b), Raw(expected));
    }
    const auto bytes = ReadBytes(Data + "/pal8.bmp");
    // Feeds every seventh prefix of a valid file, starting from zero bytes, and ignores the
    // result; only memory use beyond the given length would make this fail.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7) {
        TBitmapEx b;
        ReadBmp(bytes.data(), cut, b); // never reads past the cut
    }
}

namespace {
// A one-row BMP of 16- or 32-bit values with colour masks: in a 40-byte header followed by
// the masks (BI_BITFIELDS, or BI_ALPHABITFIELDS when an alpha mask is given), or inside a
// 108-byte header as image editors write them.
std::vector<std::uint8_t> MaskedBmp(int bits, std::uint32_t headerSize, std::array<std::uint32_t, 4> masks,
                                    const std::vector<std::uint32_t>& values) {
    // Writes the 14-byte file header (signature, file size, reserved, pixel offset), then the info
    // header. The info header holds its size, the width values.size(), height 1, one plane, the
    // bit count, compression 3 (or 6 for an alpha mask after a 40-byte header), and five zero
    // fields.
    std::vector<std::uint8_t> f;
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) f.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    const bool afterHeader = headerSize == 40;
    const std::uint32_t maskBytes = afterHeader ? (masks[3] ? 16 : 12) : 0;
    // Rows pad to four bytes: one 16-bit value needs (2 + 3) / 4 * 4 = 4 bytes, and two 32-bit
    // values need 8.
    const auto rowBytes = static_cast<std::uint32_t>((values.size() * static_cast<std::size_t>(bits) / 8 + 3) / 4 * 4);
    const std::uint32_t offset = 14 + headerSize + maskBytes;
    put('B' | ('M' << 8), 2);
    put(offset + rowBytes, 4);
    put(0, 4);
    put(offset, 4);
    put(headerSize, 4);
    put(static_cast<std::uint32_t>(values.size()), 4);
    put(1, 4);
    put(1, 2);
    put(static_cast<std::uint32_t>(bits), 2);
    put(afterHeader && masks[3] ? 6 : 3, 4);
    for (int i = 0; i < 5; ++i) put(0, 4);
    // After a 40-byte header, three or four masks follow it. In a 108-byte header the four masks
    // land at its offset 40, and zeros pad the rest up to the pixel offset.
    for (std::uint32_t m = 0; m < (afterHeader ? maskBytes / 4 : 4); ++m) put(masks[m], 4);
    while (f.size() < offset) f.push_back(0);
    for (auto v : values) put(v, bits / 8);
    while (f.size() < offset + rowBytes) f.push_back(0);
    return f;
}
} // namespace

// 16-bit files load opaque whatever alpha mask they carry; 32-bit files keep their fourth
// byte, named by an alpha mask or left free by the colour masks.
TEST(Loaders, BmpMaskedAlpha) {
    struct Case {
        const char* Name;
        int Bits;
        std::uint32_t HeaderSize;
        std::array<std::uint32_t, 4> Masks;
        std::vector<std::uint32_t> Values, Expected;
    };
    // 0x83E0 sets the alpha bit along with full green, yet the 16-bit results stay opaque. With
    // red masked into the top byte, the free low byte 0x80 of 0x11223380 becomes the alpha.
    const Case cases[] = {
        {"ARGB1555, 108-byte header", 16, 108, {0x7C00, 0x03E0, 0x001F, 0x8000}, {0x7C00, 0x83E0},
         {0xFFFF0000, 0xFF00FF00}},
        {"ARGB4444, 108-byte header", 16, 108, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x0F00, 0x00F0},
         {0xFFFF0000, 0xFF00FF00}},
        {"ARGB1555, alpha bit-fields", 16, 40, {0x7C00, 0x03E0, 0x001F, 0x8000}, {0x001F}, {0xFF0000FF}},
        {"32-bit bit-fields, no alpha mask", 32, 40, {0xFF0000, 0xFF00, 0xFF, 0}, {0x80112233, 0x00445566},
         {0x80112233, 0x00445566}},
        {"32-bit RGBA bit-fields, no alpha mask", 32, 40, {0xFF000000, 0xFF0000, 0xFF00, 0}, {0x11223380},
         {0x80112233}},
        {"32-bit, 108-byte header with alpha mask", 32, 108, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0x40112233},
         {0x40112233}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto bytes = MaskedBmp(c.Bits, c.HeaderSize, c.Masks, c.Values);
        TBitmapEx b;
        ASSERT_TRUE(ReadBmp(bytes.data(), bytes.size(), b));
        EXPECT_EQ(PixelsOf(b), c.Expected);
    }
}

TEST(Loaders, PngAlphaRulesAndRoundTrip) {
    TBitmapEx b;
    ASSERT_TRUE(LoadImageFile(Data + "/pal-trns.png", b));
    EXPECT_EQ(PixelsOf(b), Raw("bmp-expected.bgra")); // tRNS is not taken as alpha
    ASSERT_TRUE(LoadImageFile(Data + "/grey-alpha16.png", b));
    // 9000 / 256 = 35.2 truncates to 35, which is 0x23.
    EXPECT_EQ(b.Pixel(1, 0) & 0xFFFFFF, 0x232323u); // 9000 of 65535, cut to 8 bits
    EXPECT_EQ(b.Pixel(0, 1) >> 24, 0x2Eu);

    TempDir dir;
    // The picture holds fully and partly transparent pixels, so an exact match shows the PNG path
    // keeps alpha, and keeps colour even under zero alpha.
    TBitmapEx picture(3, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) picture.Scanline(r)[c] = Picture[r][c];
    ASSERT_TRUE(SaveImageFile(dir / "out.png", picture));
    TBitmapEx back;
    ASSERT_TRUE(LoadImageFile(dir / "out.png", back));
    EXPECT_EQ(PixelsOf(back), PixelsOf(picture));

    // A valid PNG signature followed by garbage must fail without resizing the bitmap.
    TBitmapEx untouched(1, 1);
    WriteText(dir / "bad.png", "\x89PNG\r\n\x1a\nnot really");
    EXPECT_FALSE(LoadImageFile(dir / "bad.png", untouched));
    EXPECT_EQ(untouched.Width(), 1);
}

TEST(Loaders, JpegMatchesTheReferenceDecoder) {
    TBitmapEx b;
    // Compared byte for byte with the PPM, with no tolerance.
    ASSERT_TRUE(LoadImageFile(Data + "/photo.jpg", b));
    const auto ppm = ReadBytes(Data + "/photo-djpeg.ppm");
    // "P6\n24 16\n255\n" then RGB triples.
    std::size_t at = 0;
    // Skips the header by counting three newlines, so a header with comment lines would break it;
    // what remains must be three bytes per pixel.
    for (int newlines = 0; newlines < 3 && at < ppm.size(); ++at)
        if (ppm[at] == '\n') ++newlines;
    ASSERT_EQ(ppm.size() - at, static_cast<std::size_t>(b.Width() * b.Height() * 3));
    for (std::int32_t i = 0; i < b.Width() * b.Height(); ++i) {
        const std::uint8_t* p = ppm.data() + at + 3 * i;
        // PPM triples are R, G, B, packed here as 0xFFRRGGBB.
        ASSERT_EQ(b.Pixels()[i], 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]) << i;
    }
    const auto bytes = ReadBytes(Data + "/photo.jpg");
    // Given only the first 20 bytes, the decoder must fail and leave the 1x1 bitmap as it was.
    TBitmapEx cut(1, 1);
    EXPECT_FALSE(ReadJpegBytes(bytes.data(), 20, cut));
    EXPECT_EQ(cut.Width(), 1);
}

// Reasons are checked only by prefix, since the PNG and JPEG texts go on past "PNG: " and "JPEG:
// ".
TEST(Loaders, AFailedLoadSaysWhy) {
    TempDir dir;
    WriteText(dir / "bad.png", "\x89PNG\r\n\x1a\nnot really");
    WriteText(dir / "text.bmp", "plain text, no bitmap");
    WriteText(dir / "cut.jpg", std::string(reinterpret_cast<const char*>(ReadBytes(Data + "/photo.jpg").data()), 20));
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"missing.png", "cannot read the file"},
        {"bad.png", "PNG: "},
        {"text.bmp", "not a BMP file"},
        {"cut.jpg", "JPEG: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TBitmapEx b;
        EXPECT_FALSE(LoadImageFile(dir / c.file, b));
        EXPECT_TRUE(ImageErrorText().starts_with(c.reason)) << ImageErrorText();
    }
    TBitmapEx b;
    ASSERT_TRUE(LoadImageFile(Data + "/photo.jpg", b));
    EXPECT_EQ(ImageErrorText(), ""); // a success leaves no reason behind
}

namespace {
// Encodes two 8x8 blocks of the given ink values (C, M, Y, K) as a four-component JPEG:
// plain inks without an Adobe marker, or inverted inks with one (as CMYK or YCCK), the way
// print tools write them.
enum class TInks { Plain, AdobeInverted, AdobeYcck };
// Encodes a 16x8 image to memory with libjpeg, every row the same, so each 8x8 block is one flat
// colour. jpeg_mem_dest allocates the output buffer, which is copied into a vector and then
// released with free.
std::vector<std::uint8_t> CmykJpeg(const std::array<std::uint8_t, 4> (&blocks)[2], TInks kind) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = 16;
    cinfo.image_height = 8;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, kind == TInks::AdobeYcck ? JCS_YCCK : JCS_CMYK);
    // Set after jpeg_set_colorspace, which otherwise chooses the Adobe marker itself for CMYK and
    // YCCK.
    cinfo.write_Adobe_marker = kind == TInks::Plain ? FALSE : TRUE;
    // Sampling factor 1 keeps all four components at full resolution, so nothing is averaged
    // across the block boundary at x = 8.
    for (int c = 0; c < 4; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1; // sharp block edges
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(16 * 4);
    for (int x = 0; x < 16; ++x)
        for (int k = 0; k < 4; ++k) {
            const std::uint8_t ink = blocks[x / 8][static_cast<std::size_t>(k)];
            // With the Adobe marker the inks are stored inverted, as 255 - ink.
            row[static_cast<std::size_t>(4 * x + k)] = kind == TInks::Plain ? ink : static_cast<std::uint8_t>(255 - ink);
        }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}
} // namespace

TEST(Loaders, JpegOfFourComponentsDecodesToRgb) {
    // Red (no cyan or black), and a grey of half black.
    const std::array<std::uint8_t, 4> blocks[2] = {{0, 255, 255, 0}, {0, 0, 0, 128}};
    const std::uint32_t expected[2] = {0xFFFF0000, 0xFF7F7F7F};
    const std::pair<const char*, TInks> kinds[] = {
        {"plain CMYK", TInks::Plain}, {"Adobe CMYK", TInks::AdobeInverted}, {"Adobe YCCK", TInks::AdobeYcck}};
    for (const auto& [name, kind] : kinds) {
        SCOPED_TRACE(name);
        const auto bytes = CmykJpeg(blocks, kind);
        TBitmapEx b;
        ASSERT_TRUE(ReadJpegBytes(bytes.data(), bytes.size(), b));
        ASSERT_EQ(b.Width(), 16);
        // Columns 0 and 5 lie in the first block and 8 and 15 in the second. Every byte, alpha
        // included, may differ by 3 to allow for JPEG loss.
        for (const std::int32_t x : {0, 5, 8, 15})
            for (int shift = 0; shift < 32; shift += 8) {
                const int got = static_cast<int>(b.Pixel(x, 3) >> shift & 255);
                const int want = static_cast<int>(expected[x / 8] >> shift & 255);
                EXPECT_NEAR(got, want, 3) << "x " << x << " byte " << shift / 8;
            }
    }
}
