// qrex atlas: sprites packed into atlas pages with their map, as the
// AtlasJoin window makes them.
#include "cli/Commands.hpp"
#include "tasks/Atlas.hpp"
#include "io/PathName.hpp"
#include "tasks/Extras.hpp"

#include <cstdio>

namespace vx {

namespace {

// On failure the usage error lists every entry of AllPackHeuristics by name, separated by commas.
TPackHeuristic ParseHeuristic(const std::string& name) {
    TPackHeuristic heuristic{};
    if (PackHeuristicFromName(name, heuristic)) return heuristic;
    std::string names;
    for (const TPackHeuristic h : AllPackHeuristics) names += std::string(names.empty() ? "" : ", ") + PackHeuristicName(h);
    throw TUsageError("--heuristic takes one of " + names + ", not '" + name + "'");
}

// The record name used with --into when no --key is given.
std::string BareStem(const std::string& path) { return WithExtension(BareFileName(path), ""); }

// The words and the atlas settings they set.
std::pair<TArgs, TAtlasSettings> ParseAtlas(const std::vector<std::string>& words) {
    // Starts from the password options because --into stores records in an archive.
    auto specs = PasswordOptions;
    for (const char* name : {"max", "pad", "extrude", "heuristic", "json", "into", "key"}) specs.push_back({name, 0, true});
    for (const char* name : {"pot", "square", "trim", "rotate"}) specs.push_back({name, 0, false});
    // At least two positionals, the atlas image and one input; static_cast<std::size_t>(-1) sets
    // no upper limit.
    TArgs args = TArgs::Expecting(words, specs, 2, static_cast<std::size_t>(-1));
    TAtlasSettings s;
    // Settings not given keep TAtlasSettings' defaults; numbers are range-checked here, so a bad
    // value fails before any work.
    if (args.Has("max")) s.MaxSize = ParseNumber(args.Value("max"), "--max", MinAtlasSize, MaxAtlasSize);
    if (args.Has("pad")) s.Padding = ParseNumber(args.Value("pad"), "--pad", 0, MaxAtlasPadding);
    if (args.Has("extrude")) s.Extrude = ParseNumber(args.Value("extrude"), "--extrude", 0, MaxAtlasExtrude);
    if (args.Has("heuristic")) s.Heuristic = ParseHeuristic(args.Value("heuristic"));
    s.PowerOfTwo = args.Has("pot");
    s.Square = args.Has("square");
    s.Trim = args.Has("trim");
    s.Rotate = args.Has("rotate");
    // --key only names the stored records, so without --into it would have no effect and is
    // refused.
    if (args.Has("key") && !args.Has("into")) throw TUsageError("--key goes with --into");
    return {std::move(args), s};
}

} // namespace

// Runs the same parse only for its usage errors and discards the result.
void CheckAtlas(const std::vector<std::string>& words) { ParseAtlas(words); }

int RunAtlas(const std::vector<std::string>& words) {
    const auto [args, s] = ParseAtlas(words);
    const std::string& png = args.Positional()[0];
    const std::vector<std::string> inputs(args.Positional().begin() + 1, args.Positional().end());
    // Without --json the map path comes from the image path through DefaultAtlasMapPath.
    const std::string json = args.Has("json") ? args.Value("json") : DefaultAtlasMapPath(png);

    std::vector<TAtlasSource> sources;
    TAtlas atlas;
    if (std::string error = CollectAtlasSources(inputs, sources); !error.empty()) {
        Fail(error);
        return ExitFailure;
    }
    // Sources are gathered and packed in memory first, so a failure here writes nothing.
    if (std::string error = BuildAtlas(sources, s, atlas); !error.empty()) {
        Fail(error);
        return ExitFailure;
    }

    // The archive is opened before anything is written, so that a refused
    // archive leaves no files behind either.
    TQrex archive;
    const std::string name = args.Has("key") ? args.Value("key") : BareStem(png);
    if (args.Has("into")) {
        archive.SetFileName(args.Value("into"));
        if (!archive.Open()) {
            Fail(args.Value("into") + ": " + archive.ErrorText());
            return ExitFailure;
        }
        // The password is loaded after the archive opens; a refusal still returns before any file
        // is written.
        if (!LoadPassword(args, archive)) return ExitFailure;
    }
    // Image and map files are written before the archive records, so a failure to store into the
    // archive leaves the files on disk.
    if (std::string error = WriteAtlasFiles(atlas, png, json); !error.empty()) {
        Fail(error);
        return ExitFailure;
    }
    if (args.Has("into")) {
        if (std::string error = WriteAtlasIntoArchive(archive, atlas, name); !error.empty()) {
            Fail(error, archive);
            return ExitFailure;
        }
    }
    std::string sizes;
    for (const TBitmapEx& page : atlas.Pages) {
        if (!sizes.empty()) sizes += ", ";
        sizes += std::to_string(page.Width()) + "x" + std::to_string(page.Height());
    }
    // Efficiency() is scaled by 100 for the percentage; "page" takes an "s" unless there is
    // exactly one page.
    std::printf("%s: %zu sprites on %zu page%s (%s), %.1f %% filled.\n", png.c_str(), atlas.Frames.size(),
                atlas.Pages.size(), atlas.Pages.size() == 1 ? "" : "s", sizes.c_str(), 100.0 * atlas.Efficiency());
    if (args.Has("into"))
        std::printf("Stored in %s as %s and %s.\n", args.Value("into").c_str(), KeyToUtf8(name).c_str(),
                    KeyToUtf8(AtlasMapKey(name)).c_str());
    return ExitOk;
}

} // namespace vx
