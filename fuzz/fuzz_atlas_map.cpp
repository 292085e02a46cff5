// Sprites with names from outside (file and folder names, record keys) and
// any settings, packed by AtlasJoin's tasks: the pages must hold every
// sprite's pixels where the map says, and the map must be JSON that any
// reader takes, naming every sprite and page as it was named.
#include "JsonReader.hpp"
#include "ScratchFolder.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "tasks/Atlas.hpp"
#include "tasks/Extras.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <string>
#include <vector>

using namespace vx;
using vxfuzz::TJson;

namespace {

// Sprite images of several shapes, with transparent borders to trim and
// one transparent all over. Every opaque pixel is unique, so a pixel in
// the wrong place shows.
struct TSpriteShape {
    // Border is the width of the transparent frame on every side; a negative Border makes every
    // pixel transparent.
    std::int32_t Width, Height, Border;
};
// The 12x12 shape keeps an 8x8 opaque core, and the last shape is transparent throughout.
constexpr std::array<TSpriteShape, 6> Shapes{{{1, 1, 0}, {3, 5, 0}, {7, 2, 0}, {12, 12, 2}, {20, 9, 1}, {5, 5, -1}}};

// Packs shape, row and column below full alpha, so shape 3 at x 2, y 3 gives 0xFF030302. Sizes
// stay under 256, so no two opaque pixels are equal.
std::uint32_t SpritePixel(std::size_t shape, std::int32_t x, std::int32_t y) {
    const TSpriteShape& s = Shapes[shape];
    const bool clear = s.Border < 0 || x < s.Border || y < s.Border || x >= s.Width - s.Border || y >= s.Height - s.Border;
    return clear ? 0u : 0xFF000000u | static_cast<std::uint32_t>(shape << 16) | static_cast<std::uint32_t>(y << 8) |
                            static_cast<std::uint32_t>(x);
}

// Written once per process. The static keeps the paths from the first call, and later calls ignore
// their folder. A failed save traps at once.
const std::vector<std::string>& SpriteFiles(const vxfuzz::TScratchFolder& folder) {
    static const std::vector<std::string> paths = [&] {
        std::vector<std::string> made;
        for (std::size_t k = 0; k < Shapes.size(); ++k) {
            TBitmapEx image(Shapes[k].Width, Shapes[k].Height);
            for (std::int32_t y = 0; y < image.Height(); ++y)
                for (std::int32_t x = 0; x < image.Width(); ++x) image.Scanline(y)[x] = SpritePixel(k, x, y);
            made.push_back(folder.File("sprite" + std::to_string(k) + ".png"));
            if (!SaveImageFile(made.back(), image)) __builtin_trap();
        }
        return made;
    }();
    return paths;
}

// Compares against plain decimal digits, so a map that writes 5.0 or 5e0 where 5 is expected
// fails.
bool IsNumber(const TJson* value, std::int64_t expected) {
    return value && value->Kind == TJson::TKind::Number && value->Text == std::to_string(expected);
}

bool IsRect(const TJson* value, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return value && IsNumber(value->Member("x"), x) && IsNumber(value->Member("y"), y) &&
           IsNumber(value->Member("w"), w) && IsNumber(value->Member("h"), h);
}

bool IsSize(const TJson* value, std::int32_t w, std::int32_t h) {
    return value && IsNumber(value->Member("w"), w) && IsNumber(value->Member("h"), h);
}

// Names are expected exactly as KeyToUtf8 renders the raw bytes the fuzzer chose.
bool IsText(const TJson* value, const std::string& bytes) {
    return value && value->Kind == TJson::TKind::String && value->Text == KeyToUtf8(bytes);
}

bool IsFlag(const TJson* value, bool expected) {
    return value && value->Kind == TJson::TKind::Bool && value->Bool == expected;
}

// Every frame's pixels lie on its page where its position and turn say.
void CheckPages(const TAtlas& atlas, const std::vector<std::size_t>& shapeOf) {
    // shapeOf[i] is taken as the shape of Frames[i], so frames are expected in source order.
    for (std::size_t i = 0; i < atlas.Frames.size(); ++i) {
        const TAtlasFrame& f = atlas.Frames[i];
        if (f.Page < 0 || static_cast<std::size_t>(f.Page) >= atlas.Pages.size()) __builtin_trap();
        const TBitmapEx& page = atlas.Pages[static_cast<std::size_t>(f.Page)];
        const TRect2 r = f.PageRect();
        const std::int32_t e = atlas.Settings.Extrude;
        // The frame plus its extruded margin must lie inside the page, which also keeps the pixel
        // reads below in range.
        if (r.Left - e < 0 || r.Top - e < 0 || r.Right + e > page.Width() || r.Bottom + e > page.Height())
            __builtin_trap();
        for (std::int32_t y = f.Kept.Top; y < f.Kept.Bottom; ++y)
            for (std::int32_t x = f.Kept.Left; x < f.Kept.Right; ++x) {
                const std::int32_t dx = x - f.Kept.Left, dy = y - f.Kept.Top;
                // A turned frame is a quarter turn clockwise: kept pixel (dx, dy) lands at column
                // KeptHeight-1-dy, row dx. For a 3x2 area, (0,0) goes to (1,0) and (2,1) goes to
                // (0,2).
                const std::int32_t px = f.Rotated ? r.Left + f.KeptHeight() - 1 - dy : r.Left + dx;
                const std::int32_t py = f.Rotated ? r.Top + dx : r.Top + dy;
                if (page.Scanline(py)[px] != SpritePixel(shapeOf[i], x, y)) __builtin_trap();
            }
    }
}

void CheckMap(const TAtlas& atlas, const std::vector<std::string>& pageImages) {
    TJson map;
    // The map text must pass the strict reader. Entries are then matched to frames by position, so
    // "frames" must list its members in frame order.
    if (!vxfuzz::TJsonReader(AtlasMapJson(atlas, pageImages)).Read(map)) __builtin_trap();
    const TJson* frames = map.Member("frames");
    const TJson* meta = map.Member("meta");
    if (!frames || !meta || frames->Names.size() != atlas.Frames.size()) __builtin_trap();
    const bool severalPages = atlas.Pages.size() > 1;
    for (std::size_t i = 0; i < atlas.Frames.size(); ++i) {
        const TAtlasFrame& f = atlas.Frames[i];
        const TJson& entry = frames->Items[i];
        // A frame's "page" number is required only when there is more than one page.
        if (frames->Names[i] != KeyToUtf8(f.Name) || !IsRect(entry.Member("frame"), f.Position.X, f.Position.Y, f.KeptWidth(), f.KeptHeight()) ||
            !IsFlag(entry.Member("rotated"), f.Rotated) || !IsFlag(entry.Member("trimmed"), f.Trimmed) ||
            !IsRect(entry.Member("spriteSourceSize"), f.Kept.Left, f.Kept.Top, f.KeptWidth(), f.KeptHeight()) ||
            !IsSize(entry.Member("sourceSize"), f.SourceSize.X, f.SourceSize.Y) ||
            (severalPages && !IsNumber(entry.Member("page"), f.Page)))
            __builtin_trap();
    }
    // Page 0's name is the first given name, or empty if none was given. Pages is known not to be
    // empty from the check in the entry point.
    if (!IsText(meta->Member("image"), pageImages.empty() ? std::string() : pageImages[0]) ||
        !IsSize(meta->Member("size"), atlas.Pages[0].Width(), atlas.Pages[0].Height()))
        __builtin_trap();
    // The "pages" array is checked only with several pages, one entry each; pages beyond the given
    // names must carry empty names.
    if (severalPages) {
        const TJson* pages = meta->Member("pages");
        if (!pages || pages->Items.size() != atlas.Pages.size()) __builtin_trap();
        for (std::size_t p = 0; p < atlas.Pages.size(); ++p)
            if (!IsText(pages->Items[p].Member("image"), p < pageImages.size() ? pageImages[p] : std::string()) ||
                !IsSize(pages->Items[p].Member("size"), atlas.Pages[p].Width(), atlas.Pages[p].Height()))
                __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Statics persist across runs, so the sprite files are written once and the folder is removed
    // on a normal exit.
    static const vxfuzz::TScratchFolder folder;
    const std::vector<std::string>& files = SpriteFiles(folder);
    FuzzedDataProvider input(data, size);

    TAtlasSettings settings;
    // The ranges reach two below MinAtlasSize and down to -1 for Padding and Extrude, so settings
    // BuildAtlas may refuse are tried as well.
    settings.MaxSize = input.ConsumeIntegralInRange<std::int32_t>(MinAtlasSize - 2, 72);
    settings.Padding = input.ConsumeIntegralInRange<std::int32_t>(-1, 6);
    settings.Extrude = input.ConsumeIntegralInRange<std::int32_t>(-1, 4);
    settings.PowerOfTwo = input.ConsumeBool();
    settings.Square = input.ConsumeBool();
    settings.Trim = input.ConsumeBool();
    settings.Rotate = input.ConsumeBool();
    settings.Heuristic = AllPackHeuristics[input.ConsumeIntegralInRange<std::size_t>(0, 3)];

    std::vector<TAtlasSource> sources;
    std::vector<std::size_t> shapeOf;
    // Zero to 24 sprites; names are any bytes up to 40 long, so empty and repeated names occur.
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 24);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t shape = input.ConsumeIntegralInRange<std::size_t>(0, Shapes.size() - 1);
        sources.push_back({files[shape], input.ConsumeRandomLengthString(40)});
        shapeOf.push_back(shape);
    }
    // Whatever remains becomes page names. Each call takes at least one byte while bytes remain,
    // so the loop ends.
    std::vector<std::string> pageImages;
    while (input.remaining_bytes() > 0) pageImages.push_back(input.ConsumeRandomLengthString(40));

    TAtlas atlas;
    // A nonempty result counts as a refusal, which is allowed and ends the run.
    if (!BuildAtlas(sources, settings, atlas).empty()) return 0;
    // Success must give one frame per source and at least one page, even with no sprites.
    if (atlas.Frames.size() != sources.size() || atlas.Pages.empty()) __builtin_trap();
    CheckPages(atlas, shapeOf);
    CheckMap(atlas, pageImages);
    return 0;
}
