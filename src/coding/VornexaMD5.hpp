// MD5 message digests (RFC 1321): the checksum of every record's data.
#pragma once

#include <cstdint>

namespace vx {

struct TMD5Context {
    std::uint32_t State[4];
    std::uint32_t Count[2]; // message bits, low word first
    std::uint8_t Buffer[64];
};
static_assert(sizeof(TMD5Context) == 88);

using TMD5Digest = std::uint8_t[16];

void MD5Init(TMD5Context& ctx);
void MD5Update(TMD5Context& ctx, const void* data, std::uint32_t count);
// Writes the digest and wipes the context.
void MD5Final(TMD5Context& ctx, std::uint8_t digest[16]);
void MD5Transform(std::uint32_t state[4], const std::uint8_t block[64]);
void MD5Digest(const void* data, std::uint32_t count, std::uint8_t digest[16]);

}  // namespace vx
