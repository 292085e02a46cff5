// Font records made from DejaVu Sans (Debian's fonts-dejavu-core), checked
// against FreeType itself: the record loads as a bitmap font, measures as
// FreeType advances and draws what FreeType renders.
#include "tasks/Extras.hpp"
#include "tasks/ImageTasks.hpp"
#include "imaging/BitmapFonts.hpp"
#include "support/TempDir.hpp"
#include "tasks/FontLookup.hpp"
#include "tasks/FontMaker.hpp"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>

using namespace vx;

namespace {

// Every test reads this one file, so DejaVu Sans must be installed at this path; only
// RecordLoadsAsBitmapFont checks that it exists before using it.
const std::string DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Only the font file is set here, and every other field keeps its TFontOptions default. The tests
// expect those defaults to give codes 32 to 126 (FirstChar 32, 95 glyphs), and the comments read
// them as a 32 px size.
TFontOptions Defaults() {
    TFontOptions o;
    o.FontFile = DejaVu;
    return o;
}

// Parses a made payload as a bitmap font, then requires that the stream was read to its end, so
// trailing bytes fail the test. The texture-set header is copied out only when the caller asks for
// it. The checks are EXPECTs, so a bad payload still returns a font and the calling test goes on.
TBitmapFont LoadFont(const TMadeFont& made, TTextureSetHeader* header = nullptr) {
    TMemoryStream stream(made.Payload);
    TBitmapFont font;
    TTextureSetHeader h;
    EXPECT_TRUE(font.LoadFromStream(stream, h));
    EXPECT_EQ(stream.Position(), stream.Size()) << "the payload ends with the texture set";
    if (header) *header = h;
    return font;
}

// MakeFontRecord reports success with an empty string and failure with error text. A failure is
// recorded without stopping the test, and the partly filled record is returned.
TMadeFont Make(const TFontOptions& o) {
    TMadeFont made;
    const std::string error = MakeFontRecord(o, made);
    EXPECT_EQ(error, "");
    return made;
}

// FreeType on its own, as the reference the records are held to.
class TReference {
public:
    // A pixel width of 0 makes FreeType use the height for both sides. The flags are kept so that
    // each Load adds FT_LOAD_RENDER to them, giving the same hinting and target mode the record
    // was made with.
    explicit TReference(std::int32_t size, FT_Int32 flags = FT_LOAD_DEFAULT) : FFlags(flags) {
        EXPECT_EQ(FT_Init_FreeType(&FLibrary), 0);
        EXPECT_EQ(FT_New_Face(FLibrary, DejaVu.c_str(), 0, &FFace), 0);
        EXPECT_EQ(FT_Set_Pixel_Sizes(FFace, 0, static_cast<FT_UInt>(size)), 0);
    }
    // The face is released before the library that owns it.
    ~TReference() {
        FT_Done_Face(FFace);
        FT_Done_FreeType(FLibrary);
    }
    // Copies are deleted because two objects holding the same face and library handles would each
    // free them in their destructors.
    TReference(const TReference&) = delete;
    TReference& operator=(const TReference&) = delete;
    // Loads and renders the glyph of a code; false when the font has none.
    bool Load(unsigned char code) {
        // Index 0 is FreeType's missing-glyph answer. The unsigned char cast keeps bytes 128 to
        // 255 positive, so they are looked up as code points 128 to 255 in the face's selected
        // charmap.
        const FT_UInt index = FT_Get_Char_Index(FFace, code);
        if (index == 0) return false;
        // With FT_LOAD_TARGET_MONO in FFlags the rendered bitmap is 1 bit per pixel; with
        // FT_LOAD_DEFAULT it is 8-bit coverage.
        EXPECT_EQ(FT_Load_Glyph(FFace, index, FFlags | FT_LOAD_RENDER), 0);
        return true;
    }
    // The slot is overwritten by the next Load, so its bitmap and metrics are valid only until
    // then.
    FT_GlyphSlot Slot() const { return FFace->glyph; }
    // The advance is in 26.6 fixed point and is rounded to the nearest pixel. For example, 1184
    // (18.5 px) becomes (1184 + 32) >> 6 = 19.
    std::int32_t Advance() const { return static_cast<std::int32_t>((FFace->glyph->advance.x + 32) >> 6); }
    // The ascender is rounded up rather than to the nearest pixel. For example, 1930 (30.16 px)
    // becomes (1930 + 63) >> 6 = 31.
    std::int32_t Ascender() const { return static_cast<std::int32_t>((FFace->size->metrics.ascender + 63) >> 6); }

private:
    FT_Library FLibrary = nullptr;
    FT_Face FFace = nullptr;
    FT_Int32 FFlags;
};

} // namespace

TEST(FontMaker, RecordLoadsAsBitmapFont) {
    // An ASSERT stops the test here, so a missing font gives one clear message instead of a run of
    // FreeType failures.
    ASSERT_TRUE(FileExists(DejaVu)) << "fonts-dejavu-core is needed";
    TTextureSetHeader header;
    const TMadeFont made = Make(Defaults());
    const TBitmapFont font = LoadFont(made, &header);
    EXPECT_EQ(made.Family, "DejaVu Sans");
    EXPECT_EQ(made.Style, "Book");
    EXPECT_EQ(font.FirstChar, 32);
    EXPECT_EQ(font.GlyphCount, 95);
    // The eight payload bytes at offsets 4 through 11 must all be zero.
    EXPECT_EQ(std::vector<std::uint8_t>(made.Payload.begin() + 4, made.Payload.begin() + 12),
              std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(header.Format, COLOR_A8R8G8B8);
    EXPECT_EQ(header.PatternCount, 95);
    // With Pad at its default, the stored cell equals the visible cell in both directions.
    EXPECT_EQ(header.PatternWidth, header.VisibleWidth); // no padding asked for
    EXPECT_EQ(header.PatternHeight, header.VisibleHeight);
    // One cell height for every glyph: the font's ascender to descender at 32 px.
    for (const TGlyphSize& g : font.Glyphs) EXPECT_EQ(g.Height, header.VisibleHeight);
    EXPECT_EQ(header.VisibleHeight, 38);
    // The proposal of the add-image dialog for 95 cells of that size.
    EXPECT_EQ((TPoint2{header.TextureWidth, header.TextureHeight}),
              BestTextureSize({header.PatternWidth, header.PatternHeight}, 95));
    // Cells per texture are whole columns times whole rows, and TextureCount is the ceiling of 95
    // divided by that. For example, 40 cells per texture gives (95 + 39) / 40 = 3 textures.
    const std::int32_t perTexture =
        (header.TextureWidth / header.PatternWidth) * (header.TextureHeight / header.PatternHeight);
    EXPECT_EQ(header.TextureCount, (95 + perTexture - 1) / perTexture);
    EXPECT_EQ(made.MissingGlyphs, 0);
    // The same options make the same bytes.
    EXPECT_EQ(Make(Defaults()).Payload, made.Payload);
}

TEST(FontMaker, TextWidthIsTheFreeTypeAdvanceSum) {
    const std::string sample = "The quick brown fox jumps over the lazy dog. 0123456789 {[(@#%&)]}";
    // Sizes from small to odd-sized show that per-glyph rounding is summed the same way at each
    // size. No kerning enters the sum.
    for (const std::int32_t size : {9, 16, 32, 47}) {
        SCOPED_TRACE("size " + std::to_string(size));
        TFontOptions o = Defaults();
        o.Size = size;
        const TBitmapFont font = LoadFont(Make(o));
        TReference ft(size);
        std::int32_t sum = 0;
        for (const char c : sample) {
            // Every sample character must exist in DejaVu Sans, or the reference sum would be
            // meaningless.
            ASSERT_TRUE(ft.Load(static_cast<unsigned char>(c)));
            sum += ft.Advance();
        }
        EXPECT_EQ(font.TextWidth(sample), sum);
    }
}

// TextOutSolid in white over black puts FreeType's coverage of each glyph
// at FreeType's pen positions: FreeType's own bitmaps, blended over black
// as the bitmap font's tinted blend does, give the same pixels within one level.
TEST(FontMaker, TextOutMatchesFreeTypeRendering) {
    const std::string sample = "Vornexa: glyphs & Jumps 42!";
    // Each case pairs the record's antialias setting with FreeType flags that render the same way.
    // The monochrome case therefore compares against 1-bit FreeType bitmaps.
    const struct {
        const char* name;
        bool antialias;
        std::uint8_t format;
        FT_Int32 flags;
    } cases[] = {{"antialiased ARGB", true, COLOR_A8R8G8B8, FT_LOAD_DEFAULT},
                 {"antialiased A8", true, COLOR_A8, FT_LOAD_DEFAULT},
                 {"monochrome", false, COLOR_A8R8G8B8, FT_LOAD_TARGET_MONO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFontOptions o = Defaults();
        o.Antialias = c.antialias;
        o.Format = c.format;
        const TBitmapFont font = LoadFont(Make(o));
        TReference ft(o.Size, c.flags);
        // Where the record puts the pen's origin inside a cell: the baseline
        // below the ascender, and a margin for glyphs that reach left of the pen.
        std::int32_t margin = 0, baseline = ft.Ascender();
        // Scans the same codes the record holds, 32 to 126. The baseline starts at the rounded
        // ascender and rises if any glyph's top reaches higher. The margin is the largest leftward
        // overhang: a bitmap_left of -2 gives a margin of 2.
        for (int code = 32; code < 127; ++code) {
            if (!ft.Load(static_cast<unsigned char>(code))) continue;
            margin = std::max(margin, -ft.Slot()->bitmap_left);
            baseline = std::max(baseline, ft.Slot()->bitmap_top);
        }

        // The offset and the extra 60 columns and 80 rows keep every glyph pixel, overhang
        // included, inside the bitmap.
        const std::int32_t x = 10, y = 10;
        TBitmapEx drawn(font.TextWidth(sample) + 60, 80);
        drawn.Fill(0xFF000000u);
        font.TextOutSolid(sample, drawn, x, y, 0xFFFFFFFFu);

        // One grey level per pixel, starting at 0 to match the opaque black fill. Because the
        // drawing is white, a single level stands for R, G and B.
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(drawn.Width() * drawn.Height()), 0);
        // The record places each glyph's origin margin pixels into its cell, so the reference pen
        // starts there as well.
        std::int32_t pen = x + margin;
        for (const char ch : sample) {
            ASSERT_TRUE(ft.Load(static_cast<unsigned char>(ch)));
            const FT_Bitmap& b = ft.Slot()->bitmap;
            for (unsigned r = 0; r < b.rows; ++r)
                for (unsigned col = 0; col < b.width; ++col) {
                    // The pitch gives the bytes per bitmap row, which can be more than the width
                    // needs.
                    const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(r) * b.pitch;
                    // Mono bitmaps pack 8 pixels per byte, most significant bit first. Column 10
                    // is bit 7 - 2 = 5 of byte 1, and a set bit counts as full coverage, 255.
                    const std::uint32_t coverage = b.pixel_mode == FT_PIXEL_MODE_MONO
                                                       ? ((row[col >> 3] >> (7 - (col & 7))) & 1) * 255u
                                                       : row[col];
                    const std::int32_t px = pen + ft.Slot()->bitmap_left + static_cast<std::int32_t>(col);
                    // Row 0 of the bitmap lies bitmap_top pixels above the baseline, and the
                    // baseline lies baseline pixels below the cell top at y.
                    const std::int32_t py = y + baseline - ft.Slot()->bitmap_top + static_cast<std::int32_t>(r);
                    std::uint8_t& d = expected[static_cast<std::size_t>(py * drawn.Width() + px)];
                    // The tint of a cell row is white as the gradient's 8-bit
                    // steps give it (255 or 254); it scales colour and alpha.
                    const std::uint32_t t = static_cast<std::uint32_t>((py - y) * 255 / font.PatternSize.Y);
                    // Blends white with white in two truncated parts. For t = 127 this gives (255
                    // * 127) >> 8 = 126 plus (255 * 129) >> 8 = 128, which is 254; for t = 0 it
                    // gives 0 + 255 = 255.
                    const std::uint32_t tint = ((255 * t) >> 8) + ((255 * (256 - t)) >> 8);
                    const std::uint32_t w = (coverage * tint) >> 8, white = (255 * tint) >> 8;
                    // Source-over with weight w/256 onto the current expected value, so where
                    // glyph boxes overlap, a later glyph blends over an earlier one as in the
                    // drawn text.
                    d = static_cast<std::uint8_t>(((white * w) >> 8) + ((d * (256 - w)) >> 8));
                }
            // The pen moves by the same rounded advance that TextWidth sums.
            pen += ft.Advance();
        }
        // The largest difference over R, G and B of every pixel; alpha is not compared.
        int worst = 0;
        for (std::int32_t py = 0; py < drawn.Height(); ++py)
            for (std::int32_t px = 0; px < drawn.Width(); ++px) {
                const std::uint32_t p = drawn.Pixel(px, py);
                const int want = expected[static_cast<std::size_t>(py * drawn.Width() + px)];
                for (const int channel : {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)})
                    worst = std::max(worst, std::abs(channel - want));
            }
        EXPECT_LE(worst, 1);
    }
}

TEST(FontMaker, RangeEdges) {
    // The width of a space at 32 px, the advance a code without a glyph must get.
    TReference ft(32);
    ASSERT_TRUE(ft.Load(' '));
    const std::int32_t space = ft.Advance();
    const struct {
        const char* name;
        std::int32_t first, count, missing;
    } cases[] = {{"every byte", 0, 256, -1}, {"the last code only", 255, 1, 0}, {"space only", 32, 1, 0},
                 {"control codes", 1, 31, 31}, {"Latin-1 letters", 192, 64, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFontOptions o = Defaults();
        o.FirstChar = c.first;
        o.Count = c.count;
        const TMadeFont made = Make(o);
        if (c.missing >= 0) {
            EXPECT_EQ(made.MissingGlyphs, c.missing);
        }
        const TBitmapFont font = LoadFont(made);
        EXPECT_EQ(font.FirstChar, c.first);
        EXPECT_EQ(font.GlyphCount, c.count);
        const std::string first(1, static_cast<char>(c.first)), after(1, static_cast<char>(c.first + c.count));
        // After 256 the cast would wrap to code 0, which lies inside the 'every byte' range, so
        // the code past the range is tested only when it is below 256.
        if (c.first + c.count < 256) {
            EXPECT_EQ(font.TextWidth(after), 0);
        }
        if (c.first > 0) {
            EXPECT_EQ(font.TextWidth(std::string(1, static_cast<char>(c.first - 1))), 0);
        }
        // The first code always measures wider than zero, including a missing glyph, which takes a
        // space's advance.
        EXPECT_GT(font.TextWidth(first), 0);
    }
    // A code the font has no glyph for: a space's advance and an empty cell.
    TFontOptions o = Defaults();
    o.FirstChar = 1;
    o.Count = 1;
    const TBitmapFont font = LoadFont(Make(o));
    EXPECT_EQ(font.TextWidth("\x01"), space);
    // The cell of the missing glyph must be fully transparent black, every pixel 0.
    for (std::int32_t py = 0; py < font.Bitmap.Height(); ++py)
        for (std::int32_t px = 0; px < font.Bitmap.Width(); ++px) ASSERT_EQ(font.Bitmap.Pixel(px, py), 0u);
}

TEST(FontMaker, OutlineAndShadow) {
    TFontOptions o = Defaults();
    // 'I' is a single vertical stem, so one row across it shows each layer once.
    o.FirstChar = 'I';
    o.Count = 1;
    const TBitmapFont plain = LoadFont(Make(o));
    o.Outline = 2;
    TTextureSetHeader header;
    const TBitmapFont outlined = LoadFont(Make(o), &header);
    // The outline widens the ink by its width on every side, and never the advance.
    EXPECT_EQ(outlined.TextWidth("I"), plain.TextWidth("I"));
    EXPECT_GE(header.VisibleHeight, plain.Glyphs[0].Height);
    // Across the stem at mid height: transparent, black outline, white body, black outline, transparent.
    const std::int32_t row = header.VisibleHeight / 2;
    std::string runs;
    for (std::int32_t px = 0; px < header.VisibleWidth; ++px) {
        const std::uint32_t p = outlined.Bitmap.Pixel(px, row);
        // Pixels with alpha below 128 count as '.'. Opaque pure white and pure black count as 'W'
        // and 'B', and any blended edge colour is '?'.
        const char kind = (p >> 24) < 128 ? '.' : (p & 0xFFFFFF) == 0xFFFFFF ? 'W' : (p & 0xFFFFFF) == 0 ? 'B' : '?';
        // Equal neighbours collapse into one run, and '?' is skipped so that antialiased edges
        // split no run. For example, "..?BB?WW" gives ".BW".
        if (kind != '?' && (runs.empty() || runs.back() != kind)) runs += kind;
    }
    EXPECT_EQ(runs, ".BWB.");

    o.Outline = 0;
    o.Shadow = true;
    o.ShadowOffset = {3, 4};
    o.ShadowColor = 0xFF0000FFu; // red, in colour-value order
    const TBitmapFont shadowed = LoadFont(Make(o), &header);
    bool red = false;
    for (std::int32_t py = 0; py < header.VisibleHeight; ++py)
        for (std::int32_t px = 0; px < header.VisibleWidth; ++px)
            red |= shadowed.Bitmap.Pixel(px, py) == 0xFFFF0000u;
    EXPECT_TRUE(red) << "opaque red shadow pixels";
    EXPECT_EQ(header.VisibleHeight, 38) << "the shadow of I stays above the descender";
}

TEST(FontMaker, PaddingAndGivenTextureSize) {
    TFontOptions o = Defaults();
    // The padding is added once to each cell dimension, as the checks below show.
    o.Pad = 3;
    o.TextureSize = {512, 128};
    o.Format = COLOR_A4R4G4B4;
    TTextureSetHeader header;
    const TMadeFont made = Make(o);
    LoadFont(made, &header);
    EXPECT_EQ(header.PatternWidth, header.VisibleWidth + 3);
    EXPECT_EQ(header.PatternHeight, header.VisibleHeight + 3);
    EXPECT_EQ(header.TextureWidth, 512);
    EXPECT_EQ(header.TextureHeight, 128);
    EXPECT_EQ(header.Format, COLOR_A4R4G4B4);
    // 16 + 8 * 95 + 33 bytes come before the textures, then 512 * 128 * 2 bytes for each A4R4G4B4
    // texture. One texture would make 809 + 131072 = 131881 bytes.
    EXPECT_EQ(made.Payload.size(), std::size_t(16 + 8 * 95 + 33) + std::size_t(512) * 128 * 2 * static_cast<std::size_t>(header.TextureCount));
}

TEST(FontMaker, ErrorsNameTheProblemAndWriteNothing) {
    TempDir dir;
    TQrex archive;
    archive.SetFileName(dir / "fonts.qrex");
    ASSERT_TRUE(archive.Open());
    const std::string text = "kept";
    // The archive is given one record first, and its bytes are taken as the reference every failed
    // add must leave untouched.
    ASSERT_TRUE(archive.WriteRecord("kept.txt", text.data(), 4, rtFile));
    const std::vector<std::uint8_t> before = ReadBytes(dir / "fonts.qrex");

    WriteText(dir / "not-a-font.ttf", "plain text");
    const struct {
        const char* name;
        // Captureless lambdas convert to this plain function pointer, so the table needs no
        // std::function.
        void (*change)(TFontOptions&);
        const char* error;
    } cases[] = {
        {"size too small", [](TFontOptions& o) { o.Size = 3; }, "The font size must be 4 to 512 pixels."},
        {"size too large", [](TFontOptions& o) { o.Size = 513; }, "The font size must be 4 to 512 pixels."},
        {"negative first code", [](TFontOptions& o) { o.FirstChar = -1; }, "The character range"},
        {"first code past 255", [](TFontOptions& o) { o.FirstChar = 256; o.Count = 1; }, "The character range"},
        {"no codes", [](TFontOptions& o) { o.Count = 0; }, "The character range"},
        {"range past 255", [](TFontOptions& o) { o.FirstChar = 200; o.Count = 57; }, "The character range"},
        {"missing file", [](TFontOptions& o) { o.FontFile = "/no/such/font.ttf"; },
         "Cannot open the font file /no/such/font.ttf."},
        {"cells larger than the texture", [](TFontOptions& o) { o.TextureSize = {16, 16}; },
         "do not fit in textures of 16x16."},
        {"textures past the limit", [](TFontOptions& o) { o.Size = 512; o.TextureSize = {1024, 1024}; },
         "textures of 1024x1024, more than one font record can hold"},
        {"outline too wide", [](TFontOptions& o) { o.Outline = 65; }, "The outline must be 0 to 64 pixels."},
        {"bad format", [](TFontOptions& o) { o.Format = 11; }, "The pixel format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFontOptions o = Defaults();
        c.change(o);
        const std::string error = AddFontRecord(archive, "bad.font", o);
        // Only a part of each message is matched, so the text around the named problem may vary.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(ReadBytes(dir / "fonts.qrex"), before);
    }
    TFontOptions o = Defaults();
    o.FontFile = dir / "not-a-font.ttf";
    // A file that opens but does not parse as a font gets its own message, naming the path.
    EXPECT_EQ(AddFontRecord(archive, "bad.font", o), dir / "not-a-font.ttf" + " is not a font file that can be read.");
    EXPECT_EQ(AddFontRecord(archive, "", Defaults()), "The record key is empty.");
    EXPECT_EQ(ReadBytes(dir / "fonts.qrex"), before);

    // And a good one lands as a Font record holding exactly the made payload.
    TMadeFont made;
    // The made record is handed back through the out parameter, so the stored bytes can be
    // compared with it.
    ASSERT_EQ(AddFontRecord(archive, "dejavu.font", Defaults(), &made), "");
    const int index = archive.FindRecord("dejavu.font");
    ASSERT_GE(index, 0);
    EXPECT_EQ(archive.RecordType(index), rtFont);
    TBlock stored;
    ASSERT_TRUE(archive.ReadRecord("dejavu.font", stored));
    // The record read back must be exactly the made payload.
    EXPECT_EQ(std::vector<std::uint8_t>(stored.begin(), stored.end()), made.Payload);
}

TEST(FontMaker, KeysAndLookup) {
    // Family and style are lower-cased and kept with their spaces, joined by hyphens to the size,
    // with ".font" added.
    EXPECT_EQ(FontKeyFor("DejaVu Sans", "Bold Oblique", 32), "dejavu sans-bold oblique-32.font");

    TFontFace face;
    // A "Family:Style" name resolves to that style's file, while a bare family name, in any letter
    // case, resolves to the family's regular file.
    EXPECT_EQ(FindFont("DejaVu Sans:Bold", face), "");
    EXPECT_EQ(face.File, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    EXPECT_EQ(face.Family, "DejaVu Sans");
    EXPECT_EQ(face.Style, "Bold");
    EXPECT_EQ(FindFont("dejavu sans mono", face), "");
    EXPECT_EQ(face.File, "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    // A path to a font file is taken as the file itself.
    EXPECT_EQ(FindFont(DejaVu, face), "");
    EXPECT_EQ(face.File, DejaVu);
    // fontconfig would answer with a fallback font; a family that is not installed is an error.
    EXPECT_EQ(FindFont("No Such Family 7", face), "No installed font is called 'No Such Family 7'.");

    // Faces are grouped by family name, each family listing its styles.
    const std::vector<TFontFamily> families = InstalledFonts();
    const auto sans = std::find_if(families.begin(), families.end(), [](const TFontFamily& f) { return f.Name == "DejaVu Sans"; });
    ASSERT_NE(sans, families.end());
    std::vector<std::string> styles;
    for (const TFontFace& f : sans->Styles) styles.push_back(f.Style);
    EXPECT_NE(std::find(styles.begin(), styles.end(), "Book"), styles.end());
    EXPECT_NE(std::find(styles.begin(), styles.end(), "Bold"), styles.end());
}
