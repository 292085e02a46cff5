#include "coding/Blowfish.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace vx;

namespace {
const std::uint8_t ZeroIv[8] = {};
}

TEST(Blowfish, ZeroKeyMatchesThePublishedVector) {
    // Every key word is 0, so the altered schedule equals the published one.
    TBlowfishContext ctx;
    const std::uint8_t key[8] = {};
    BlowfishInit(ctx, key, 8, ZeroIv);
    const std::uint8_t plain[8] = {};
    std::uint8_t cipher[8];
    BlowfishEncryptBlock(ctx, plain, cipher);
    EXPECT_EQ(std::vector<std::uint8_t>(cipher, cipher + 8), FromHex("4EF997456198DD78"));
    std::uint8_t back[8];
    BlowfishDecryptBlock(ctx, cipher, back);
    EXPECT_EQ(0, std::memcmp(back, plain, 8));
}

TEST(Blowfish, KeyScheduleAddsTheLow24BitsOfEachWord) {
    // The published schedule gives 51866FD5B85ECB8A for all-ones key and block.
    TBlowfishContext ctx;
    const std::uint8_t ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    BlowfishInit(ctx, ones, 8, ZeroIv);
    std::uint8_t cipher[8];
    BlowfishEncryptBlock(ctx, ones, cipher);
    EXPECT_NE(std::vector<std::uint8_t>(cipher, cipher + 8), FromHex("51866FD5B85ECB8A"));
}

TEST(Blowfish, RoundTripKeepsTrailingBytesPlain) {
    const auto key = Bytes("correct horse");
    for (std::size_t size : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 1001u}) {
        const auto plain = PseudoRandom(size, static_cast<std::uint32_t>(size + 1));
        auto buffer = plain;
        BlowfishEncrypt(buffer.data(), static_cast<std::int64_t>(size), key.data(), static_cast<int>(key.size()), 0x12345678, 0x9ABCDEF0);
        const std::size_t whole = size / 8 * 8;
        EXPECT_TRUE(std::equal(buffer.begin() + static_cast<long>(whole), buffer.end(), plain.begin() + static_cast<long>(whole)));
        if (whole) {
            EXPECT_NE(buffer, plain);
        }
        BlowfishDecrypt(buffer.data(), static_cast<std::int64_t>(size), key.data(), static_cast<int>(key.size()), 0x12345678, 0x9ABCDEF0);
        EXPECT_EQ(buffer, plain) << size;
    }
}

TEST(Blowfish, CbcRelations) {
    const auto key = Bytes("k3y");
    const auto plain = PseudoRandom(32, 3);
    const std::uint32_t w0 = 0x04030201, w1 = 0x08070605;
    auto cipher = plain;
    BlowfishEncrypt(cipher.data(), 32, key.data(), 3, w0, w1);

    // First block: the block cipher on plaintext XOR the vector bytes (w0, w1 little-endian).
    TBlowfishContext ctx;
    BlowfishInit(ctx, key.data(), 3, ZeroIv);
    std::uint8_t first[8];
    for (int i = 0; i < 8; ++i) first[i] = static_cast<std::uint8_t>(plain[static_cast<std::size_t>(i)] ^ (i + 1));
    std::uint8_t expected[8];
    BlowfishEncryptBlock(ctx, first, expected);
    EXPECT_EQ(0, std::memcmp(expected, cipher.data(), 8));

    // A vector bit changes every block.
    auto other = plain;
    BlowfishEncrypt(other.data(), 32, key.data(), 3, w0 ^ 1, w1);
    for (int b = 0; b < 4; ++b) EXPECT_NE(0, std::memcmp(other.data() + 8 * b, cipher.data() + 8 * b, 8)) << b;

    // A flipped ciphertext bit in block 1 garbles block 1 and flips the same bit of block 2 only.
    auto damaged = cipher;
    damaged[8 + 3] ^= 0x10;
    BlowfishDecrypt(damaged.data(), 32, key.data(), 3, w0, w1);
    EXPECT_EQ(0, std::memcmp(damaged.data(), plain.data(), 8));
    EXPECT_NE(0, std::memcmp(damaged.data() + 8, plain.data() + 8, 8));
    EXPECT_EQ(damaged[16 + 3], plain[16 + 3] ^ 0x10);
    EXPECT_EQ(0, std::memcmp(damaged.data() + 24, plain.data() + 24, 8));
}

// A stream encrypted in pieces of whole blocks, the last piece with a
// trailing part, is the whole buffer encrypted at once.
TEST(Blowfish, ChainInPiecesMatchesTheWholeBuffer) {
    const auto key = Bytes("pieces");
    const auto plain = PseudoRandom(203, 7);
    auto whole = plain;
    BlowfishEncrypt(whole.data(), 203, key.data(), 6, 11, 22);
    auto pieces = plain;
    TBlowfishChain chain(key.data(), 6, 11, 22);
    std::size_t at = 0;
    for (const std::size_t piece : {std::size_t{8}, std::size_t{0}, std::size_t{64}, std::size_t{120}, std::size_t{11}}) {
        chain.Encrypt(pieces.data() + at, static_cast<std::int64_t>(piece));
        at += piece;
    }
    ASSERT_EQ(at, 203u);
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(std::vector<std::uint8_t>(pieces.end() - 3, pieces.end()),
              std::vector<std::uint8_t>(plain.end() - 3, plain.end())); // the part of a block stays plain
}
