#include "coding/VornexaData.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

using namespace vx;

TEST(Compression, ExactStreams) {
    std::uint8_t out[64];
    EXPECT_EQ(8, CompressBuffer("", out, 0, sizeof out, plBest));
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), FromHex("78DA030000000001"));
    ASSERT_EQ(11, CompressBuffer("abc", out, 3, sizeof out, plBest));
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 11), FromHex("78DA4B4C4A0600024D0127"));
    CompressBuffer("abc", out, 3, sizeof out, plFast);
    EXPECT_EQ(out[1], 0x01);
    CompressBuffer("abc", out, 3, sizeof out, plNormal);
    EXPECT_EQ(out[1], 0x9C);
    CompressBuffer("abc", out, 3, sizeof out, static_cast<TPackLevel>(7));
    EXPECT_EQ(out[1], 0xDA);
}

TEST(Compression, SmallCapacityCopiesPartButCountsAll) {
    const auto data = PseudoRandom(5000, 9);
    std::vector<std::uint8_t> big(6000), small(100);
    const std::int32_t full = CompressBuffer(data.data(), big.data(), 5000, 6000, plBest);
    EXPECT_EQ(full, CompressBuffer(data.data(), small.data(), 5000, 100, plBest));
    EXPECT_TRUE(std::equal(small.begin(), small.end(), big.begin()));
}

TEST(Compression, Decompression) {
    const auto stream = FromHex("78DA4B4C4A0600024D0127");
    std::uint8_t out[3] = {};
    EXPECT_EQ(3, DecompressBuffer(stream.data(), out, 11, 3));
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 3), Bytes("abc"));
    std::uint8_t two[2] = {};
    EXPECT_EQ(3, DecompressBuffer(stream.data(), two, 11, 2));
    EXPECT_EQ(two[1], 'b');
    EXPECT_EQ(0, DecompressBuffer(FromHex("78DA030000000001").data(), out, 8, 3)); // nothing in it

    auto trailing = stream;
    trailing.insert(trailing.end(), {1, 2, 3});
    EXPECT_EQ(3, DecompressBuffer(trailing.data(), out, 14, 3));

    for (std::size_t i = 2; i < stream.size(); ++i) {
        auto damaged = stream;
        damaged[i] ^= 0x01;
        EXPECT_EQ(0, DecompressBuffer(damaged.data(), out, 11, 3)) << "byte " << i;
    }
    EXPECT_EQ(0, DecompressBuffer(stream.data(), out, 10, 3)); // cut short
}

TEST(Compression, InflateExactWantsTheWholeStreamAndItsSize) {
    const auto stream = FromHex("78DA4B4C4A0600024D0127");
    std::uint8_t out[4];
    EXPECT_TRUE(InflateExact(stream.data(), 11, out, 3));
    EXPECT_FALSE(InflateExact(stream.data(), 11, out, 2));
    EXPECT_FALSE(InflateExact(stream.data(), 11, out, 4));
    EXPECT_TRUE(InflateExact(FromHex("78DA030000000001").data(), 8, nullptr, 0));
    EXPECT_FALSE(InflateExact(stream.data(), 11, nullptr, 0));
}
