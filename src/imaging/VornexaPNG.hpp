// PNG through libpng: every colour type and bit depth decodes to 8-bit
// samples; alpha is kept for grey-alpha and RGBA images only (tRNS is
// ignored). Writing gives colour type 6.
#pragma once

#include "io/Streams.hpp"
#include "imaging/VornexaBmp.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vx {

bool ReadPng(TStream& stream, TBitmapEx& bitmap);
bool ReadPngBytes(const std::uint8_t* data, std::size_t size, TBitmapEx& bitmap);
bool LoadPng(const std::string& path, TBitmapEx& bitmap);
bool WritePng(TStream& stream, const TBitmapEx& bitmap, int level);
bool SavePng(const std::string& path, const TBitmapEx& bitmap, int level);

}  // namespace vx
