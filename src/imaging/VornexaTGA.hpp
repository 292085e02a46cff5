// Truevision TGA: true colour, 24 or 32 bits, plain or run-length packed.
#pragma once

#include "io/Streams.hpp"
#include "imaging/VornexaBmp.hpp"

#include <cstdint>
#include <string>

namespace vx {

bool LoadTarga(const std::string& path, TBitmapEx& bitmap);
// A failed read leaves the bitmap as it was.
bool ReadTarga(TStream& stream, TBitmapEx& bitmap);
// Fills byteCount bytes from run-length packets; a packet that would
// overfill the buffer is cut to fit. False when the stream ends first.
bool ReadTargaRle(TStream& stream, std::uint8_t* buffer, std::int64_t byteCount, int bytesPerPixel);
void FlipVertical(TBitmapEx& bitmap);
void MirrorHorizontal(TBitmapEx& bitmap);

}  // namespace vx
