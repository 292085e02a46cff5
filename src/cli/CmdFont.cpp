// add-font: a Font record made from a font file or an installed font, with
// the options and defaults of the GlyphKit window.
#include "cli/Commands.hpp"
#include "imaging/VornexaConv.hpp"
#include "tasks/Extras.hpp"
#include "tasks/FontLookup.hpp"
#include "tasks/FontMaker.hpp"

#include <cstdio>
#include <regex>

namespace vx {

namespace {

// DX,DY[,RRGGBB]: the shadow's offset and colour (black when left out).
void ParseShadow(const std::string& text, TFontOptions& o) {
    // Each offset is an optional minus sign and one to three digits, and anything after a second
    // comma is handed to ParseColor. For example, "2,-3" gives the offset (2, -3) and keeps the
    // default colour.
    static const std::regex form(R"((-?\d{1,3}),(-?\d{1,3})(?:,(.*))?)");
    std::smatch m;
    if (!std::regex_match(text, m, form)) throw TUsageError("--shadow takes DX,DY or DX,DY,RRGGBB, not '" + text + "'");
    o.Shadow = true;
    // The pattern allows up to 999, but ParseNumber is given plus or minus MaxShadowOffset as
    // bounds.
    o.ShadowOffset = {ParseNumber(m[1], "--shadow DX", -MaxShadowOffset, MaxShadowOffset),
                      ParseNumber(m[2], "--shadow DY", -MaxShadowOffset, MaxShadowOffset)};
    // Without a third part, ShadowColor keeps its TFontOptions default.
    if (m[3].matched) o.ShadowColor = ParseColor(m[3], "--shadow");
}

// The words and the font's options they set.
std::pair<TArgs, TFontOptions> ParseAddFont(const std::vector<std::string>& words) {
    auto specs = PasswordOptions;
    // Every one of these options takes a value. --no-antialias, added next, is a bare flag.
    for (const char* name : {"size", "first", "count", "key", "format", "texture", "pad", "outline", "shadow"})
        specs.push_back({name, 0, true});
    specs.push_back({"no-antialias", 0, false});
    // Exactly two positionals: the archive, then the font that FindFont resolves.
    TArgs args = TArgs::Expecting(words, specs, 2, 2);
    if (!args.Has("size")) throw TUsageError("--size is needed: the font's size in pixels");

    TFontOptions o;
    o.Size = ParseNumber(args.Value("size"), "--size", MinFontSize, MaxFontSize);
    if (args.Has("first")) o.FirstChar = ParseNumber(args.Value("first"), "--first", 0, 255);
    if (args.Has("count")) o.Count = ParseNumber(args.Value("count"), "--count", 1, 256);
    // --first and --count are checked together against the 256 codes. For example, --first 200
    // with --count 100 reaches 300 and is refused. Options not given keep their TFontOptions
    // defaults.
    if (o.FirstChar + o.Count > 256)
        throw TUsageError("--first " + std::to_string(o.FirstChar) + " and --count " + std::to_string(o.Count) +
                          " reach past the code 255");
    if (args.Has("format")) o.Format = ParseFormat(args.Value("format"));
    if (args.Has("texture")) o.TextureSize = ParseSize(args.Value("texture"), "--texture");
    if (args.Has("pad")) o.Pad = ParseNumber(args.Value("pad"), "--pad", 0, MaxFontPad);
    if (args.Has("outline")) o.Outline = ParseNumber(args.Value("outline"), "--outline", 0, MaxOutline);
    if (args.Has("shadow")) ParseShadow(args.Value("shadow"), o);
    // Antialiasing is on unless the flag is given.
    o.Antialias = !args.Has("no-antialias");
    return {std::move(args), std::move(o)};
}

} // namespace

void CheckAddFont(const std::vector<std::string>& words) { ParseAddFont(words); }

int RunAddFont(const std::vector<std::string>& words) {
    auto [args, o] = ParseAddFont(words);
    const std::string& path = args.Positional()[0];

    TFontFace face;
    // FindFont turns the second positional into a font file and a face index, which MakeFontRecord
    // reads through o.
    if (std::string error = FindFont(args.Positional()[1], face); !error.empty()) {
        Fail(error);
        return ExitFailure;
    }
    o.FontFile = face.File;
    o.FaceIndex = face.Index;
    // Everything is made before the archive is touched: a font that cannot
    // be made leaves no trace.
    TMadeFont made;
    if (std::string error = MakeFontRecord(o, made); !error.empty()) {
        Fail(error);
        return ExitFailure;
    }
    // Without --key, the key is built from the made font's family and style and the requested
    // size, so it is only known after the font is made.
    const std::string key = args.Has("key") ? args.Value("key") : FontKeyFor(made.Family, made.Style, o.Size);
    if (key.empty()) throw TUsageError("--key must not be empty");

    TQrex archive;
    archive.SetFileName(path);
    // No open mode is set before Open here, unlike the opOverwrite of create.
    if (!archive.Open()) {
        Fail(path + ": cannot open or create the archive");
        return ExitFailure;
    }
    // Here the password is loaded after the archive is open, whereas add-image loads it before
    // naming the file.
    if (!LoadPassword(args, archive)) return ExitFailure;
    if (std::string error = WriteFontRecord(archive, key, made); !error.empty()) {
        Fail(error);
        return ExitFailure;
    }
    const TTextureSetHeader& h = made.Header;
    // The summary comes from the made font's texture set header: cell size, texture count and
    // size, and pixel format.
    std::printf("%s %s %d px added as %s: %d glyphs in cells of %dx%d, %d %s of %dx%d, %s.\n", made.Family.c_str(),
                made.Style.c_str(), o.Size, KeyToUtf8(key).c_str(), o.Count, h.VisibleWidth, h.VisibleHeight,
                h.TextureCount, h.TextureCount == 1 ? "texture" : "textures", h.TextureWidth, h.TextureHeight,
                FormatName(h.Format).c_str());
    // Missing glyphs only raise a note on stderr. The exit code stays a success.
    if (made.MissingGlyphs > 0)
        std::fprintf(stderr, "qrex: note: the font has no glyph for %d of the codes; they are empty and as wide as a space.\n",
                     made.MissingGlyphs);
    return ExitOk;
}

}  // namespace vx
