/*
 * Turns a list of inputs into an atlas: paths and folders become named sources, then BuildAtlas
 * checks the settings and the names, loads every image, trims it to its opaque bounds when asked,
 * packs the resulting slots with PackRectangles and draws each sprite onto its page, turned and
 * extruded as placed. Sources, sprites, slots and frames share one index, the order of the
 * sources, which the packer's Places keep as well. The atlas passed in is replaced only at the
 * very end, so any error leaves it as it was.
 */
#include "tasks/Atlas.hpp"

#include "imaging/VornexaBmpLoad.hpp"
#include "io/AsciiFold.hpp"
#include "io/PathName.hpp"

#include <algorithm>
#include <filesystem>
#include <numeric>

namespace vx {

namespace fs = std::filesystem;

// Each range is inclusive at both ends; the first value out of range decides the message, checked
// in the order size, padding, extrusion.
std::string CheckAtlasSettings(const TAtlasSettings& s) {
    if (s.MaxSize < MinAtlasSize || s.MaxSize > MaxAtlasSize)
        return "The maximum atlas size must lie between " + std::to_string(MinAtlasSize) + " and " +
               std::to_string(MaxAtlasSize) + ".";
    if (s.Padding < 0 || s.Padding > MaxAtlasPadding)
        return "The padding must lie between 0 and " + std::to_string(MaxAtlasPadding) + ".";
    if (s.Extrude < 0 || s.Extrude > MaxAtlasExtrude)
        return "The extrusion must lie between 0 and " + std::to_string(MaxAtlasExtrude) + ".";
    return {};
}

namespace {

constexpr int MaxFolderDepth = 64;

// Image files below `folder`, named by their path inside it with "/"
// between the parts. Links to folders are not followed: they could lead
// round in a circle.
std::string CollectFolder(const fs::path& folder, std::vector<TAtlasSource>& sources) {
    std::error_code ec;
    // The error-code form keeps filesystem failures from throwing: a folder that cannot be opened
    // is an error, while folders below it without permission are skipped by the option.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return "Cannot read the folder " + folder.string() + ".";
    std::vector<TAtlasSource> found;
    // Any failure while stepping to the next entry ends the whole collection with an error, rather
    // than dropping part of the folder.
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return "Cannot read the folder " + folder.string() + ".";
        // Folders found at depth 64 or more are listed but not entered, which bounds how deep the
        // walk can go.
        if (it.depth() >= MaxFolderDepth) it.disable_recursion_pending();
        std::error_code typeError;
        // An entry whose type cannot be read counts as not a regular file and is skipped without
        // ending the walk.
        if (!it->is_regular_file(typeError) || !IsAtlasImageName(it->path().string())) continue;
        found.push_back({it->path().string(), it->path().lexically_relative(folder).generic_string()});
        // The limit counts the sprites from earlier inputs too, so a huge folder is refused while
        // it is still being read rather than after the full walk.
        if (found.size() + sources.size() > MaxAtlasSprites)
            return "More than " + std::to_string(MaxAtlasSprites) + " images to pack.";
    }
    // Directory order depends on the filesystem; sorting by the relative name makes the result the
    // same everywhere. Only this folder's entries are sorted, and they go after those of earlier
    // inputs.
    std::sort(found.begin(), found.end(), [](const TAtlasSource& a, const TAtlasSource& b) { return a.Name < b.Name; });
    sources.insert(sources.end(), found.begin(), found.end());
    return {};
}

// A loaded image with the rectangle of it that goes onto the page; one is kept per source until
// all pages are drawn.
struct TSprite {
    TBitmapEx Image;
    TRect2 Kept;
};

// The smallest rectangle that holds every pixel with some alpha; a sprite
// that is transparent all over keeps its top-left pixel.
TRect2 OpaqueBounds(const TBitmapEx& image) {
    // Starts as an empty rectangle (right and bottom before left and top) so the first opaque row
    // sets all four sides. Example: a 4x3 image whose only opaque pixels are (1,1) and (2,1) gives
    // {1,1,3,2}.
    TRect2 r{image.Width(), image.Height(), 0, 0};
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        const std::uint32_t* row = image.Scanline(y);
        std::int32_t first = 0;
        while (first < image.Width() && (row[first] >> 24) == 0) ++first;
        if (first == image.Width()) continue;
        // The scan from the right needs no bound: row[first] has alpha, so it stops there at the
        // latest.
        std::int32_t last = image.Width() - 1;
        while ((row[last] >> 24) == 0) --last;
        // Top only ever takes the first opaque row, since rows come in order; Bottom is the row
        // after the latest opaque one.
        r = {std::min(r.Left, first), std::min(r.Top, y), std::max(r.Right, last + 1), y + 1};
    }
    // No row had alpha, so Right stayed 0 and Left stayed the width.
    if (r.Right <= r.Left) return {0, 0, 1, 1};
    return r;
}

// Copies the kept part of a sprite to its place, turned when it lies turned.
void CopyFrame(TBitmapEx& page, const TAtlasFrame& f, const TBitmapEx& image) {
    // w and h are the unturned size of the kept part; when turned it covers h columns and w rows
    // of the page.
    const std::int32_t w = f.KeptWidth(), h = f.KeptHeight();
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint32_t* src = image.Scanline(f.Kept.Top + y) + f.Kept.Left;
        if (!f.Rotated) {
            std::copy(src, src + w, page.Scanline(f.Position.Y + y) + f.Position.X);
            continue;
        }
        // Turned clockwise: source row y becomes page column h - 1 - y.
        const std::int32_t column = f.Position.X + h - 1 - y;
        // Example: a 3x2 kept part placed turned at (10,20) sends source pixel (0,0) to page
        // (11,20) and (2,1) to (10,22).
        for (std::int32_t x = 0; x < w; ++x) page.Scanline(f.Position.Y + x)[column] = src[x];
    }
}

// Repeats the outermost pixels of a frame `count` times outwards; the
// corners take the corner pixels.
void ExtrudeFrame(TBitmapEx& page, const TRect2& r, std::int32_t count) {
    // The frame rectangle needs count free pixels on every side; BuildAtlas reserves them by
    // adding 2 * Extrude to each slot and moving the frame Extrude pixels inward.
    const auto width = static_cast<std::size_t>(r.Right - r.Left);
    // Top and bottom rows are copied first, so the side pass below, which runs over the extended
    // rows too, fills the corners from them.
    for (std::int32_t e = 1; e <= count; ++e) {
        std::copy_n(page.Scanline(r.Top) + r.Left, width, page.Scanline(r.Top - e) + r.Left);
        std::copy_n(page.Scanline(r.Bottom - 1) + r.Left, width, page.Scanline(r.Bottom - 1 + e) + r.Left);
    }
    // Example: count 2 on a frame covering rows 10 to 19 walks rows 8 to 21, filling columns
    // Left-2 to Left-1 and Right to Right+1 of each.
    for (std::int32_t y = r.Top - count; y < r.Bottom + count; ++y) {
        std::uint32_t* row = page.Scanline(y);
        std::fill(row + r.Left - count, row + r.Left, row[r.Left]);
        std::fill(row + r.Right, row + r.Right + count, row[r.Right - 1]);
    }
}

} // namespace

// Case is ignored because the extension is lowered first, so ".PNG" counts.
bool IsAtlasImageName(const std::string& path) {
    const std::string ext = AsciiLower(ExtensionOf(path));
    return ext == ".png" || ext == ".tga" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".dib";
}

std::string CollectAtlasSources(const std::vector<std::string>& inputs, std::vector<TAtlasSource>& sources) {
    // Earlier content is dropped; on error the vector holds what was collected before the failing
    // input.
    sources.clear();
    for (const std::string& input : inputs) {
        std::error_code ec;
        // A path whose type cannot be read is treated as a file, so the failure shows up later as
        // an unreadable image.
        if (fs::is_directory(input, ec)) {
            if (std::string error = CollectFolder(input, sources); !error.empty()) return error;
        } else {
            // Only the last path part names it, so two files with the same name from different
            // folders clash later in BuildAtlas.
            sources.push_back({input, fs::path(input).filename().string()});
        }
        // Checked after every input, since single files add one each without passing the folder's
        // own check.
        if (sources.size() > MaxAtlasSprites) return "More than " + std::to_string(MaxAtlasSprites) + " images to pack.";
    }
    return {};
}

// Example: a kept part 10 wide and 4 high that lies turned covers 4 columns and 10 rows.
TRect2 TAtlasFrame::PageRect() const {
    const std::int32_t w = Rotated ? KeptHeight() : KeptWidth(), h = Rotated ? KeptWidth() : KeptHeight();
    return {Position.X, Position.Y, Position.X + w, Position.Y + h};
}

// Extrusion and padding count as unused, so the value falls as they grow; 64-bit sums keep large
// pages from overflowing, and no pages gives 0.
double TAtlas::Efficiency() const {
    std::int64_t used = 0, total = 0;
    for (const TAtlasFrame& f : Frames) used += std::int64_t{f.KeptWidth()} * f.KeptHeight();
    for (const TBitmapEx& p : Pages) total += std::int64_t{p.Width()} * p.Height();
    return total > 0 ? static_cast<double>(used) / static_cast<double>(total) : 0.0;
}

std::string BuildAtlas(const std::vector<TAtlasSource>& sources, const TAtlasSettings& settings, TAtlas& atlas) {
    if (std::string error = CheckAtlasSettings(settings); !error.empty()) return error;
    if (sources.empty()) return "There are no images to pack.";
    if (sources.size() > MaxAtlasSprites) return "More than " + std::to_string(MaxAtlasSprites) + " images to pack.";
    // Names first: a clash is found before any image is read.
    std::vector<std::size_t> byName(sources.size());
    std::iota(byName.begin(), byName.end(), std::size_t{0});
    std::vector<std::string> folded;
    for (const TAtlasSource& s : sources) folded.push_back(AsciiLower(s.Name));
    // Sorting indices by the lower-cased name puts clashing names side by side; the stable sort
    // keeps their source order, so the message names the earlier source first. Example:
    // "UI/Ok.png" and "ui/ok.png" fold to the same key and are reported.
    std::stable_sort(byName.begin(), byName.end(), [&](std::size_t a, std::size_t b) { return folded[a] < folded[b]; });
    for (std::size_t i = 1; i < byName.size(); ++i)
        if (folded[byName[i]] == folded[byName[i - 1]])
            return "The images " + sources[byName[i - 1]].Path + " and " + sources[byName[i]].Path +
                   " have the same name " + sources[byName[i]].Name + ".";

    TPackSettings pack;
    // Both page sides take the one maximum, and the padding becomes the packer's spacing.
    pack.MaxWidth = pack.MaxHeight = settings.MaxSize;
    pack.PowerOfTwo = settings.PowerOfTwo;
    pack.Square = settings.Square;
    pack.AllowRotation = settings.Rotate;
    pack.Spacing = settings.Padding;
    pack.Heuristic = settings.Heuristic;

    std::vector<TSprite> sprites(sources.size());
    std::vector<TPoint2> slots;
    std::int64_t pixels = 0;
    // Extrusion needs room on both sides of a sprite, hence twice the count in each slot
    // dimension.
    const std::int32_t border = 2 * settings.Extrude;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        TSprite& s = sprites[i];
        if (!LoadImageFile(sources[i].Path, s.Image, ifAuto) || s.Image.Empty())
            return "Cannot read the image " + sources[i].Path + ".";
        s.Kept = settings.Trim ? OpaqueBounds(s.Image) : TRect2{0, 0, s.Image.Width(), s.Image.Height()};
        const TPoint2 slot{s.Kept.Right - s.Kept.Left + border, s.Kept.Bottom - s.Kept.Top + border};
        // Checked with the padded, extruded slot so the message can name the file before any
        // packing; the size shown leaves the extrusion out.
        if (!FitsPage(slot, pack))
            return "The image " + sources[i].Path + " (" + std::to_string(slot.X - border) + "x" +
                   std::to_string(slot.Y - border) + ") is larger than the maximum atlas size " +
                   std::to_string(settings.MaxSize) + "x" + std::to_string(settings.MaxSize) + ".";
        // The whole image counts, not just the kept part, since every image stays loaded until the
        // pages are drawn.
        pixels += std::int64_t{s.Image.Width()} * s.Image.Height();
        if (pixels > MaxAtlasPixels) return "The images hold too many pixels for an atlas.";
        slots.push_back(slot);
    }

    TPackResult packed;
    std::size_t tooLarge = 0;
    // tooLarge is an index into slots, which share the order of the sources.
    if (!PackRectangles(slots, pack, packed, tooLarge))
        return "The image " + sources[tooLarge].Path + " is larger than the maximum atlas size.";

    // Built aside and moved into atlas only after every step succeeded.
    TAtlas result;
    result.Settings = settings;
    for (const TPoint2& size : packed.Pages) {
        result.Pages.emplace_back();
        if (!result.Pages.back().SetSize(size.X, size.Y)) return "The atlas is too large.";
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const TSprite& s = sprites[i];
        const TPackPlace& place = packed.Places[i];
        TAtlasFrame f;
        f.Name = sources[i].Name;
        f.Path = sources[i].Path;
        f.SourceSize = {s.Image.Width(), s.Image.Height()};
        f.Kept = s.Kept;
        f.Trimmed = s.Kept != TRect2{0, 0, s.Image.Width(), s.Image.Height()};
        f.Page = place.Page;
        // Position skips the extrusion margin at the top-left of the slot, so ExtrudeFrame has
        // room on all sides of the frame.
        f.Position = {place.X + settings.Extrude, place.Y + settings.Extrude};
        f.Rotated = place.Rotated;
        TBitmapEx& page = result.Pages[static_cast<std::size_t>(f.Page)];
        CopyFrame(page, f, s.Image);
        if (settings.Extrude > 0) ExtrudeFrame(page, f.PageRect(), settings.Extrude);
        result.Frames.push_back(std::move(f));
    }
    atlas = std::move(result);
    return {};
}

} // namespace vx
