/*
 * Tests the image tasks, covering texture size choice and waste, guessing pattern and texture
 * sizes from an image, option checks, adding, previewing and extracting image records, and drawing
 * texture pages into views. Strip writes a 64x32 PNG of two frames into a temporary folder, and
 * several tests feed it to AddImageRecord or BuildPreviewTextures. The page view tests compare
 * RenderTexturePage and RenderTexturePageBand against WholeCanvasView. WholeCanvasView first draws
 * the whole page on a canvas of its own, so drawing in bands must give exactly the same pixels.
 * The last test saves a view band by band, loads it back, and checks how the size cap limits
 * views.
 */
#include "tasks/ImageTasks.hpp"
#include "tasks/PreviewRender.hpp"
#include "tasks/RecordPreview.hpp"
#include "imaging/TextureStream.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "imaging/VornexaConv.hpp"
#include "imaging/ImageDrawing.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

using namespace vx;

// Each row gives a pattern size, a pattern count and the texture BestTextureSize must pick. Ten
// 32x32 patterns get one 128x128 texture, while eight get 64x128.
TEST(ImageTasks, BestTextureSize) {
    const struct {
        TPoint2 pattern;
        std::int32_t count;
        TPoint2 texture;
    } cases[] = {
        {{32, 32}, 10, {128, 128}}, {{32, 32}, 64, {256, 256}}, {{32, 32}, 65, {256, 256}},
        {{24, 24}, 10, {64, 128}},  {{48, 48}, 1, {64, 64}},    {{300, 20}, 1, {512, 32}},
        {{32, 32}, 8, {64, 128}},   {{50, 50}, 2, {64, 128}},   {{100, 30}, 1, {128, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pattern.X) + "x" + std::to_string(c.pattern.Y) + ", " + std::to_string(c.count) + " patterns");
        EXPECT_EQ(BestTextureSize(c.pattern, c.count), c.texture);
    }
    // A 128x128 texture has 4x4 = 16 cells of 32x32 pixels. With 10 patterns, 6 cells of 1024
    // pixels stay unused, which gives the expected 6144.
    const TTextureWaste waste = TextureWaste({32, 32}, {128, 128}, 10);
    EXPECT_EQ(waste.Textures, 1);
    EXPECT_EQ(waste.Waste, 6144);
}

// Each expected texture equals the BestTextureSize row for the guessed pattern and count. For
// example, 256x32 splits into eight 32x32 patterns and gets 64x128, like the {32,32}, 8 row, while
// 100x30 stays one pattern in a 128x32 texture.
TEST(ImageTasks, GuessSizesAndKeys) {
    const struct {
        std::int32_t w, h;
        TPoint2 pattern, texture;
    } cases[] = {{256, 32, {32, 32}, {64, 128}}, {100, 50, {50, 50}, {64, 128}}, {100, 30, {100, 30}, {128, 32}},
                 {40, 40, {40, 40}, {64, 64}},    {30, 60, {30, 60}, {32, 64}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        TPoint2 pattern, texture;
        ASSERT_TRUE(GuessSizes(c.w, c.h, pattern, texture));
        EXPECT_EQ(pattern, c.pattern);
        EXPECT_EQ(texture, c.texture);
    }
    // The outputs start at 7x7, so the check on p shows that a failed guess on a 0x0 image leaves
    // the output untouched.
    TPoint2 p{7, 7}, t{7, 7};
    EXPECT_FALSE(GuessSizes(0, 0, p, t));
    EXPECT_EQ(p, (TPoint2{7, 7}));
    // The key drops the folder and only the last extension, lowercases the rest and appends
    // .image. A name without a dot keeps its whole name.
    EXPECT_EQ(ImageKeyForFile("/x/Hero.PNG"), "hero.image");
    EXPECT_EQ(ImageKeyForFile("Sprites.Final.tga"), "sprites.final.image");
    EXPECT_EQ(ImageKeyForFile("NoExt"), "noext.image");
}

TEST(ImageTasks, OptionChecks) {
    TImageOptions o;
    o.PatternSize = {32, 32};
    o.TextureSize = {32, 32};
    o.Pad = 4;
    EXPECT_EQ(CheckImageOptions(o, 64, 32), "");   // the pad does not count while padding is off
    o.PaddingOn = true;
    EXPECT_EQ(CheckImageOptions(o, 64, 32), OptionsIncorrectText);
    o.Pad = -4;                                       // never reaches the tiling
    EXPECT_EQ(CheckImageOptions(o, 64, 32), OptionsIncorrectText);
    o.PaddingOn = false;
    EXPECT_EQ(CheckImageOptions(o, 0, 0), OptionsIncorrectText); // no image loaded
    EXPECT_EQ(CheckImageOptions(o, 48, 32), OptionsIncorrectText); // not a multiple
    // Both sides must be powers of two, so 200 fails, and a zero side fails as well.
    EXPECT_FALSE(TextureSizeIsPowerOfTwo({200, 256}));
    EXPECT_FALSE(TextureSizeIsPowerOfTwo({0, 256}));
}

namespace {
// A 64x32 strip of two 32x32 frames: red, then half-transparent blue.
std::string Strip(const TempDir& dir) {
    // Pixels are 0xAARRGGBB, so the right half carries alpha 0x80, which later checks expect to
    // come back unchanged.
    TBitmapEx strip(64, 32);
    for (std::int32_t y = 0; y < 32; ++y)
        for (std::int32_t x = 0; x < 64; ++x) strip.Scanline(y)[x] = x < 32 ? 0xFFFF0000u : 0x800000FFu;
    const std::string path = dir / "Strip.png";
    // This uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions
    // returning void, and this helper returns the path.
    EXPECT_TRUE(SaveImageFile(path, strip));
    return path;
}
} // namespace

TEST(ImageTasks, AddPreviewExtract) {
    TempDir dir;
    TQrex archive;
    archive.SetFileName(dir / "a.qrex");
    ASSERT_TRUE(archive.Open());
    TImageOptions o;
    o.SourcePath = Strip(dir);
    o.Key = "hero.bmp";
    // Pattern and texture are both 32x32, so each frame fills one texture and the 64x32 strip
    // needs two.
    o.PatternSize = {32, 32};
    o.TextureSize = {32, 32};
    o.Pad = 4; // padding off: stored without it
    ASSERT_EQ(AddImageRecord(archive, o), "");

    TRecordPreview preview;
    // The record is stored as hero.bmp but looked up as HERO.BMP, and the preview still finds it.
    ASSERT_TRUE(preview.Load(archive, "HERO.BMP"));
    EXPECT_EQ(preview.InfoLines[7], "Texture size: 32x32");
    EXPECT_EQ(preview.InfoLines[8], "Texture count: 2");
    EXPECT_EQ(preview.InfoLines[9], "Pattern size: 32x32");
    EXPECT_EQ(preview.InfoLines[10], "Pattern count: 2");
    // Only the length is checked: the checksum after its label is 24 characters.
    EXPECT_EQ(preview.InfoLines[5].size(), std::string("Checksum: ").size() + 24);
    EXPECT_EQ(preview.PageView().PageCount(), 2);
    // PageLabel counts from 1 for display, so page 0 of 2 reads Texture 1 of 2.
    EXPECT_EQ(PageLabel(0, 2), "Texture 1 of 2.");

    TBitmapEx view;
    // A 34x34 view holds the 32x32 page plus one pixel on each side. Page 1 is the blue frame, so
    // pixel 5,5 shows blue over the checkerboard. The outer ring is the view frame and the next
    // ring is the page frame.
    RenderTexturePage(view, {34, 34}, preview.PageView(), 1, false);
    EXPECT_EQ(view.Pixel(0, 0) & 0xFFFFFF, 0u);                               // black view frame
    EXPECT_EQ(view.Pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);                       // white page frame
    EXPECT_NE(view.Pixel(5, 5) & 0xFF, 0u);                                   // blue over the squares

    // The lambda reads the stored bytes and is called at once. ImageOutputPath turns hero.bmp into
    // hero.png, which is the file loaded next.
    ASSERT_EQ(ExtractImageRecordTo([&] {
                  TBlock data;
                  EXPECT_TRUE(archive.ReadRecord("hero.bmp", data));
                  return data;
              }(), dir.Path() + "/", ImageOutputPath("hero.bmp")),
              "");
    TBitmapEx pages;
    ASSERT_TRUE(LoadImageFile(dir / "hero.png", pages));
    // The two 32x32 textures are stacked into one 32x64 image. Row 40 therefore lies in the blue
    // page, and its 0x80 alpha comes back unchanged.
    EXPECT_EQ(pages.Height(), 64);
    EXPECT_EQ(pages.Pixel(0, 40), 0x800000FFu);
    // A name with no extension gets .png appended, and the dot in the folder a.b is not taken for
    // an extension.
    EXPECT_EQ(ImageOutputPath("/a/hero"), "/a/hero.png");
    EXPECT_EQ(ImageOutputPath("/a.b/hero"), "/a.b/hero.png");

    o.Key = "small";
    // A record stored as R5G6B5 is added without error, but extraction refuses its format.
    o.Format = COLOR_R5G6B5;
    ASSERT_EQ(AddImageRecord(archive, o), "");
    TBlock data;
    ASSERT_TRUE(archive.ReadRecord("small", data));
    EXPECT_EQ(ExtractImageRecordTo(data, dir.Path() + "/", "small.png"), "The image has invalid graphics format.");
    // A missing source fails both paths, each with its own wording: reading for the archive and
    // loading for the preview.
    o.SourcePath = dir / "missing.png";
    EXPECT_EQ(AddImageRecord(archive, o), "Failed reading source image.");
    TBitmapEx target;
    EXPECT_EQ(BuildPreviewTextures(target, o), "Failed loading source image.");
}

// The strip goes through A4R4G4B4, which keeps 4 bits per channel. The half-transparent blue
// 0x800000FF comes back with alpha 8 read as 0x88 and blue F read as 0xFF. The 64x32 texture holds
// both frames side by side, so x 40 lies in the blue one.
TEST(ImageTasks, PreviewRoundTripsThroughTheFormat) {
    TempDir dir;
    TImageOptions o;
    o.SourcePath = Strip(dir);
    o.PatternSize = {32, 32};
    o.TextureSize = {64, 32};
    o.Format = COLOR_A4R4G4B4;
    TBitmapEx target;
    ASSERT_EQ(BuildPreviewTextures(target, o), "");
    EXPECT_EQ(target.Pixel(40, 3), 0x880000FFu);
}

// A texture or pattern height of 0 gives no pages, and the render still returns a view of the
// requested size.
TEST(ImageTasks, ForeignHeadersWithZeroHeightsShowNoPages) {
    TRecordPreview preview;
    preview.TextureSize = {64, 0};
    preview.PatternSize = {8, 8};
    EXPECT_EQ(preview.PageView().PageCount(), 0);
    preview.TextureSize = {64, 64};
    preview.PatternSize = {8, 0};
    EXPECT_EQ(preview.PageView().PageCount(), 0);
    TBitmapEx view;
    RenderTexturePage(view, {20, 20}, preview.PageView(), 0, true); // draws the empty view, no division by 0
    EXPECT_EQ(view.Width(), 20);
}

namespace {

// The page view as drawn before views were drawn in bands: the whole page
// on a canvas of its own size, then cut into the view. The oracle for the
// band renderer, which must give the same pixels.
TBitmapEx WholeCanvasView(TPoint2 viewSize, const TPageView& pages, std::int32_t page, bool grid) {
    TBitmapEx view(viewSize.X, viewSize.Y);
    view.Fill(0xFF303030u);
    const TPoint2 size = pages.PageSize;
    TBitmapEx canvas(size.X, size.Y);
    // These loops draw a checkerboard of 32x32 squares. They run to size/32 inclusive so partial
    // squares cover the right and bottom edges; for example, a width of 70 gives columns 0 to 2.
    for (std::int32_t r = 0; r <= size.Y / 32; ++r)
        for (std::int32_t c = 0; c <= size.X / 32; ++c)
            canvas.GradientRect({c * 32, r * 32, c * 32 + 32, r * 32 + 32}, Color4((r + c) % 2 ? 0xFF505050u : 0xFF404040u));
    // This draws the requested page out of the stacked page bitmap, where each page is SliceHeight
    // rows tall.
    DrawPattern(canvas, *pages.Pages, {size.X, pages.SliceHeight}, 0, 0, page);
    // Each cell frame reaches one pixel past its cell, so neighbouring frames share edges. The
    // inclusive loops also frame the cells cut at the page edge.
    if (grid)
        for (std::int32_t r = 0; r <= size.Y / pages.CellSize.Y; ++r)
            for (std::int32_t c = 0; c <= size.X / pages.CellSize.X; ++c)
                canvas.DrawFrame({c * pages.CellSize.X, r * pages.CellSize.Y, (c + 1) * pages.CellSize.X + 1,
                                  (r + 1) * pages.CellSize.Y + 1},
                                 0xE0E0E0u);
    canvas.DrawFrame({0, 0, size.X, size.Y}, 0xFFFFFFu);
    // The page is copied one pixel in from the view edge and clipped to the view, which leaves the
    // outer ring for the black frame drawn next.
    for (std::int32_t y = 0; y < size.Y && y + 1 < viewSize.Y; ++y)
        for (std::int32_t x = 0; x < size.X && x + 1 < viewSize.X; ++x) view.Scanline(y + 1)[x + 1] = canvas.Pixel(x, y);
    view.DrawFrame({0, 0, viewSize.X, viewSize.Y}, 0);
    ForceOpaque(view);
    return view;
}

} // namespace

// Views smaller and larger than the page, with and without the grid, drawn
// whole and in bands of several heights: always the whole canvas's pixels.
TEST(ImageTasks, PageViewsDrawOnlyWhatTheyShowWithTheSamePixels) {
    // Two 70x45 pages are stacked here. Every pixel gets its own alpha (x*3+y) and colour, so any
    // offset or blending difference shows up in some pixel.
    TBitmapEx pages(70, 2 * 45);
    for (std::int32_t y = 0; y < pages.Height(); ++y)
        for (std::int32_t x = 0; x < pages.Width(); ++x)
            pages.Scanline(y)[x] = (static_cast<std::uint32_t>(x * 3 + y) << 24) | static_cast<std::uint32_t>(x * 7919 + y * 31);
    TPageView view;
    view.Pages = &pages;
    view.PageSize = {70, 45};
    view.SliceHeight = 45;
    view.CellSize = {9, 7};
    // The whole-page case is 72x47, the page plus a one-pixel frame on each side. The other cases
    // enlarge the view, cut it, or shrink it to one row or three columns.
    const struct {
        const char* name;
        TPoint2 size;
        bool grid;
    } cases[] = {{"whole page", {72, 47}, true}, {"larger", {100, 80}, false}, {"cut", {40, 30}, true},
                 {"one row", {72, 1}, true},     {"narrow", {3, 47}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TBitmapEx expected = WholeCanvasView(c.size, view, 1, c.grid);
        TBitmapEx whole;
        RenderTexturePage(whole, c.size, view, 1, c.grid);
        ASSERT_EQ(whole.Height(), c.size.Y);
        EXPECT_TRUE(std::equal(whole.Pixels(), whole.Pixels() + c.size.X * c.size.Y, expected.Pixels()));
        // View heights are not multiples of 7 or 32, so the last band can reach past the view, and
        // only the rows inside the view are compared.
        for (const std::int32_t bandHeight : {1, 7, 32}) {
            TBitmapEx band(c.size.X, bandHeight);
            bool same = true;
            for (std::int32_t top = 0; top < c.size.Y; top += bandHeight) {
                RenderTexturePageBand(band, c.size, top, view, 1, c.grid);
                for (std::int32_t y = 0; y < bandHeight && top + y < c.size.Y; ++y)
                    same = same && std::equal(band.Scanline(y), band.Scanline(y) + c.size.X, expected.Scanline(top + y));
            }
            EXPECT_TRUE(same) << "bands of " << bandHeight;
        }
    }
}

// A view is written band by band with the pixels of the whole view; past
// the bitmap cap only the page's own view (page and frame) is allowed.
TEST(ImageTasks, PageViewsAreWrittenInBands) {
    TempDir dir;
    TBitmapEx pages(300, 200);
    pages.Fill(0x8000FF00u);
    TPageView view;
    view.Pages = &pages;
    view.PageSize = {300, 200};
    view.SliceHeight = 200;
    view.CellSize = {16, 16};
    TBitmapEx expected, back;
    // The reference is the whole view drawn at once, and the file written in bands must load back
    // with the same pixels.
    RenderTexturePage(expected, {302, 202}, view, 0, true);
    ASSERT_TRUE(SaveTexturePageView(dir / "view.png", {302, 202}, view, 0, true));
    ASSERT_TRUE(LoadImageFile(dir / "view.png", back));
    ASSERT_EQ(back.Height(), 202);
    EXPECT_TRUE(std::equal(back.Pixels(), back.Pixels() + 302 * 202, expected.Pixels()));

    // With an 8192x8192 page, the view of page plus frame (8194x8194) is allowed even though
    // TBitmapEx refuses a bitmap that size. One column more, or a zero width, is refused.
    view.PageSize = {8192, 8192};
    EXPECT_FALSE(TBitmapEx::SizeAllowed(8194, 8194));
    EXPECT_TRUE(ViewSizeAllowed({8194, 8194}, view));
    EXPECT_TRUE(ViewSizeAllowed({8192, 8192}, view));
    EXPECT_FALSE(ViewSizeAllowed({8195, 8194}, view));
    EXPECT_FALSE(ViewSizeAllowed({0, 10}, view));
    // A view far larger than the page plus frame is not saved.
    EXPECT_FALSE(SaveTexturePageView(dir / "huge.png", {100000, 100000}, view, 0, false));
}
