// The texture set: a 33-byte header and the rows of every texture in a
// stored pixel format. The payload of Image records, and the tail of Font
// records.
#pragma once

#include "io/Streams.hpp"
#include "imaging/VornexaBmp.hpp"

#include <cstdint>

namespace vx {

struct TTextureSetHeader {
    std::uint8_t Format = 0;
    std::int32_t PatternWidth = 0, PatternHeight = 0;
    std::int32_t VisibleWidth = 0, VisibleHeight = 0;
    std::int32_t PatternCount = 0;
    std::int32_t TextureWidth = 0, TextureHeight = 0, TextureCount = 0;
};
constexpr std::int32_t TextureSetHeaderSize = 33;

void EncodeTextureSetHeader(const TTextureSetHeader& header, std::uint8_t out[TextureSetHeaderSize]);
TTextureSetHeader DecodeTextureSetHeader(const std::uint8_t in[TextureSetHeaderSize]);

// Writes the header and every row of the bitmap (TextureWidth pixels each).
bool WriteTextureSet(TStream& stream, const TBitmapEx& bitmap, const TTextureSetHeader& header);
// Reads a set into a bitmap of TextureWidth x (TextureCount x U) pixels,
// U being the rows of whole cell rows per texture. The header comes back
// whenever its 33 bytes were read. A header this system cannot have
// written (format above 10, pattern height below 1, negative sizes) or one
// whose pixels the rest of the stream cannot back is refused before
// anything is allocated, the bitmap untouched.
bool ReadTextureSet(TStream& stream, TBitmapEx& bitmap, TTextureSetHeader& header);

}  // namespace vx
