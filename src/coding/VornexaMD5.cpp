/*
 * Computes MD5 digests. MD5Init loads the starting state, and MD5Update keeps partial input in
 * ctx.Buffer and runs MD5Transform on each complete 64-byte block. MD5Final pads, appends the bit
 * count, copies out the state and wipes the context. Count holds the bit count as a low and a high
 * 32-bit word. The order is Init, any number of Updates, then Final, and Init again before any
 * reuse.
 */
#include "coding/VornexaMD5.hpp"

#include "io/SecureWipe.hpp"

#include <cstring>

namespace vx {

namespace {

// Every shift used by the steps lies between 4 and 23, so neither shift here reaches 32.
inline std::uint32_t Rotl(std::uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// The four rounds of RFC 1321, written out so that each step's constant,
// shift and message word are literals.
#define MD5_STEP(f, a, b, c, d, x, t, s)                                                                       \
    a += f(b, c, d) + (x) + (t);                                                                                \
    a = Rotl(a, s) + b;

#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

} // namespace

void MD5Transform(std::uint32_t state[4], const std::uint8_t block[64]) {
    std::uint32_t x[16];
    std::memcpy(x, block, 64); // little-endian host: the message words as RFC 1321 reads them
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    // Round one reads the message words in order 0 to 15, round two (1 + 5i) mod 16, round three
    // (5 + 3i) mod 16 and round four 7i mod 16.
    MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22)
    MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22)
    MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22)
    MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22)

    MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20)
    MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20)
    MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20)
    MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20)

    MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23)
    MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23)
    MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23)
    MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23)

    MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21)
    MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21)
    MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21)
    MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21)

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5Init(TMD5Context& ctx) {
    ctx.State[0] = 0x67452301;
    ctx.State[1] = 0xefcdab89;
    ctx.State[2] = 0x98badcfe;
    ctx.State[3] = 0x10325476;
    ctx.Count[0] = ctx.Count[1] = 0;
    std::memset(ctx.Buffer, 0, sizeof ctx.Buffer);
}

void MD5Update(TMD5Context& ctx, const void* data, std::uint32_t count) {
    const auto* in = static_cast<const std::uint8_t*>(data);
    // Bytes already buffered, derived from the bit count: after 70 bytes Count[0] is 560 and used
    // is 6.
    std::uint32_t used = (ctx.Count[0] >> 3) & 63;
    // Count 0x20000000 (512 MiB) shifts to 0 in the low word without a carry, and count >> 29 adds
    // 1 to the high word, giving 2^32 bits.
    const std::uint32_t bitsLow = count << 3;
    ctx.Count[0] += bitsLow;
    if (ctx.Count[0] < bitsLow) ++ctx.Count[1];
    ctx.Count[1] += count >> 29;

    if (used != 0) {
        const std::uint32_t room = 64 - used;
        // Too little to fill the buffer, so the input is only copied and no block is transformed.
        if (count < room) {
            std::memcpy(ctx.Buffer + used, in, count);
            return;
        }
        std::memcpy(ctx.Buffer + used, in, room);
        MD5Transform(ctx.State, ctx.Buffer);
        in += room;
        count -= room;
    }
    // Whole blocks are transformed straight from the input; fewer than 64 bytes are left for the
    // buffer.
    for (; count >= 64; in += 64, count -= 64) MD5Transform(ctx.State, in);
    std::memcpy(ctx.Buffer, in, count);
}

void MD5Final(TMD5Context& ctx, std::uint8_t digest[16]) {
    std::uint8_t lengthBytes[8];
    // Copied before padding because the padding updates also advance Count; on a little-endian
    // host this gives the 64-bit bit length low byte first.
    std::memcpy(lengthBytes, ctx.Count, 8);
    const std::uint32_t used = (ctx.Count[0] >> 3) & 63;
    static const std::uint8_t padding[64] = {0x80};
    // Pads until 56 bytes of the final block are used: with 60 bytes buffered, 60 bytes of padding
    // reach 120 and the 8 length bytes complete two blocks.
    MD5Update(ctx, padding, used < 56 ? 56 - used : 120 - used);
    MD5Update(ctx, lengthBytes, 8);
    std::memcpy(digest, ctx.State, 16);
    // Buffered input and state are cleared once the digest has been taken.
    SecureWipe(&ctx, sizeof ctx);
}

void MD5Digest(const void* data, std::uint32_t count, std::uint8_t digest[16]) {
    // Count is 32 bits, so one call covers at most 4 GiB minus one byte; longer data needs
    // MD5Update in parts.
    TMD5Context ctx;
    MD5Init(ctx);
    MD5Update(ctx, data, count);
    MD5Final(ctx, digest);
}

}  // namespace vx
