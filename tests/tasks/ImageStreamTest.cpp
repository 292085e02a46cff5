// Images streamed into records: a texture set is tiled, converted and
// compressed a row at a time, and stores exactly the bytes of the whole
// set built in memory.
#include "tasks/ImageTasks.hpp"
#include "tasks/Extras.hpp"
#include "archive/VornexaDb.hpp"
#include "imaging/ImageFx.hpp"
#include "imaging/TextureStream.hpp"
#include "imaging/VornexaConv.hpp"
#include "io/Streams.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace vx;

namespace {

// Every pixel different, alphas of every kind, and runs of the mask colour.
TBitmapEx Busy(std::int32_t width, std::int32_t height) {
    TBitmapEx bitmap(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            bitmap.Scanline(y)[x] = (x + y) % 7 == 0 ? 0xFF102030u
                                                     : (static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u) | (x % 3 == 0 ? 0xFF000000u : 0u);
    return bitmap;
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes));
    return bytes;
}

TQrex& Fresh(TQrex& archive, const std::string& path) {
    archive.SetFileName(path);
    EXPECT_TRUE(archive.CreateEmpty());
    EXPECT_TRUE(archive.Open());
    archive.SetFixedRecordDate(46000.5);
    return archive;
}

// The archive as the whole set built in memory and written in one block leaves it.
void WriteWholeSet(TQrex& archive, const TBitmapEx& source, const TImageOptions& o) {
    TBitmapEx textures;
    ASSERT_TRUE(TileImage(textures, source, o.TextureSize, o.PatternSize, o.CellSize(), o.Masked, o.KeyColor, o.Tolerance));
    TTextureSetHeader h;
    h.Format = o.Format;
    h.PatternWidth = o.CellSize().X;
    h.PatternHeight = o.CellSize().Y;
    h.VisibleWidth = o.PatternSize.X;
    h.VisibleHeight = o.PatternSize.Y;
    h.PatternCount = (source.Width() / o.PatternSize.X) * (source.Height() / o.PatternSize.Y);
    h.TextureWidth = o.TextureSize.X;
    h.TextureHeight = o.TextureSize.Y;
    h.TextureCount = textures.Height() / o.TextureSize.Y;
    TMemoryStream set;
    ASSERT_TRUE(WriteTextureSet(set, textures, h));
    ASSERT_TRUE(archive.WriteRecord(o.Key, set.Memory(), static_cast<std::int32_t>(set.Size()), rtImage));
}

} // namespace

TEST(ImageStream, AddedImagesStoreTheBytesOfTheWholeSet) {
    TempDir dir;
    struct TCase {
        const char* name;
        TPoint2 source, pattern, texture;
        std::int32_t pad;
        bool masked;
    };
    const TCase cases[] = {
        {"one page", {64, 64}, {64, 64}, {64, 64}, 0, false},
        {"strip over pages, last one part full", {160, 32}, {32, 32}, {64, 64}, 0, false},
        {"padded cells and strips past them", {96, 64}, {32, 32}, {80, 72}, 4, false},
        {"cells that do not divide the texture", {120, 48}, {24, 24}, {64, 64}, 0, false},
        {"masked", {96, 32}, {32, 32}, {128, 64}, 2, true},
        {"texture wider than tall", {64, 16}, {16, 16}, {128, 16}, 0, false},
    };
    for (const TCase& c : cases) {
        // Stored pixels of one, two and four bytes, with and without alpha.
        for (const std::uint8_t format : {COLOR_R3G3B2, COLOR_R5G6B5, COLOR_X8R8G8B8, COLOR_A8R8G8B8, COLOR_A8}) {
            SCOPED_TRACE(std::string(c.name) + ", format " + FormatName(format));
            const TBitmapEx source = Busy(c.source.X, c.source.Y);
            TImageOptions o;
            o.Key = "picture.image";
            o.Format = format;
            o.PatternSize = c.pattern;
            o.TextureSize = c.texture;
            o.PaddingOn = c.pad > 0;
            o.Pad = c.pad;
            o.Masked = c.masked;
            o.KeyColor = 0xFF302010u; // colour-value order of the pixels 0xFF102030
            o.Tolerance = 5;
            TQrex whole, streamed;
            WriteWholeSet(Fresh(whole, dir / "whole.qrex"), source, o);
            ASSERT_EQ(AddBitmapRecord(Fresh(streamed, dir / "streamed.qrex"), source, o), "");
            EXPECT_EQ(FileBytes(dir / "streamed.qrex"), FileBytes(dir / "whole.qrex"));
        }
    }
}

// With a password the vector differs from record to record: the record
// reads back as the whole set's bytes.
TEST(ImageStream, EncryptedImagesReadBackAsTheWholeSet) {
    TempDir dir;
    const TBitmapEx source = Busy(96, 32);
    TImageOptions o;
    o.Key = "picture.image";
    o.Format = COLOR_A4R4G4B4;
    o.PatternSize = {32, 32};
    o.TextureSize = {64, 64};
    TQrex whole, streamed;
    WriteWholeSet(Fresh(whole, dir / "whole.qrex"), source, o);
    Fresh(streamed, dir / "streamed.qrex").SetKey("secret", 6);
    ASSERT_EQ(AddBitmapRecord(streamed, source, o), "");
    TBlock expected, back;
    ASSERT_TRUE(whole.ReadRecord(o.Key, expected));
    ASSERT_TRUE(streamed.ReadRecord(o.Key, back));
    ASSERT_EQ(back.Size, expected.Size);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), expected.begin()));
    ASSERT_GE(streamed.FindRecord(o.Key), 0);
    EXPECT_TRUE(streamed.RecordSecure(streamed.FindRecord(o.Key)));
}

// A set larger than a bitmap may hold is refused, as it was when the set
// was built whole, and leaves the archive as it was.
TEST(ImageStream, SetsPastTheBitmapCapAreRefused) {
    TempDir dir;
    const TBitmapEx source = Busy(64, 16);
    TImageOptions o;
    o.Key = "wide.image";
    o.PatternSize = {16, 16};
    o.TextureSize = {MaxBitmapSide, 128}; // one texture of 2^27 pixels
    TQrex archive;
    Fresh(archive, dir / "a.qrex");
    const std::vector<std::uint8_t> before = FileBytes(dir / "a.qrex");
    EXPECT_EQ(AddBitmapRecord(archive, source, o), ImageWriteFailedText);
    EXPECT_EQ(FileBytes(dir / "a.qrex"), before);
}
