// Blowfish in CBC mode for secure record payloads. The key schedule mixes
// each key word as W + (W & 0x00FFFFFF) into the P-array; archives written
// with it can only be read with it. A trailing part shorter than one block
// stays as it is.
#pragma once

#include <array>
#include <cstdint>

namespace vx {

struct TBlowfishContext {
    std::uint8_t InitVector[8];
    std::uint8_t Chain[8];
    std::uint32_t S[4][256];
    std::uint32_t P[18];
};
static_assert(sizeof(TBlowfishContext) == 4184);

void BlowfishInit(TBlowfishContext& ctx, const std::uint8_t* key, int keyLength, const std::uint8_t iv[8]);
void BlowfishEncryptBlock(const TBlowfishContext& ctx, const std::uint8_t in[8], std::uint8_t out[8]);
void BlowfishDecryptBlock(const TBlowfishContext& ctx, const std::uint8_t in[8], std::uint8_t out[8]);
void BlowfishEncryptCBC(TBlowfishContext& ctx, const std::uint8_t in[8], std::uint8_t out[8]);
void BlowfishDecryptCBC(TBlowfishContext& ctx, const std::uint8_t in[8], std::uint8_t out[8]);
void BlowfishBurn(TBlowfishContext& ctx);

// One CBC stream encrypted or decrypted in pieces: the same bytes as
// BlowfishEncrypt or BlowfishDecrypt of the whole, provided every piece
// but the last is a whole number of blocks. One chain does one direction.
class TBlowfishChain {
public:
    TBlowfishChain(const std::uint8_t* key, int keyLength, std::uint32_t w0, std::uint32_t w1);
    ~TBlowfishChain();
    TBlowfishChain(const TBlowfishChain&) = delete;
    TBlowfishChain& operator=(const TBlowfishChain&) = delete;
    // Encrypts the whole blocks of the piece in place; a trailing part
    // shorter than a block stays as it is.
    void Encrypt(std::uint8_t* buffer, std::int64_t size);
    // Decrypts the whole blocks of the piece in place, likewise.
    void Decrypt(std::uint8_t* buffer, std::int64_t size);

private:
    TBlowfishContext FContext;
    std::uint32_t FLeft = 0, FRight = 0; // the chaining value
};

// Whole buffers in place; the 8-byte vector is w0 then w1, each little-endian.
void BlowfishEncrypt(std::uint8_t* buffer, std::int64_t size, const std::uint8_t* key, int keyLength,
                     std::uint32_t w0, std::uint32_t w1);
void BlowfishDecrypt(std::uint8_t* buffer, std::int64_t size, const std::uint8_t* key, int keyLength,
                     std::uint32_t w0, std::uint32_t w1);

}  // namespace vx
