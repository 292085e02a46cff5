/*
 * Implements Blowfish over 8-byte blocks read and written big-endian. Each BlowfishInit rebuilds
 * the context's P-array and S-boxes from the fixed tables and the key, and sets ctx.Chain to the
 * vector. The block functions only read the context, while the CBC functions also advance
 * ctx.Chain, so BlowfishInit must run before either. TBlowfishChain keeps its own context and the
 * chaining value as two 32-bit halves, so one stream can be processed over several calls, and it
 * wipes the context when destroyed.
 */
#include "coding/Blowfish.hpp"

#include "coding/BlowfishTables.hpp"
#include "io/SecureWipe.hpp"

#include <cstring>

namespace vx {

namespace {

// Reads four bytes as one word, most significant first: bytes 01 02 03 04 give 0x01020304; StoreBE
// is the exact inverse.
std::uint32_t LoadBE(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void StoreBE(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Four S-box lookups, the high byte into S[0], combined by additions that wrap modulo 2^32 and one
// XOR.
inline std::uint32_t F(const TBlowfishContext& c, std::uint32_t x) {
    return ((c.S[0][x >> 24] + c.S[1][(x >> 16) & 255]) ^ c.S[2][(x >> 8) & 255]) + c.S[3][x & 255];
}

inline void EncryptHalves(const TBlowfishContext& c, std::uint32_t& left, std::uint32_t& right) {
    std::uint32_t l = left ^ c.P[0], r = right;
    // Sixteen rounds, two per pass, using P[1] to P[16]; P[0] is applied before them and P[17]
    // after.
    for (int i = 1; i <= 15; i += 2) {
        r ^= F(c, l) ^ c.P[i];
        l ^= F(c, r) ^ c.P[i + 1];
    }
    r ^= c.P[17];
    left = r; // halves leave swapped: R first, then L
    right = l;
}

inline void DecryptHalves(const TBlowfishContext& c, std::uint32_t& left, std::uint32_t& right) {
    std::uint32_t l = left ^ c.P[17], r = right;
    // The same rounds with the P entries in reverse order, P[17] first and P[0] last, which undoes
    // EncryptHalves.
    for (int i = 16; i >= 2; i -= 2) {
        r ^= F(c, l) ^ c.P[i];
        l ^= F(c, r) ^ c.P[i - 1];
    }
    r ^= c.P[0];
    left = r;
    right = l;
}

// Key schedule for a whole buffer; the chaining block comes back as two halves.
void InitForBuffer(TBlowfishContext& ctx, const std::uint8_t* key, int keyLength, std::uint32_t w0, std::uint32_t w1,
                   std::uint32_t& chainLeft, std::uint32_t& chainRight) {
    // Vector bytes are taken little-endian from each word and then read back big-endian: w0 =
    // 0x04030201 gives iv bytes 01 02 03 04 and chainLeft 0x01020304.
    std::uint8_t iv[8];
    for (int i = 0; i < 4; ++i) {
        iv[i] = static_cast<std::uint8_t>(w0 >> (8 * i));
        iv[4 + i] = static_cast<std::uint8_t>(w1 >> (8 * i));
    }
    BlowfishInit(ctx, key, keyLength, iv);
    chainLeft = LoadBE(iv);
    chainRight = LoadBE(iv + 4);
}

} // namespace

void BlowfishInit(TBlowfishContext& ctx, const std::uint8_t* key, int keyLength, const std::uint8_t iv[8]) {
    std::memcpy(ctx.P, BlowfishInitialP.data(), sizeof ctx.P);
    for (int b = 0; b < 4; ++b) std::memcpy(ctx.S[b], BlowfishInitialS[static_cast<std::size_t>(b)].data(), sizeof ctx.S[b]);
    std::memcpy(ctx.InitVector, iv, 8);
    std::memcpy(ctx.Chain, iv, 8);

    // A key length of zero or less skips the mixing, leaving a schedule that depends on the tables
    // alone.
    if (keyLength > 0) {
        const auto n = static_cast<std::size_t>(keyLength);
        std::size_t j = 0;
        for (auto& p : ctx.P) {
            // Key bytes are used cyclically: with a 5-byte key the first word takes bytes 0 to 3
            // and the second takes bytes 4, 0, 1 and 2.
            const std::uint32_t w = (std::uint32_t{key[j]} << 24) | (std::uint32_t{key[(j + 1) % n]} << 16) |
                                    (std::uint32_t{key[(j + 2) % n]} << 8) | key[(j + 3) % n];
            p ^= w + (w & 0x00FFFFFFu);
            j = (j + 4) % n;
        }
    }

    // One block l, r carries on through all 521 encryptions (9 for P, 512 for the S-boxes), and
    // each encryption uses the entries replaced before it, so this order fixes every key schedule.
    std::uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        EncryptHalves(ctx, l, r);
        ctx.P[i] = l;
        ctx.P[i + 1] = r;
    }
    for (auto& box : ctx.S) {
        for (int i = 0; i < 256; i += 2) {
            EncryptHalves(ctx, l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
}

void BlowfishEncryptBlock(const TBlowfishContext& ctx, const std::uint8_t in[8], std::uint8_t out[8]) {
    std::uint32_t l = LoadBE(in), r = LoadBE(in + 4);
    EncryptHalves(ctx, l, r);
    StoreBE(out, l);
    StoreBE(out + 4, r);
}

void BlowfishDecryptBlock(const TBlowfishContext& ctx, const std::uint8_t in[8], std::uint8_t out[8]) {
    std::uint32_t l = LoadBE(in), r = LoadBE(in + 4);
    DecryptHalves(ctx, l, r);
    StoreBE(out, l);
    StoreBE(out + 4, r);
}

void BlowfishEncryptCBC(TBlowfishContext& ctx, const std::uint8_t in[8], std::uint8_t out[8]) {
    // Working through a copy lets in and out be the same buffer.
    std::uint8_t block[8];
    for (int i = 0; i < 8; ++i) block[i] = static_cast<std::uint8_t>(in[i] ^ ctx.Chain[i]);
    BlowfishEncryptBlock(ctx, block, out);
    std::memcpy(ctx.Chain, out, 8);
}

void BlowfishDecryptCBC(TBlowfishContext& ctx, const std::uint8_t in[8], std::uint8_t out[8]) {
    std::uint8_t cipher[8];
    // The cipher block is saved first because it becomes the next chaining value and out may
    // overwrite in.
    std::memcpy(cipher, in, 8);
    BlowfishDecryptBlock(ctx, cipher, out);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(out[i] ^ ctx.Chain[i]);
    std::memcpy(ctx.Chain, cipher, 8);
}

void BlowfishBurn(TBlowfishContext& ctx) {
    SecureWipe(&ctx, sizeof ctx);
}

TBlowfishChain::TBlowfishChain(const std::uint8_t* key, int keyLength, std::uint32_t w0, std::uint32_t w1) {
    InitForBuffer(FContext, key, keyLength, w0, w1, FLeft, FRight);
}

TBlowfishChain::~TBlowfishChain() {
    BlowfishBurn(FContext); // the key schedule; the chaining value is cipher text
}

void TBlowfishChain::Encrypt(std::uint8_t* buffer, std::int64_t size) {
    std::uint32_t cl = FLeft, cr = FRight; // chaining kept in registers: the arithmetic of BlowfishEncryptCBC
    // Only whole blocks are processed: with size 20 the blocks at 0 and 8 change and bytes 16 to
    // 19 stay as they are; a size below 8 changes nothing.
    for (std::int64_t b = 0; b + 8 <= size; b += 8) {
        std::uint8_t* p = buffer + b;
        std::uint32_t l = LoadBE(p) ^ cl, r = LoadBE(p + 4) ^ cr;
        EncryptHalves(FContext, l, r);
        StoreBE(p, l);
        StoreBE(p + 4, r);
        cl = l;
        cr = r;
    }
    // Stored back so that the next call continues the same CBC stream.
    FLeft = cl;
    FRight = cr;
}

void BlowfishEncrypt(std::uint8_t* buffer, std::int64_t size, const std::uint8_t* key, int keyLength,
                     std::uint32_t w0, std::uint32_t w1) {
    TBlowfishChain chain(key, keyLength, w0, w1);
    chain.Encrypt(buffer, size);
}

void TBlowfishChain::Decrypt(std::uint8_t* buffer, std::int64_t size) {
    std::uint32_t cl = FLeft, cr = FRight;
    for (std::int64_t b = 0; b + 8 <= size; b += 8) {
        std::uint8_t* p = buffer + b;
        // The cipher words, not the plain text, chain into the next block, so they are kept before
        // the block is overwritten.
        const std::uint32_t il = LoadBE(p), ir = LoadBE(p + 4);
        std::uint32_t l = il, r = ir;
        DecryptHalves(FContext, l, r);
        StoreBE(p, l ^ cl);
        StoreBE(p + 4, r ^ cr);
        cl = il;
        cr = ir;
    }
    FLeft = cl;
    FRight = cr;
}

void BlowfishDecrypt(std::uint8_t* buffer, std::int64_t size, const std::uint8_t* key, int keyLength,
                     std::uint32_t w0, std::uint32_t w1) {
    TBlowfishChain chain(key, keyLength, w0, w1);
    chain.Decrypt(buffer, size);
}

}  // namespace vx
