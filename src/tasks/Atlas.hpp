// Sprite atlases: many small images packed into one or a few pages, with a
// map of where each sprite went. The AtlasJoin window and `qrex atlas` both
// run these tasks, so the same inputs and settings give the same bytes.
// Tasks that can fail return an error text, empty on success.
#pragma once

#include "archive/VornexaDb.hpp"
#include "imaging/VornexaBmp.hpp"
#include "tasks/AtlasPacker.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

constexpr std::int32_t MinAtlasSize = 16;
constexpr std::int32_t MaxAtlasSize = 8192;  // the largest bitmap the imaging code makes
constexpr std::int32_t MaxAtlasPadding = 64;
constexpr std::int32_t MaxAtlasExtrude = 32;
// All sprites together: more pixels than this are refused before packing.
constexpr std::int64_t MaxAtlasPixels = std::int64_t{1} << 28;
constexpr std::size_t MaxAtlasSprites = 65536;
// The zlib level of atlas pages: zlib's own default. Level 9 gains a few
// per cent on a page at several times the time, since the long match
// search finds candidates all over a page of similar sprites.
constexpr int AtlasPngLevel = 6;

struct TAtlasSettings {
    std::int32_t MaxSize = 2048;  // of both sides of a page
    bool PowerOfTwo = false;
    bool Square = false;
    std::int32_t Padding = 0;     // empty pixels between sprites
    std::int32_t Extrude = 0;     // edge pixels repeated around every sprite
    bool Trim = false;            // cut away fully transparent borders
    bool Rotate = false;          // sprites may lie turned by 90 degrees
    TPackHeuristic Heuristic = TPackHeuristic::BestShortSideFit;
    friend bool operator==(const TAtlasSettings&, const TAtlasSettings&) = default;
};
// Empty when every value lies in its range; else what is wrong.
std::string CheckAtlasSettings(const TAtlasSettings& settings);

// One image to pack: where it is read from and its name in the map.
struct TAtlasSource {
    std::string Path;
    std::string Name;
};

// The file names the loaders read: .png, .tga, .jpg, .jpeg, .bmp, .dib.
bool IsAtlasImageName(const std::string& path);
// A file stands for itself, named by its file name; a folder for every
// image file below it, named by its path inside the folder ("ui/ok.png"),
// in name order. Paths that are neither are kept, so that loading them
// names them as unreadable.
std::string CollectAtlasSources(const std::vector<std::string>& inputs, std::vector<TAtlasSource>& sources);

struct TAtlasFrame {
    std::string Name, Path;
    TPoint2 SourceSize;         // the whole image
    TRect2 Kept;                // the part of the image on the page (all of it unless trimmed)
    bool Trimmed = false;
    std::int32_t Page = 0;
    TPoint2 Position;           // top-left of the kept part on the page
    bool Rotated = false;       // lies turned 90 degrees clockwise
    std::int32_t KeptWidth() const { return Kept.Right - Kept.Left; }
    std::int32_t KeptHeight() const { return Kept.Bottom - Kept.Top; }
    // The rectangle it covers on its page: width and height exchanged when turned.
    TRect2 PageRect() const;
};

struct TAtlas {
    TAtlasSettings Settings;
    std::vector<TAtlasFrame> Frames;  // in the order of the sources
    std::vector<TBitmapEx> Pages;
    // Pixels of the sprites as stored over the pixels of the pages.
    double Efficiency() const;
};

// Loads, trims and packs the sources and draws the pages. Names that
// collide (letter case aside), images that cannot be read and sprites that
// fit no page are errors naming the file.
std::string BuildAtlas(const std::vector<TAtlasSource>& sources, const TAtlasSettings& settings, TAtlas& atlas);

// The map in the common JSON "frames" layout. `pageImages` names the image
// of every page as the map refers to it.
std::string AtlasMapJson(const TAtlas& atlas, const std::vector<std::string>& pageImages);

// Page files: OUT.png for one page; OUT-0.png, OUT-1.png, ... for several.
std::vector<std::string> AtlasPagePaths(const std::string& pngPath, std::size_t pageCount);
// OUT.json beside OUT.png.
std::string DefaultAtlasMapPath(const std::string& pngPath);
// Writes the pages as PNG and the map; every file is written under a
// temporary name and renamed into place when complete.
std::string WriteAtlasFiles(const TAtlas& atlas, const std::string& pngPath, const std::string& jsonPath);

// Record keys: NAME for one page, NAME-0, NAME-1, ... for several; the map
// is NAME.atlas.json.
std::vector<std::string> AtlasPageKeys(const std::string& name, std::size_t pageCount);
std::string AtlasMapKey(const std::string& name);
// Stores every page as an Image record (one pattern: the whole page, in
// COLOR_A8R8G8B8) and the map, naming those records, as a File record.
std::string WriteAtlasIntoArchive(TQrex& archive, const TAtlas& atlas, const std::string& name);

} // namespace vx
