/*
 * Asks fontconfig for the installed scalable fonts, merging families whose names differ only in
 * ASCII case, and resolves a spec given as a file path or a fontconfig name to one face. The
 * deleter structs let unique_ptr release fontconfig patterns, object sets and font sets on every
 * early return. StringOf and Families read string values out of a pattern. FindFont accepts a
 * fontconfig match only if one of its families equals the requested family.
 */
#include "tasks/FontLookup.hpp"

#include "io/AsciiFold.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace vx {

namespace {

struct TPatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct TObjectSetFree {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct TFontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using TPattern = std::unique_ptr<FcPattern, TPatternFree>;

// n picks the nth value of the object. An absent value and an empty string both yield an empty
// string.
std::string StringOf(const FcPattern* pattern, const char* object, int n = 0) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

std::vector<std::string> Families(const FcPattern* pattern) {
    std::vector<std::string> names;
    // Reads family values 0, 1, 2… until the first empty one, so a font naming "A" and "B" yields
    // both.
    for (int n = 0;; ++n) {
        std::string name = StringOf(pattern, FC_FAMILY, n);
        if (name.empty()) break;
        names.push_back(std::move(name));
    }
    return names;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    // Directories and paths that cannot be stat'ed count as no file.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::vector<TFontFamily> InstalledFonts() {
    std::vector<TFontFamily> result;
    if (!FcInit()) return result;
    const TPattern all(FcPatternCreate());
    if (!all) return result;
    // Requiring FC_SCALABLE leaves bitmap-only fonts out; apart from that the pattern matches
    // everything.
    FcPatternAddBool(all.get(), FC_SCALABLE, FcTrue);
    const std::unique_ptr<FcObjectSet, TObjectSetFree> objects(
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, static_cast<char*>(nullptr)));
    if (!objects) return result;
    const std::unique_ptr<FcFontSet, TFontSetFree> fonts(FcFontList(nullptr, all.get(), objects.get()));
    if (!fonts) return result;

    // Lower-case keys merge "Foo" and "foo" into one entry, which keeps the first spelling seen as
    // its Name, and order the result by lower-case name.
    std::map<std::string, TFontFamily> byName; // keyed by the lower-case name
    for (int i = 0; i < fonts->nfont; ++i) {
        const FcPattern* font = fonts->fonts[i];
        TFontFace face;
        face.File = StringOf(font, FC_FILE);
        int index = 0;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) face.Index = index;
        face.Style = StringOf(font, FC_STYLE);
        // A face without a file cannot be loaded, so it is skipped.
        if (face.File.empty()) continue;
        if (face.Style.empty()) face.Style = "Regular";
        for (const std::string& family : Families(font)) {
            TFontFamily& entry = byName[AsciiLower(family)];
            if (entry.Name.empty()) entry.Name = family;
            const bool known = std::any_of(entry.Styles.begin(), entry.Styles.end(),
                                           [&](const TFontFace& f) { return f.Style == face.Style; });
            // Only the first face seen for a style is kept. The same style from another file is
            // dropped.
            if (known) continue;
            // Family is set for each entry, so a file listed under two families is stored twice
            // with different Family values.
            face.Family = entry.Name;
            entry.Styles.push_back(face);
        }
    }
    for (auto& [key, family] : byName) {
        // Byte order puts capitals first: "Bold" < "Italic" < "Regular" < "bold".
        std::sort(family.Styles.begin(), family.Styles.end(),
                  [](const TFontFace& a, const TFontFace& b) { return a.Style < b.Style; });
        result.push_back(std::move(family));
    }
    return result;
}

std::string FindFont(const std::string& spec, TFontFace& face) {
    if (spec.empty()) return "No font was named.";
    // An existing file wins over any font name with the same spelling.
    if (IsRegularFile(spec)) {
        face = {};
        face.File = spec;
        return {};
    }
    if (!FcInit()) return "The system's font configuration cannot be read.";
    const TPattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(spec.c_str())));
    if (!pattern) return "'" + spec + "' is neither a font file nor a font name.";
    const std::string wanted = StringOf(pattern.get(), FC_FAMILY);
    if (wanted.empty()) return "'" + spec + "' names no font family.";
    // Configuration and default substitution must fill the pattern before FcFontMatch.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const TPattern match(FcFontMatch(nullptr, pattern.get(), &result));
    // fontconfig always answers with some font; only one of the family asked for will do.
    const std::vector<std::string> families = match ? Families(match.get()) : std::vector<std::string>{};
    const bool found = std::any_of(families.begin(), families.end(),
                                   [&](const std::string& f) { return AsciiLower(f) == AsciiLower(wanted); });
    if (!found) return "No installed font is called '" + wanted + "'.";
    face = {};
    face.File = StringOf(match.get(), FC_FILE);
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) face.Index = index;
    // The match's own first family is stored, not the spelling that was asked for.
    face.Family = families.front();
    face.Style = StringOf(match.get(), FC_STYLE);
    if (face.File.empty()) return "No installed font is called '" + wanted + "'.";
    return {};
}

}  // namespace vx
