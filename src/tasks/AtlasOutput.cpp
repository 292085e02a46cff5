// Writing an atlas out: PNG pages and the map on disk, or records in an archive.
#include "tasks/Atlas.hpp"

#include "io/FileSet.hpp"
#include "io/Streams.hpp"
#include "imaging/VornexaConv.hpp"
#include "imaging/VornexaPNG.hpp"
#include "io/PathName.hpp"
#include "tasks/Extras.hpp"
#include "tasks/ImageTasks.hpp"

#include <filesystem>

namespace vx {

namespace fs = std::filesystem;

namespace {

// How the map names a page: its path from the map's folder.
std::string ImageNameFrom(const std::string& jsonPath, const std::string& pagePath) {
    std::error_code ec;
    // Both paths are made absolute so the relation holds whatever the working folder; example: map
    // out/atlas.json and page out/pages/a-0.png give pages/a-0.png.
    const fs::path from = fs::absolute(fs::path(jsonPath), ec).parent_path();
    const fs::path to = fs::absolute(fs::path(pagePath), ec);
    // When a path cannot be made absolute, the map falls back to the bare file name.
    if (ec) return fs::path(pagePath).filename().string();
    const fs::path relative = to.lexically_normal().lexically_proximate(from.lexically_normal());
    return relative.empty() ? fs::path(pagePath).filename().string() : relative.generic_string();
}

} // namespace

std::vector<std::string> AtlasPagePaths(const std::string& pngPath, std::size_t pageCount) {
    // A single page keeps the given path unchanged; zero pages give an empty list.
    if (pageCount == 1) return {pngPath};
    const std::string extension = ExtensionOf(pngPath);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < pageCount; ++i) {
        std::string suffix(1, '-');
        suffix += std::to_string(i);
        suffix += extension;
        paths.push_back(WithExtension(pngPath, suffix));
    }
    return paths;
}

std::string DefaultAtlasMapPath(const std::string& pngPath) { return WithExtension(pngPath, ".json"); }

std::string WriteAtlasFiles(const TAtlas& atlas, const std::string& pngPath, const std::string& jsonPath) {
    // paths, atlas.Pages and names share one index.
    const std::vector<std::string> paths = AtlasPagePaths(pngPath, atlas.Pages.size());
    std::vector<std::string> names;
    TFileSet files;
    for (std::size_t p = 0; p < atlas.Pages.size(); ++p) {
        TMemoryStream png;
        // Each page is encoded into memory first; a page that fails to encode ends the call before
        // anything more is added to the file set.
        if (!WritePng(png, atlas.Pages[p], AtlasPngLevel)) return "Cannot write " + paths[p] + ".";
        if (std::string error = files.Add(paths[p], png.Memory(), static_cast<std::size_t>(png.Size()));
            !error.empty())
            return error;
        // The map names pages relative to its own folder, so the map and the PNGs can be moved
        // together.
        names.push_back(ImageNameFrom(jsonPath, paths[p]));
    }
    const std::string json = AtlasMapJson(atlas, names);
    if (std::string error = files.Add(jsonPath, json.data(), json.size()); !error.empty())
        return error;
    // Commit's result is the function's result, empty on success.
    return files.Commit();
}

std::vector<std::string> AtlasPageKeys(const std::string& name, std::size_t pageCount) {
    // One page keeps the bare name, following the same rule as AtlasPagePaths.
    if (pageCount == 1) return {name};
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < pageCount; ++i) keys.push_back(name + "-" + std::to_string(i));
    return keys;
}

std::string AtlasMapKey(const std::string& name) { return name + ".atlas.json"; }

std::string WriteAtlasIntoArchive(TQrex& archive, const TAtlas& atlas, const std::string& name) {
    if (name.empty()) return "The atlas needs a record name.";
    const std::vector<std::string> keys = AtlasPageKeys(name, atlas.Pages.size());
    for (std::size_t p = 0; p < atlas.Pages.size(); ++p) {
        const TBitmapEx& page = atlas.Pages[p];
        TImageOptions o;
        o.Key = keys[p];
        o.Format = COLOR_A8R8G8B8;
        o.TextureSize = {page.Width(), page.Height()};
        // A pattern size equal to the texture size makes the whole page one pattern, and A8R8G8B8
        // keeps the alpha the sprites carry.
        o.PatternSize = o.TextureSize;
        if (std::string error = AddBitmapRecord(archive, page, o); !error.empty()) return error;
    }
    // The page keys take the place of image names, so the map refers to the records just written.
    const std::string json = AtlasMapJson(atlas, keys);
    // WriteRecord takes a 32-bit length, so a map longer than 0x7FFFFFFF bytes is refused rather
    // than cut.
    if (json.size() > 0x7FFFFFFF ||
        !archive.WriteRecord(AtlasMapKey(name), json.data(), static_cast<std::int32_t>(json.size()), rtFile))
        return "Failed writing to Qrex archive.";
    return {};
}

} // namespace vx
