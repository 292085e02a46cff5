/*
 * Checks MD5Digest against known digests of short messages, and checks that MD5Init, MD5Update and
 * MD5Final give the same digest however the input is split, leaving the context zeroed.
 */
#include "coding/VornexaMD5.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace vx;

namespace {

// Prints the 16 digest bytes as 32 lowercase hex digits. Each snprintf writes two digits and a
// terminating zero, so the last call ends the string at hex[32].
std::string HexDigest(const std::string& message) {
    std::uint8_t d[16];
    MD5Digest(message.data(), static_cast<std::uint32_t>(message.size()), d);
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return hex;
}

} // namespace

TEST(Md5, Rfc1321Suite) {
    const std::pair<std::string, std::string> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [message, digest] : suite) EXPECT_EQ(HexDigest(message), digest) << '"' << message << '"';
}

TEST(Md5, PiecesOfAnySizeGiveTheSameDigest) {
    const auto data = PseudoRandom(1000, 7);
    std::uint8_t whole[16];
    MD5Digest(data.data(), 1000, whole);
    // Piece sizes near 64, MD5's block length, make pieces end inside a block, on its edge and
    // past it.
    for (std::uint32_t piece : {1u, 3u, 63u, 64u, 65u, 127u, 500u}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        TMD5Context ctx;
        MD5Init(ctx);
        for (std::uint32_t at = 0; at < 1000; at += piece) MD5Update(ctx, data.data() + at, std::min(piece, 1000 - at));
        std::uint8_t digest[16];
        MD5Final(ctx, digest);
        EXPECT_EQ(0, std::memcmp(whole, digest, 16));
        const auto* raw = reinterpret_cast<const std::uint8_t*>(&ctx);
        // After MD5Final every byte of the context is zero.
        EXPECT_TRUE(std::all_of(raw, raw + sizeof ctx, [](std::uint8_t b) { return b == 0; }));
    }
}
