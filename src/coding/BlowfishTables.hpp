/*
 * Declares the fixed initial P-array and four S-boxes that BlowfishInit copies before keying.
 */
#pragma once

#include <array>
#include <cstdint>

namespace vx {

extern const std::array<std::uint32_t, 18> BlowfishInitialP;
extern const std::array<std::array<std::uint32_t, 256>, 4> BlowfishInitialS;

}  // namespace vx
