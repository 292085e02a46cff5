// Finding the system's fonts through fontconfig: the installed families
// with their styles for the font picker, and a font named by a file or by
// a fontconfig name ("DejaVu Sans:Bold") for the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

struct TFontFace {
    std::string File;
    std::int32_t Index = 0;   // the face within a collection file
    std::string Family, Style;
};

struct TFontFamily {
    std::string Name;
    std::vector<TFontFace> Styles; // sorted by style name
};

// Every installed family of scalable fonts, sorted by name (letter case
// ignored). A font file that names several families is listed under each.
std::vector<TFontFamily> InstalledFonts();

// A font file as it stands when `spec` names an existing file; otherwise
// the installed font that fontconfig matches for the name. A name whose
// family is not installed is an error (fontconfig itself would fall back
// to some other font). The error text is empty on success.
std::string FindFont(const std::string& spec, TFontFace& face);

}  // namespace vx
