// Packing rectangles into as few and as small pages as possible: MaxRects
// (best short side fit, best area fit, bottom-left) and a skyline packer.
// Pure geometry; the sprite work around it lives in Atlas.
#pragma once

#include "imaging/VornexaDef.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx {

enum class TPackHeuristic : std::uint8_t { BestShortSideFit, BestAreaFit, BottomLeft, Skyline };

extern const TPackHeuristic AllPackHeuristics[4];
// The names the command line and project files use: "best-short-side",
// "best-area", "bottom-left", "skyline".
const char* PackHeuristicName(TPackHeuristic heuristic);
bool PackHeuristicFromName(const std::string& name, TPackHeuristic& heuristic);

struct TPackSettings {
    std::int32_t MaxWidth = 2048, MaxHeight = 2048;
    bool PowerOfTwo = false;
    bool Square = false;
    bool AllowRotation = false;  // 90 degrees
    std::int32_t Spacing = 0;    // empty pixels between neighbouring rectangles, none at the page border
    TPackHeuristic Heuristic = TPackHeuristic::BestShortSideFit;
};

struct TPackPlace {
    std::int32_t Page = -1;
    std::int32_t X = 0, Y = 0;  // top-left corner on the page
    bool Rotated = false;       // the rectangle lies turned: Y extent is its width
};

struct TPackResult {
    std::vector<TPackPlace> Places;  // one per input size, in input order
    std::vector<TPoint2> Pages;      // the size of every page
};

// Lays out rectangles of the given sizes (all at least 1 x 1). Every page
// keeps to the maximum size, a power of two on both sides when asked, and
// square when asked. False when a rectangle fits no page; `tooLarge` is
// then its index and `result` is empty. The same input always gives the
// same layout.
bool PackRectangles(const std::vector<TPoint2>& sizes, const TPackSettings& settings, TPackResult& result,
                    std::size_t& tooLarge);

// Whether one rectangle fits on a page of the maximum size at all.
bool FitsPage(TPoint2 size, const TPackSettings& settings);

} // namespace vx
