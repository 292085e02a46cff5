// JPEG through libjpeg-turbo, at full size, into opaque 32-bit pixels.
#pragma once

#include "imaging/VornexaBmp.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vx {

bool LoadJpeg(const std::string& path, TBitmapEx& bitmap);
bool ReadJpegBytes(const std::uint8_t* data, std::size_t size, TBitmapEx& bitmap);

}  // namespace vx
