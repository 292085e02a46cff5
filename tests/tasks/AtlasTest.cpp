/*
 * Tests the rectangle packer, the sprite atlas built from PNG folders, its JSON map, its archive
 * records and the project file. Each atlas test saves random sprites into a TempDir, collects them
 * with CollectAtlasSources, packs them with BuildAtlas and then checks the pages, the frames or
 * the written files against the source pixels. The packer property test runs one body over a table
 * of settings rows and several random seeds. Error tests check that failures name the file at
 * fault and leave no pages.
 */
#include "tasks/Atlas.hpp"
#include "tasks/AtlasPacker.hpp"
#include "tasks/AtlasProject.hpp"
#include "tasks/Extras.hpp"
#include "imaging/TextureStream.hpp"
#include "imaging/VornexaConv.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "imaging/VornexaPNG.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

using namespace vx;

namespace {

// One row of packer settings; Name also labels the generated test.
struct TPackCase {
    const char* Name;
    TPackHeuristic Heuristic;
    bool Rotate, Pot, Square;
    std::int32_t Spacing, MaxSize;
};

// The row's name stands for it in test listings.
void PrintTo(const TPackCase& c, std::ostream* os) { *os << c.Name; }

class AtlasPackProperty : public testing::TestWithParam<TPackCase> {};

// Random sizes from tiny slivers to a quarter of the page: every rectangle
// lands inside its page, keeps the spacing to every other one, and the pages
// keep to the size rules.
TEST_P(AtlasPackProperty, RectanglesStayInsideAndApart) {
    const TPackCase& c = GetParam();
    TPackSettings s;
    s.Heuristic = c.Heuristic;
    s.AllowRotation = c.Rotate;
    s.PowerOfTwo = c.Pot;
    s.Square = c.Square;
    s.Spacing = c.Spacing;
    s.MaxWidth = s.MaxHeight = c.MaxSize;
    // Six seeds per settings row, each with its own random set of sizes.
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Between 20 and 169 rectangles per seed.
        std::vector<TPoint2> sizes(20 + random() % 150);
        for (TPoint2& size : sizes) {
            const auto side = [&] {
                // One side in four is drawn up to a quarter of the page, the rest up to 40 pixels;
                // with MaxSize 96 the large range is 1 to 24.
                const auto range = random() % 4 == 0 ? static_cast<std::uint32_t>(c.MaxSize / 4) : 40u;
                return static_cast<std::int32_t>(1 + random() % range);
            };
            size = {side(), side()};
        }
        TPackResult r;
        std::size_t tooLarge = 0;
        // Every side is at most a quarter of MaxSize, so nothing is too large and packing must
        // succeed.
        ASSERT_TRUE(PackRectangles(sizes, s, r, tooLarge));
        ASSERT_EQ(r.Places.size(), sizes.size());
        for (const TPoint2& page : r.Pages) {
            EXPECT_LE(page.X, c.MaxSize);
            EXPECT_LE(page.Y, c.MaxSize);
            // Each page rule is checked only when its setting is on.
            EXPECT_TRUE(!c.Pot || (IsPowerOfTwo(page.X) && IsPowerOfTwo(page.Y)));
            EXPECT_TRUE(!c.Square || page.X == page.Y);
        }
        const auto extent = [&](std::size_t i) {
            const TPackPlace& p = r.Places[i];
            // A rotated rectangle covers its size with width and height swapped.
            const TPoint2 sz = p.Rotated ? TPoint2{sizes[i].Y, sizes[i].X} : sizes[i];
            return TRect2{p.X, p.Y, p.X + sz.X, p.Y + sz.Y};
        };
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const TPackPlace& p = r.Places[i];
            ASSERT_GE(p.Page, 0);
            ASSERT_LT(static_cast<std::size_t>(p.Page), r.Pages.size());
            EXPECT_TRUE(c.Rotate || !p.Rotated);
            const TRect2 a = extent(i);
            const TPoint2 page = r.Pages[static_cast<std::size_t>(p.Page)];
            EXPECT_TRUE(a.Left >= 0 && a.Top >= 0 && a.Right <= page.X && a.Bottom <= page.Y) << "rectangle " << i;
            // Each pair is checked once, and only when both lie on the same page.
            for (std::size_t j = i + 1; j < sizes.size(); ++j) {
                if (r.Places[j].Page != p.Page) continue;
                const TRect2 b = extent(j);
                // Two rectangles are apart when, on at least one axis, the gap between them is at
                // least Spacing; with Spacing 0, touching edges count as apart.
                const bool apart = a.Right + c.Spacing <= b.Left || b.Right + c.Spacing <= a.Left ||
                                   a.Bottom + c.Spacing <= b.Top || b.Bottom + c.Spacing <= a.Top;
                EXPECT_TRUE(apart) << "rectangles " << i << " and " << j;
            }
        }
    }
}

// The rows mix heuristics, rotation, power-of-two and square pages, spacing 0 to 3 and maximum
// sizes down to 96, where many pages are needed.
INSTANTIATE_TEST_SUITE_P(
    Settings, AtlasPackProperty,
    testing::Values(TPackCase{"ShortSide", TPackHeuristic::BestShortSideFit, false, false, false, 0, 512},
                    TPackCase{"ShortSideRotatePadded", TPackHeuristic::BestShortSideFit, true, false, false, 3, 512},
                    TPackCase{"AreaPot", TPackHeuristic::BestAreaFit, false, true, false, 1, 512},
                    TPackCase{"BottomLeftSquare", TPackHeuristic::BottomLeft, true, false, true, 2, 400},
                    TPackCase{"SkylineRotate", TPackHeuristic::Skyline, true, false, false, 0, 512},
                    TPackCase{"SkylinePotSquarePadded", TPackHeuristic::Skyline, false, true, true, 2, 256},
                    TPackCase{"ManySmallPages", TPackHeuristic::BestShortSideFit, true, false, false, 1, 96}),
    [](const testing::TestParamInfo<TPackCase>& row) { return std::string(row.param.Name); });

TEST(AtlasPack, RefusesWhatFitsNoPage) {
    TPackSettings s;
    s.MaxWidth = s.MaxHeight = 64;
    TPackResult r;
    // Starts at 99 so the test shows that the call overwrites it.
    std::size_t tooLarge = 99;
    // Only the 65-pixel width breaks the 64 limit, so the index reported is 1.
    EXPECT_FALSE(PackRectangles({{10, 10}, {65, 8}, {3, 3}}, s, r, tooLarge));
    EXPECT_EQ(tooLarge, 1u);
    // A failed pack leaves no pages behind.
    EXPECT_TRUE(r.Pages.empty());
    // Turned, a long thin one fits a page that is wide enough only the other way.
    s.MaxWidth = 100;
    s.MaxHeight = 20;
    // Unturned, the 60-pixel height exceeds the 20-pixel page; turned, 60x10 fits in 100x20.
    EXPECT_FALSE(PackRectangles({{10, 60}}, s, r, tooLarge));
    s.AllowRotation = true;
    ASSERT_TRUE(PackRectangles({{10, 60}}, s, r, tooLarge));
    EXPECT_TRUE(r.Places[0].Rotated);
    // Power-of-two pages of a 100-pixel maximum are at most 64 wide.
    s = {};
    s.MaxWidth = s.MaxHeight = 100;
    s.PowerOfTwo = true;
    // The largest power of two not above 100 is 64, so a 70-wide rectangle fits no page.
    EXPECT_FALSE(PackRectangles({{70, 10}}, s, r, tooLarge));
}

// A sprite whose every pixel is different, with a transparent border of
// the given widths (left, top, right, bottom) when asked.
TBitmapEx Sprite(std::int32_t w, std::int32_t h, std::uint32_t seed, TRect2 border = {}) {
    TBitmapEx b(w, h);
    std::mt19937 random(seed);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            // Border widths are counted inward from each edge; the default border of zeros makes
            // every pixel inside.
            const bool inside = x >= border.Left && y >= border.Top && x < w - border.Right && y < h - border.Bottom;
            // Setting bit 24 makes every inside pixel's alpha nonzero, so trimming never removes
            // it; border pixels are all zero and fully transparent.
            b.Scanline(y)[x] = inside ? (static_cast<std::uint32_t>(random()) | 0x01000000u) : 0u;
        }
    return b;
}

// Saves each added image as a PNG under its own TempDir, creating subfolders as the name needs;
// Images and Names stay parallel by index.
struct TSpriteFolder {
    TempDir Dir;
    std::vector<TBitmapEx> Images;
    std::vector<std::string> Names;
    void Add(const std::string& name, TBitmapEx image) {
        const std::string path = Dir / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(SavePng(path, image, 1));
        Names.push_back(name);
        Images.push_back(std::move(image));
    }
};

const TAtlasFrame* FrameNamed(const TAtlas& atlas, const std::string& name) {
    for (const TAtlasFrame& f : atlas.Frames)
        if (f.Name == name) return &f;
    // A missing name yields nullptr, which the callers assert against.
    return nullptr;
}

// The pixel of the kept part at (x, y) as it lies on the page.
std::uint32_t PagePixel(const TBitmapEx& page, const TAtlasFrame& f, std::int32_t x, std::int32_t y) {
    if (!f.Rotated) return page.Pixel(f.Position.X + x, f.Position.Y + y);
    // A rotated part is stored turned: kept pixel (x, y) lies in page column KeptHeight-1-y and
    // row x, so with KeptHeight 5 the kept pixel (0, 0) sits at (Position.X+4, Position.Y).
    return page.Pixel(f.Position.X + f.KeptHeight() - 1 - y, f.Position.Y + x);
}

} // namespace

// Every sprite comes back from the written PNG at its map position, with
// the trimmed border and the turn undone.
TEST(Atlas, PixelsComeBackAtTheirMapPositions) {
    TSpriteFolder sprites;
    std::mt19937 random(7);
    // Two sprites in three go into the units subfolder, the others into the root.
    for (int i = 0; i < 40; ++i) {
        const auto side = [&] { return static_cast<std::int32_t>(4 + random() % 60); };
        const TRect2 border{static_cast<std::int32_t>(random() % 3), static_cast<std::int32_t>(random() % 3),
                            static_cast<std::int32_t>(random() % 3), static_cast<std::int32_t>(random() % 3)};
        // Each side is 10 to 69 pixels, with a transparent border of 0 to 2 pixels on each edge.
        sprites.Add((i % 3 ? "units/" : "") + std::string("s") + std::to_string(i) + ".png",
                    Sprite(side() + 6, side() + 6, static_cast<std::uint32_t>(i + 1), border));
    }
    std::vector<TAtlasSource> sources;
    ASSERT_EQ(CollectAtlasSources({sprites.Dir.Path()}, sources), "");
    ASSERT_EQ(sources.size(), 40u);
    // Sources are named relative to the folder and appear in byte order: root files sort before
    // "units/", and "units/s8.png" sorts after "units/s39.png" because '8' follows '3'.
    EXPECT_EQ(sources[0].Name, "s0.png");
    EXPECT_EQ(sources.back().Name, "units/s8.png");

    TAtlasSettings s;
    s.Trim = s.Rotate = true;
    s.Padding = 2;
    s.Extrude = 1;
    // A 256-pixel maximum cannot hold forty such sprites, so several pages are expected.
    s.MaxSize = 256;
    TAtlas atlas;
    ASSERT_EQ(BuildAtlas(sources, s, atlas), "");
    ASSERT_GE(atlas.Pages.size(), 2u);
    bool anyRotated = false, anyTrimmed = false;
    TempDir out;
    ASSERT_EQ(WriteAtlasFiles(atlas, out / "atlas.png", out / "atlas.json"), "");
    for (std::size_t i = 0; i < sprites.Names.size(); ++i) {
        SCOPED_TRACE(sprites.Names[i]);
        const TAtlasFrame* f = FrameNamed(atlas, sprites.Names[i]);
        ASSERT_NE(f, nullptr);
        const TBitmapEx& image = sprites.Images[i];
        TBitmapEx page;
        // The written page for this frame is found through AtlasPagePaths, indexed by the frame's
        // page number.
        ASSERT_TRUE(LoadPng(AtlasPagePaths(out / "atlas.png", atlas.Pages.size())[static_cast<std::size_t>(f->Page)], page));
        EXPECT_EQ(f->SourceSize, (TPoint2{image.Width(), image.Height()}));
        anyRotated |= f->Rotated;
        anyTrimmed |= f->Trimmed;
        for (std::int32_t y = 0; y < image.Height(); ++y)
            for (std::int32_t x = 0; x < image.Width(); ++x) {
                // Kept is the rectangle of the source that was placed on the page; every pixel
                // outside it must have been fully transparent.
                const bool kept = x >= f->Kept.Left && x < f->Kept.Right && y >= f->Kept.Top && y < f->Kept.Bottom;
                if (!kept) {
                    ASSERT_EQ(image.Pixel(x, y) >> 24, 0u) << "trimmed away a visible pixel at " << x << "," << y;
                    continue;
                }
                // Coordinates are taken relative to the kept part before mapping them onto the
                // page.
                ASSERT_EQ(PagePixel(page, *f, x - f->Kept.Left, y - f->Kept.Top), image.Pixel(x, y)) << x << "," << y;
            }
    }
    // Both flags must occur at least once, or the checks above would not have covered turned or
    // trimmed frames.
    EXPECT_TRUE(anyRotated);
    EXPECT_TRUE(anyTrimmed);
}

TEST(Atlas, ExtrusionRepeatsTheEdges) {
    TSpriteFolder sprites;
    sprites.Add("a.png", Sprite(5, 3, 1));
    sprites.Add("b.png", Sprite(4, 6, 2));
    std::vector<TAtlasSource> sources;
    ASSERT_EQ(CollectAtlasSources({sprites.Dir / "a.png", sprites.Dir / "b.png"}, sources), "");
    TAtlasSettings s;
    // With Extrude 3, a ring three pixels wide around each frame should repeat its nearest edge
    // pixel.
    s.Extrude = 3;
    s.Padding = 1;
    TAtlas atlas;
    ASSERT_EQ(BuildAtlas(sources, s, atlas), "");
    for (const TAtlasFrame& f : atlas.Frames) {
        SCOPED_TRACE(f.Name);
        const TBitmapEx& page = atlas.Pages[0];
        const TRect2 r = f.PageRect();
        // The frame must lie at least three pixels from the page's top and left edges, so the
        // whole ring is on the page.
        ASSERT_GE(r.Left, 3);
        ASSERT_GE(r.Top, 3);
        for (std::int32_t y = r.Top - 3; y < r.Bottom + 3; ++y)
            for (std::int32_t x = r.Left - 3; x < r.Right + 3; ++x) {
                // Clamping the coordinate into the frame gives the edge pixel that the extruded
                // pixel must equal; corners clamp on both axes.
                const std::int32_t cx = std::clamp(x, r.Left, r.Right - 1), cy = std::clamp(y, r.Top, r.Bottom - 1);
                ASSERT_EQ(page.Pixel(x, y), page.Pixel(cx, cy)) << x << "," << y;
            }
    }
}

// The whole map of a small atlas, as a sprite engine reads it.
TEST(Atlas, MapTextInFramesLayout) {
    TSpriteFolder sprites;
    // The border leaves a 7x3 visible part starting at (1, 2), which is the frame and
    // spriteSourceSize expected below.
    sprites.Add("hero.png", Sprite(8, 6, 1, {1, 2, 0, 1}));
    // The quotes in the name must come out escaped as \" in the JSON.
    sprites.Add("coin \"gold\".png", Sprite(4, 4, 2));
    std::vector<TAtlasSource> sources;
    ASSERT_EQ(CollectAtlasSources({sprites.Dir.Path()}, sources), "");
    TAtlasSettings s;
    s.Trim = true;
    TAtlas atlas;
    ASSERT_EQ(BuildAtlas(sources, s, atlas), "");
    ASSERT_EQ(atlas.Pages.size(), 1u);
    // Frames appear in byte order of their names; the coin lands right of the 7-pixel-wide hero,
    // which makes the page 11x4.
    const std::string expected = "{\"frames\": {\n"
                                 "\t\"coin \\\"gold\\\".png\":\n\t{\n"
                                 "\t\t\"frame\": {\"x\":7,\"y\":0,\"w\":4,\"h\":4},\n"
                                 "\t\t\"rotated\": false,\n"
                                 "\t\t\"trimmed\": false,\n"
                                 "\t\t\"spriteSourceSize\": {\"x\":0,\"y\":0,\"w\":4,\"h\":4},\n"
                                 "\t\t\"sourceSize\": {\"w\":4,\"h\":4}\n"
                                 "\t},\n"
                                 "\t\"hero.png\":\n\t{\n"
                                 "\t\t\"frame\": {\"x\":0,\"y\":0,\"w\":7,\"h\":3},\n"
                                 "\t\t\"rotated\": false,\n"
                                 "\t\t\"trimmed\": true,\n"
                                 "\t\t\"spriteSourceSize\": {\"x\":1,\"y\":2,\"w\":7,\"h\":3},\n"
                                 "\t\t\"sourceSize\": {\"w\":8,\"h\":6}\n"
                                 "\t}\n"
                                 "},\n\"meta\": {\n"
                                 "\t\"app\": \"AtlasJoin\",\n"
                                 "\t\"version\": \"1.0\",\n"
                                 "\t\"image\": \"atlas.png\",\n"
                                 "\t\"format\": \"RGBA8888\",\n"
                                 "\t\"size\": {\"w\":11,\"h\":4},\n"
                                 "\t\"scale\": \"1\"\n"
                                 "}\n}\n";
    EXPECT_EQ(AtlasMapJson(atlas, {"atlas.png"}), expected);
}

// Names come from file names and record keys, which need not be UTF-8; the
// map is JSON, which must be.
TEST(Atlas, MapNamesAreUtf8) {
    TSpriteFolder sprites;
    sprites.Add("a.png", Sprite(2, 2, 1));
    std::vector<TAtlasSource> sources;
    ASSERT_EQ(CollectAtlasSources({sprites.Dir.Path()}, sources), "");
    // Renames after collecting, so only the map text is affected, not the file that is read.
    sources[0].Name = "caf\xE9 \xC3\xA9.png"; // a Latin-1 byte and a UTF-8 letter: not UTF-8 as a whole
    TAtlas atlas;
    ASSERT_EQ(BuildAtlas(sources, {}, atlas), "");
    const std::string map = AtlasMapJson(atlas, {"p\xE4ge.png"});
    // The whole name is re-read byte by byte, so even the letter that was already UTF-8 is widened
    // into four bytes.
    EXPECT_NE(map.find("\"caf\xC3\xA9 \xC3\x83\xC2\xA9.png\":"), std::string::npos) << map;
    EXPECT_NE(map.find("\"image\": \"p\xC3\xA4ge.png\""), std::string::npos) << map;
    // Names that are UTF-8 already pass unchanged.
    atlas.Frames[0].Name = "\xC3\xA9t\xC3\xA9.png";
    EXPECT_NE(AtlasMapJson(atlas, {"x.png"}).find("\"\xC3\xA9t\xC3\xA9.png\":"), std::string::npos);
}

TEST(Atlas, SameInputsGiveTheSameBytes) {
    TSpriteFolder sprites;
    // Twelve sprites from 3x20 to 14x9, which a 32-pixel maximum spreads over several pages.
    for (int i = 0; i < 12; ++i) sprites.Add("f" + std::to_string(i) + ".png", Sprite(3 + i, 20 - i, static_cast<std::uint32_t>(i)));
    TAtlasSettings s;
    s.Rotate = true;
    s.MaxSize = 32;
    s.Heuristic = TPackHeuristic::Skyline;
    TempDir out;
    // Both runs collect, build and write from scratch, so nothing carries over except the input
    // files.
    for (const char* name : {"one", "two"}) {
        std::vector<TAtlasSource> sources;
        TAtlas atlas;
        ASSERT_EQ(CollectAtlasSources({sprites.Dir.Path()}, sources), "");
        ASSERT_EQ(BuildAtlas(sources, s, atlas), "");
        ASSERT_EQ(WriteAtlasFiles(atlas, out / (std::string(name) + ".png"), out / (std::string(name) + ".json")), "");
    }
    const std::vector<std::string> names = out.Names();
    // Each run writes its pages and a map, so more than four files means at least two pages per
    // run.
    ASSERT_GT(names.size(), 4u) << "several pages expected";
    for (const std::string& name : names) {
        // Only files whose names begin with "one" are taken; each is paired with the "two" file of
        // the same suffix.
        if (name.rfind("one", 0) != 0) continue;
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> one = ReadBytes(out / name), two = ReadBytes(out / ("two" + name.substr(3)));
        if (name.ends_with(".json")) { // the map names its own pages
            std::string text(two.begin(), two.end());
            // The second map names its pages "two..."; renaming every quoted "two" to "one" leaves
            // only real differences for the comparison.
            for (std::size_t at; (at = text.find("\"two")) != std::string::npos;) text.replace(at, 4, "\"one");
            two.assign(text.begin(), text.end());
        }
        EXPECT_EQ(one, two);
    }
}

// One error row: inputs relative to the sprite folder, the maximum size, and a fragment the
// message must contain.
struct TErrorCase {
    const char* Name;
    std::vector<std::string> Inputs;  // relative to the sprite folder
    std::int32_t MaxSize;
    const char* Expected;             // part of the message, with the file it names
};

void PrintTo(const TErrorCase& c, std::ostream* os) { *os << c.Name; }

class AtlasErrors : public testing::TestWithParam<TErrorCase> {};

// Nothing is written when the sprites cannot make an atlas, and the message
// names the file at fault.
TEST_P(AtlasErrors, NameTheFileAndWriteNothing) {
    const TErrorCase& c = GetParam();
    TSpriteFolder sprites;
    sprites.Add("a/hero.png", Sprite(10, 10, 1));
    // The two hero files differ only in letter case and lie in different folders, so collecting
    // both folders gives names that clash.
    sprites.Add("b/Hero.png", Sprite(10, 10, 2));
    // 300 pixels wide, larger than the 256 maximum of most rows.
    sprites.Add("big.png", Sprite(300, 20, 3));
    WriteText(sprites.Dir / "broken.png", "not a picture");
    std::vector<std::string> inputs;
    for (const std::string& input : c.Inputs) inputs.push_back(sprites.Dir / input);
    std::vector<TAtlasSource> sources;
    // Collecting succeeds for every row, so each failure asserted here comes from BuildAtlas.
    ASSERT_EQ(CollectAtlasSources(inputs, sources), "");
    TAtlasSettings s;
    s.MaxSize = c.MaxSize;
    TAtlas atlas;
    const std::string error = BuildAtlas(sources, s, atlas);
    EXPECT_NE(error.find(c.Expected), std::string::npos) << error;
    // On any error no pages are kept.
    EXPECT_TRUE(atlas.Pages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, AtlasErrors,
    testing::Values(TErrorCase{"NamesCollideLetterCaseAside", {"a", "b"}, 256, "b/Hero.png have the same name"},
                    TErrorCase{"Unreadable", {"a/hero.png", "broken.png"}, 256, "Cannot read the image"},
                    TErrorCase{"Missing", {"nothing-here.png"}, 256, "nothing-here.png."},
                    TErrorCase{"LargerThanMaximum", {"big.png"}, 256, "big.png (300x20) is larger than the maximum atlas size 256x256"},
                    TErrorCase{"NoImages", {}, 256, "There are no images to pack."},
                    TErrorCase{"MaximumOutOfRange", {"a"}, 8, "maximum atlas size must lie between"}),
    [](const testing::TestParamInfo<TErrorCase>& row) { return std::string(row.param.Name); });

// The pages are Image records of one pattern each and the map a File record
// naming them; all read back as written.
TEST(Atlas, ArchiveRecordsRoundTrip) {
    TSpriteFolder sprites;
    // Six 20-pixel-wide sprites, 12 to 17 high; a 40-pixel maximum forces at least two pages.
    for (int i = 0; i < 6; ++i) sprites.Add("t" + std::to_string(i) + ".png", Sprite(20, 12 + i, static_cast<std::uint32_t>(i)));
    std::vector<TAtlasSource> sources;
    ASSERT_EQ(CollectAtlasSources({sprites.Dir.Path()}, sources), "");
    TAtlasSettings s;
    s.MaxSize = 40;
    TAtlas atlas;
    ASSERT_EQ(BuildAtlas(sources, s, atlas), "");
    ASSERT_GE(atlas.Pages.size(), 2u);

    TempDir dir;
    TQrex archive;
    archive.SetFileName(dir / "game.qrex");
    ASSERT_TRUE(archive.Open());
    ASSERT_EQ(WriteAtlasIntoArchive(archive, atlas, "tiles"), "");
    const std::vector<std::string> keys = AtlasPageKeys("tiles", atlas.Pages.size());
    // Page keys are the given name, a dash and the page number.
    EXPECT_EQ(keys[1], "tiles-1");
    for (std::size_t p = 0; p < atlas.Pages.size(); ++p) {
        SCOPED_TRACE(keys[p]);
        TBlock record;
        ASSERT_TRUE(archive.ReadRecord(keys[p], record));
        EXPECT_EQ(archive.RecordInfo(archive.FindRecord(keys[p]))->DataType, rtImage);
        const TTextureSetHeader h = DecodeTextureSetHeader(record.Data.get());
        const TBitmapEx& page = atlas.Pages[p];
        EXPECT_EQ(h.PatternCount, 1);
        EXPECT_EQ(h.TextureCount, 1);
        EXPECT_EQ(h.Format, COLOR_A8R8G8B8);
        EXPECT_EQ((TPoint2{h.TextureWidth, h.TextureHeight}), (TPoint2{page.Width(), page.Height()}));
        EXPECT_EQ((TPoint2{h.VisibleWidth, h.VisibleHeight}), (TPoint2{page.Width(), page.Height()}));
        // The record is the texture-set header followed by four bytes for each A8R8G8B8 pixel.
        ASSERT_EQ(record.Size, TextureSetHeaderSize + page.Width() * page.Height() * 4);
        // The pixels follow the header unchanged, compared byte for byte with the page bitmap.
        EXPECT_EQ(std::memcmp(record.Data.get() + TextureSetHeaderSize, page.Pixels(), static_cast<std::size_t>(record.Size - TextureSetHeaderSize)), 0);
    }
    TBlock map;
    ASSERT_TRUE(archive.ReadRecord("tiles.atlas.json", map));
    // The map is stored under the name plus ".atlas.json", and names its pages by their record
    // keys.
    EXPECT_EQ(std::string(map.begin(), map.end()), AtlasMapJson(atlas, keys));
    EXPECT_NE(std::string(map.begin(), map.end()).find("{\"image\": \"tiles-1\""), std::string::npos);
}

TEST(AtlasProject, SavesAndOpensAgain) {
    TempDir dir;
    TAtlasProject project;
    // Two inputs lie inside the project's folder and one outside it.
    project.Inputs = {dir / "sprites", dir / "more/hero.png", "/elsewhere/ui"};
    project.Settings.MaxSize = 1024;
    project.Settings.PowerOfTwo = project.Settings.Trim = project.Settings.Rotate = true;
    project.Settings.Padding = 2;
    project.Settings.Extrude = 1;
    project.Settings.Heuristic = TPackHeuristic::Skyline;
    project.OutputPng = dir / "out/hud.png";
    project.ArchivePath = dir / "game.qrex";
    project.ArchiveName = "hud";
    ASSERT_EQ(SaveAtlasProject(dir / "hud.atlasjoin", project), "");
    const std::vector<std::uint8_t> bytes = ReadBytes(dir / "hud.atlasjoin");
    const std::string text(bytes.begin(), bytes.end());
    // Inputs inside the project's folder are saved relative to it, and those outside it are saved
    // as absolute paths.
    EXPECT_NE(text.find("\ninput = sprites\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ninput = /elsewhere/ui\n"), std::string::npos) << text;
    TAtlasProject back;
    ASSERT_EQ(LoadAtlasProject(dir / "hud.atlasjoin", back), "");
    // Relative inputs are resolved against the project's folder again on load, so every field
    // compares equal.
    EXPECT_EQ(back, project);
}

TEST(AtlasProject, RefusesWhatItCannotTrust) {
    // Every valid project must open with this line; without it the text is not accepted as a
    // project.
    const std::string head = "atlasjoin = 1\n";
    const struct {
        const char* Name;
        std::string Text;
        const char* Expected;
    } cases[] = {
        {"not a project", "input = x\n", "not an AtlasJoin project"},
        {"empty", "", "not an AtlasJoin project"},
        {"newer version", "atlasjoin = 2\n", "Line 1 of the project: this project needs a newer AtlasJoin."},
        {"unknown setting", head + "colour = red\n", "Line 2 of the project: unknown setting colour."},
        {"given twice", head + "max = 512\n# note\nmax = 256\n", "Line 4 of the project: max is given twice."},
        {"not a number", head + "padding = -1\n", "'-1' is not a number"},
        {"huge number", head + "max = 99999999999\n", "is not a number"},
        {"out of range", head + "max = 9000\n", "The maximum atlas size must lie between 16 and 8192."},
        {"bad flag", head + "trim = maybe\n", "neither yes nor no"},
        {"bad heuristic", head + "heuristic = random\n", "unknown heuristic random"},
        {"no equals", head + "trim\n", "expected name = value"},
        {"control character", head + "input = a\x01" "b\n", "control characters"},
        {"long line", head + "input = " + std::string(5000, 'x') + "\n", "the line is too long"},
        {"too many inputs", head + [] {
             std::string lines;
             // One input more than MaxProjectInputs allows.
             for (std::size_t i = 0; i <= MaxProjectInputs; ++i) lines += "input = x\n";
             return lines;
         }(), "more than 4096 inputs"},
        {"too large", std::string(MaxProjectBytes + 1, '#'), "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TAtlasProject project;
        // A field that must survive every failed parse, which shows that a rejected text leaves
        // the project as it was.
        project.ArchiveName = "kept";
        const std::string error = ParseAtlasProject(c.Text, "/p", project);
        EXPECT_NE(error.find(c.Expected), std::string::npos) << error;
        EXPECT_EQ(project.ArchiveName, "kept");  // untouched on failure
    }
    TAtlasProject ok;
    // A byte-order mark, CRLF line ends and a comment line before the head are all accepted.
    ASSERT_EQ(ParseAtlasProject("\xEF\xBB\xBF# c\r\n" + head + "input = a/b.png\r\n", "/p", ok), "");
    // A relative input is joined onto the base folder given to the parser.
    EXPECT_EQ(ok.Inputs, std::vector<std::string>{"/p/a/b.png"});
}
