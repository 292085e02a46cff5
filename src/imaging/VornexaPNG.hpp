// PNG through libpng: every colour type and bit depth decodes to 8-bit
// samples; alpha is kept for grey-alpha and RGBA images only (tRNS is
// ignored). Writing gives colour type 6.
#pragma once

#include "io/Streams.hpp"
#include "imaging/VornexaBmp.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vx {

bool ReadPng(TStream& stream, TBitmapEx& bitmap);
bool ReadPngBytes(const std::uint8_t* data, std::size_t size, TBitmapEx& bitmap);
bool LoadPng(const std::string& path, TBitmapEx& bitmap);
bool WritePng(TStream& stream, const TBitmapEx& bitmap, int level);
bool SavePng(const std::string& path, const TBitmapEx& bitmap, int level);

// Draws rows [top, top + rows) of a picture into the band (its width,
// at least `rows` high); false stops the writing.
using TBandPainter = std::function<bool(TBitmapEx& band, std::int32_t top, std::int32_t rows)>;
// A picture too large to hold, written as it is drawn, band by band.
bool WritePngBands(TStream& stream, std::int32_t width, std::int32_t height, std::int32_t bandHeight, int level,
                   const TBandPainter& paint);
bool SavePngBands(const std::string& path, std::int32_t width, std::int32_t height, std::int32_t bandHeight,
                  int level, const TBandPainter& paint);

}  // namespace vx
