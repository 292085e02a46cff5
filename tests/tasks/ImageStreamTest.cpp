// Images streamed into records and out of them: a texture set is tiled,
// converted and compressed a row at a time, and stores exactly the bytes
// of the whole set built in memory; a view of a record decodes only the
// rows it shows, and shows exactly what the whole set read back shows.
#include "tasks/ImageTasks.hpp"
#include "tasks/Extras.hpp"
#include "tasks/PreviewRender.hpp"
#include "tasks/RecordPages.hpp"
#include "tasks/RecordPreview.hpp"
#include "archive/VornexaDb.hpp"
#include "imaging/ImageFx.hpp"
#include "imaging/TextureStream.hpp"
#include "imaging/VornexaConv.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "io/StreamEx.hpp"
#include "io/Streams.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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

namespace {

// An archive of one image record, its set made of `source` with the options.
struct TPictureArchive {
    TempDir Dir;
    TQrex Archive;
    std::string Key = "picture.image";

    TPictureArchive(const TBitmapEx& source, TImageOptions o, const char* password = nullptr) {
        Fresh(Archive, Dir / "a.qrex");
        if (password) Archive.SetKey(password, static_cast<int>(std::strlen(password)));
        o.Key = Key;
        EXPECT_EQ(AddBitmapRecord(Archive, source, o), "");
    }
    // A record stored as given: a payload this system would never write.
    void PutPayload(const std::vector<std::uint8_t>& payload) {
        ASSERT_TRUE(Archive.WriteRecord(Key, payload.data(), static_cast<std::int32_t>(payload.size()), rtImage));
    }
};

bool SamePixels(const TBitmapEx& a, const TBitmapEx& b, std::int32_t rows) {
    return a.Width() == b.Width() && std::equal(a.Pixels(), a.Pixels() + std::size_t(a.Width()) * std::size_t(rows), b.Pixels());
}

// The view drawn from the record band by band, each band's rows decoded as
// it is drawn; an empty bitmap when a band fails.
TBitmapEx ViewFromRecord(TQrex& archive, const std::string& key, TPoint2 size, std::int32_t page, bool grid,
                         std::int32_t bandHeight, std::string* error = nullptr) {
    TRecordPages pages;
    TBitmapEx view(size.X, size.Y), band(size.X, bandHeight);
    if (!pages.Open(archive, key)) {
        if (error) *error = pages.ErrorText();
        return {};
    }
    for (std::int32_t top = 0; top < size.Y; top += bandHeight) {
        if (!RenderTexturePageBand(band, size, top, pages.View(), page, grid)) {
            if (error) *error = pages.ErrorText();
            return {};
        }
        for (std::int32_t y = 0; y < bandHeight && top + y < size.Y; ++y)
            std::copy_n(band.Scanline(y), size.X, view.Scanline(top + y));
    }
    return view;
}

} // namespace

// The view drawn from the rows it decodes is the view of the whole set
// read back: views smaller and larger than the page, bands that end part
// way, pages after the first, texture heights that cut a cell row, every
// stored format, and encrypted records.
TEST(ImageStream, PartialDecodesDrawThePixelsOfTheWholeSet) {
    const TBitmapEx source = Busy(200, 60);
    struct TCase {
        const char* name;
        TPoint2 pattern, texture;
        std::int32_t pad;
        TPoint2 view;
        std::int32_t page;
        const char* password;
    };
    const TCase cases[] = {
        {"page smaller than the view", {40, 30}, {128, 64}, 2, {150, 90}, 0, nullptr},
        {"view smaller than the page", {40, 30}, {128, 64}, 0, {50, 41}, 0, nullptr},
        {"a later page", {20, 20}, {64, 64}, 0, {66, 66}, 2, nullptr},
        {"rows past the last cell row", {20, 30}, {100, 70}, 0, {102, 72}, 1, nullptr},
        {"page past the last, shown as the last", {40, 30}, {128, 64}, 0, {130, 66}, 9, nullptr},
        {"encrypted", {20, 20}, {64, 64}, 1, {60, 70}, 1, "secret"},
    };
    for (const TCase& c : cases) {
        for (std::uint8_t format = 0; format < ColorFormatCount; ++format) {
            SCOPED_TRACE(std::string(c.name) + ", format " + FormatName(format));
            TImageOptions o;
            o.Format = format;
            o.PatternSize = c.pattern;
            o.TextureSize = c.texture;
            o.PaddingOn = c.pad > 0;
            o.Pad = c.pad;
            TPictureArchive a(source, o, c.password);
            TRecordPreview whole;
            ASSERT_TRUE(whole.Load(a.Archive, a.Key));
            for (const bool grid : {false, true}) {
                TBitmapEx expected;
                ASSERT_TRUE(RenderTexturePage(expected, c.view, whole.PageView(), c.page, grid));
                for (const std::int32_t bandHeight : {7, 256}) {
                    const TBitmapEx view = ViewFromRecord(a.Archive, a.Key, c.view, c.page, grid, bandHeight);
                    ASSERT_EQ(view.Height(), c.view.Y);
                    EXPECT_TRUE(SamePixels(view, expected, c.view.Y)) << "bands of " << bandHeight << (grid ? ", grid" : "");
                }
            }
        }
    }
}

// The file written from a record is the view of the whole set; the page
// count and label come from the header alone.
TEST(ImageStream, ViewsOfRecordsAreSavedWhole) {
    TImageOptions o;
    o.PatternSize = {20, 20};
    o.TextureSize = {64, 64};
    TPictureArchive a(Busy(200, 60), o);
    TRecordPreview whole;
    ASSERT_TRUE(whole.Load(a.Archive, a.Key));
    TRecordPages pages;
    ASSERT_TRUE(pages.Open(a.Archive, a.Key));
    EXPECT_EQ(pages.View().PageCount(), whole.PageView().PageCount());
    EXPECT_EQ(pages.View().PageCount(), 4);
    ASSERT_TRUE(SaveTexturePageView(a.Dir / "view.png", {66, 66}, pages.View(), 1, true));
    TBitmapEx expected, back;
    ASSERT_TRUE(RenderTexturePage(expected, {66, 66}, whole.PageView(), 1, true));
    ASSERT_TRUE(LoadImageFile(a.Dir / "view.png", back));
    EXPECT_TRUE(SamePixels(back, expected, 66));
}

// Records that the whole read refuses are refused when they are opened;
// damage met by a band fails that band, and the view file is not written.
TEST(ImageStream, DamagedRecordsGiveErrorsNotViews) {
    TImageOptions o;
    o.PatternSize = {40, 30};
    o.TextureSize = {128, 64};
    const TBitmapEx source = Busy(200, 60);

    TTextureSetHeader h;
    h.Format = COLOR_A8R8G8B8;
    h.PatternWidth = h.PatternHeight = h.VisibleWidth = h.VisibleHeight = 8;
    h.PatternCount = 1;
    h.TextureWidth = h.TextureHeight = 16;
    h.TextureCount = 2;
    std::vector<std::uint8_t> set(TextureSetHeaderSize + 2 * 16 * 16 * 4, 0x80);
    EncodeTextureSetHeader(h, set.data());
    const struct {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        const char* error;
    } payloads[] = {
        {"one byte short of the last row", [](auto& p) { p.pop_back(); }, "not an image payload (a texture set)."},
        {"no such format", [](auto& p) { p[0] = 11; }, "not an image payload (a texture set)."},
        {"pattern height 0", [](auto& p) { PutInt(p.data() + 5, 0); }, "not an image payload (a texture set)."},
        {"past the bitmap cap", [](auto& p) { PutInt(p.data() + 21, 1 << 20); PutInt(p.data() + 25, 1 << 20); },
         "not an image payload (a texture set)."},
        {"header cut", [](auto& p) { p.resize(20); }, "not an image payload (a texture set)."},
    };
    for (const auto& c : payloads) {
        SCOPED_TRACE(c.name);
        TPictureArchive a(source, o);
        std::vector<std::uint8_t> payload = set;
        c.change(payload);
        a.PutPayload(payload);
        TRecordPages pages;
        EXPECT_FALSE(pages.Open(a.Archive, a.Key));
        EXPECT_EQ(pages.ErrorText(), c.error);
        TRecordPreview whole;
        EXPECT_FALSE(whole.Load(a.Archive, a.Key)); // the whole read refuses them too
    }

    {
        SCOPED_TRACE("wrong password");
        TPictureArchive a(source, o, "right");
        a.Archive.SetKey("wrong", 5);
        std::string error;
        EXPECT_TRUE(ViewFromRecord(a.Archive, a.Key, {130, 66}, 0, false, 256, &error).Empty());
        EXPECT_EQ(error, "record picture.image: wrong password or damaged record");
    }
    {
        SCOPED_TRACE("damaged data");
        TPictureArchive a(source, o);
        const TRecordInfo info = *a.Archive.RecordInfo(a.Archive.FindRecord(a.Key));
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(ReadWholeFile(a.Dir / "a.qrex", file));
        // Stored blocks of noise would survive a changed byte; the zlib
        // header does not, and with it every row is out of reach.
        file[static_cast<std::size_t>(info.Offset + RecordHeaderSize)] ^= 0xFF;
        {
            auto out = TFileStream::Open(a.Dir / "a.qrex", TFileAccess::ReadWrite, TFileShare::Exclusive);
            ASSERT_TRUE(out);
            out->WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
        }
        TRecordPages pages;
        EXPECT_FALSE(pages.Open(a.Archive, a.Key));
        EXPECT_EQ(pages.ErrorText(), "record picture.image: its data does not decompress to its size");
    }
    {
        SCOPED_TRACE("a band that fails leaves no file");
        TPictureArchive a(source, o);
        TRecordPages pages;
        ASSERT_TRUE(pages.Open(a.Archive, a.Key));
        TBitmapEx band(130, 10);
        ASSERT_TRUE(RenderTexturePageBand(band, {130, 66}, 20, pages.View(), 0, false));
        // Rows above the last ones drawn cannot be had again.
        EXPECT_FALSE(SaveTexturePageView(a.Dir / "view.png", {130, 66}, pages.View(), 0, false));
        EXPECT_FALSE(FileExists(a.Dir / "view.png"));
    }
}
