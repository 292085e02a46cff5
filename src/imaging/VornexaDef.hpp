// Small numeric helpers of the imaging code: powers of two and four-corner colours.
#pragma once

#include <cstdint>

namespace vx {

// The smallest power of two strictly greater than v (v >= 1).
std::int32_t NextPowerOfTwo(std::int32_t v);
bool IsPowerOfTwo(std::int32_t v);

// Four colours in colour-value order (0xAABBGGRR): top-left, top-right,
// bottom-right, bottom-left.
struct TColor4 {
    std::uint32_t Colors[4];
};
TColor4 Color4(std::uint32_t color);

// Sums and products of sizes and positions read from files are computed in 64 bits
// and brought back to the coordinate range here, so that no hostile value wraps.
constexpr std::int32_t ClampToInt32(std::int64_t v) {
    return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(v));
}

struct TPoint2 {
    std::int32_t X = 0, Y = 0;
    friend bool operator==(const TPoint2&, const TPoint2&) = default;
};

struct TRect2 {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0; // Right and Bottom exclusive
    friend bool operator==(const TRect2&, const TRect2&) = default;
};

}  // namespace vx
