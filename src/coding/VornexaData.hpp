// zlib streams of record payloads (RFC 1950: deflate, window bits 15,
// memory level 8, default strategy, one stream finished in one go).
#pragma once

#include <cstdint>

namespace vx {

enum TPackLevel : std::uint8_t { plFast = 0, plNormal = 1, plBest = 2 };

// The size of the complete stream (which may exceed the capacity, of which
// only the capacity's worth is copied), or 0 on failure.
std::int32_t CompressBuffer(const void* source, void* dest, std::int32_t sourceSize, std::int32_t destCapacity,
                            TPackLevel level);
// The size of the complete decompressed data, of which the first capacity
// bytes are copied; 0 on a damaged or cut stream and for an empty result.
std::int32_t DecompressBuffer(const void* source, void* dest, std::int32_t sourceSize, std::int32_t destCapacity);

// True when the source begins with a sound zlib stream of exactly
// expectedSize bytes, which are then in dest. Empty streams count.
bool InflateExact(const void* source, std::int32_t sourceSize, void* dest, std::int32_t expectedSize);

}  // namespace vx
