#include "tasks/ImageTasks.hpp"
#include "tasks/PreviewRender.hpp"
#include "tasks/RecordPreview.hpp"
#include "imaging/TextureStream.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "imaging/VornexaConv.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

using namespace vx;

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
    const TTextureWaste waste = TextureWaste({32, 32}, {128, 128}, 10);
    EXPECT_EQ(waste.Textures, 1);
    EXPECT_EQ(waste.Waste, 6144);
}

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
    TPoint2 p{7, 7}, t{7, 7};
    EXPECT_FALSE(GuessSizes(0, 0, p, t));
    EXPECT_EQ(p, (TPoint2{7, 7}));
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
    EXPECT_FALSE(TextureSizeIsPowerOfTwo({200, 256}));
    EXPECT_FALSE(TextureSizeIsPowerOfTwo({0, 256}));
}

namespace {
// A 64x32 strip of two 32x32 frames: red, then half-transparent blue.
std::string Strip(const TempDir& dir) {
    TBitmapEx strip(64, 32);
    for (std::int32_t y = 0; y < 32; ++y)
        for (std::int32_t x = 0; x < 64; ++x) strip.Scanline(y)[x] = x < 32 ? 0xFFFF0000u : 0x800000FFu;
    const std::string path = dir / "Strip.png";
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
    o.PatternSize = {32, 32};
    o.TextureSize = {32, 32};
    o.Pad = 4; // padding off: stored without it
    ASSERT_EQ(AddImageRecord(archive, o), "");

    TRecordPreview preview;
    ASSERT_TRUE(preview.Load(archive, "HERO.BMP"));
    EXPECT_EQ(preview.InfoLines[7], "Texture size: 32x32");
    EXPECT_EQ(preview.InfoLines[8], "Texture count: 2");
    EXPECT_EQ(preview.InfoLines[9], "Pattern size: 32x32");
    EXPECT_EQ(preview.InfoLines[10], "Pattern count: 2");
    EXPECT_EQ(preview.InfoLines[5].size(), std::string("Checksum: ").size() + 24);
    EXPECT_EQ(preview.PageView().PageCount(), 2);
    EXPECT_EQ(PageLabel(0, 2), "Texture 1 of 2.");

    TBitmapEx view;
    RenderTexturePage(view, {34, 34}, preview.PageView(), 1, false);
    EXPECT_EQ(view.Pixel(0, 0) & 0xFFFFFF, 0u);                               // black view frame
    EXPECT_EQ(view.Pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);                       // white page frame
    EXPECT_NE(view.Pixel(5, 5) & 0xFF, 0u);                                   // blue over the squares

    ASSERT_EQ(ExtractImageRecordTo([&] {
                  TBlock data;
                  EXPECT_TRUE(archive.ReadRecord("hero.bmp", data));
                  return data;
              }(), dir.Path() + "/", ImageOutputPath("hero.bmp")),
              "");
    TBitmapEx pages;
    ASSERT_TRUE(LoadImageFile(dir / "hero.png", pages));
    EXPECT_EQ(pages.Height(), 64);
    EXPECT_EQ(pages.Pixel(0, 40), 0x800000FFu);
    EXPECT_EQ(ImageOutputPath("/a/hero"), "/a/hero.png");
    EXPECT_EQ(ImageOutputPath("/a.b/hero"), "/a.b/hero.png");

    o.Key = "small";
    o.Format = COLOR_R5G6B5;
    ASSERT_EQ(AddImageRecord(archive, o), "");
    TBlock data;
    ASSERT_TRUE(archive.ReadRecord("small", data));
    EXPECT_EQ(ExtractImageRecordTo(data, dir.Path() + "/", "small.png"), "The image has invalid graphics format.");
    o.SourcePath = dir / "missing.png";
    EXPECT_EQ(AddImageRecord(archive, o), "Failed reading source image.");
    TBitmapEx target;
    EXPECT_EQ(BuildPreviewTextures(target, o), "Failed loading source image.");
}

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
