/*
 * Power-of-two helpers and a four-corner colour filled from one value.
 */
#include "imaging/VornexaDef.hpp"

#include <bit>

namespace vx {

std::int32_t NextPowerOfTwo(std::int32_t v) {
    if (v < 1) return 1;
    // The bit width of 5 is 3, giving 8; 8 itself gives 16.
    return static_cast<std::int32_t>(std::uint32_t{1} << std::bit_width(static_cast<std::uint32_t>(v)));
}

bool IsPowerOfTwo(std::int32_t v) { return v >= 1 && (v & (v - 1)) == 0; }

TColor4 Color4(std::uint32_t color) { return {{color, color, color, color}}; }

}  // namespace vx
