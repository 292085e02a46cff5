// Windows bitmap files (BMP, DIB): 1, 4, 8, 16, 24 and 32 bits; plain,
// bit-field and run-length (RLE4, RLE8) forms; bottom-up and top-down; the
// old core header. Files of 24 bits or fewer load opaque; a 32-bit file
// keeps its fourth byte (or its alpha mask) as alpha.
#pragma once

#include "imaging/VornexaBmp.hpp"

#include <cstddef>
#include <cstdint>

namespace vx {

// A failed read leaves the bitmap as it was.
bool ReadBmp(const std::uint8_t* data, std::size_t size, TBitmapEx& bitmap);

}  // namespace vx
