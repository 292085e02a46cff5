/*
 * Checks the compression helpers: CompressBuffer at each pack level, DecompressBuffer and
 * InflateExact on whole, cut-short, padded and damaged streams, and the per-thread TDeflater
 * driven directly through Start, Run and Finished. CompressBuffer returns the full stream size
 * even when its output room is smaller. DecompressBuffer returns the size of the content and 0 on
 * failure. InflateExact demands that the stream length and the output size both fit exactly. The
 * last test shows that state left in the thread's deflater by one stream never reaches the next.
 */
#include "coding/VornexaData.hpp"
#include "coding/Deflater.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

using namespace vx;

// Exact bytes are pinned for empty input and for "abc" at plBest. The other levels are told apart
// by the second byte alone, and level 7 gives the same byte as plBest.
TEST(Compression, ExactStreams) {
    std::uint8_t out[64];
    // Even empty input makes an 8-byte stream.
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

// With room for only 100 bytes, CompressBuffer still returns the full size, and the 100 bytes it
// copies are the start of the full stream.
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
    // DecompressBuffer returns the length of the content, here 3 for "abc".
    EXPECT_EQ(3, DecompressBuffer(stream.data(), out, 11, 3));
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 3), Bytes("abc"));
    std::uint8_t two[2] = {};
    // With room for 2 bytes it still returns 3 and fills the two it has.
    EXPECT_EQ(3, DecompressBuffer(stream.data(), two, 11, 2));
    EXPECT_EQ(two[1], 'b');
    // An empty stream also returns 0, so 0 does not tell an empty stream from a failed one.
    EXPECT_EQ(0, DecompressBuffer(FromHex("78DA030000000001").data(), out, 8, 3)); // nothing in it

    auto trailing = stream;
    trailing.insert(trailing.end(), {1, 2, 3});
    // Bytes after the end of the stream are ignored.
    EXPECT_EQ(3, DecompressBuffer(trailing.data(), out, 14, 3));

    // Flipping one bit in any byte from the third on makes decompression fail with 0. The first
    // two bytes are not tried here.
    for (std::size_t i = 2; i < stream.size(); ++i) {
        auto damaged = stream;
        damaged[i] ^= 0x01;
        EXPECT_EQ(0, DecompressBuffer(damaged.data(), out, 11, 3)) << "byte " << i;
    }
    // The same stream without its last byte fails.
    EXPECT_EQ(0, DecompressBuffer(stream.data(), out, 10, 3)); // cut short
}

// The exact size is required: 3 for "abc", while 2 and 4 both fail. An empty stream into nullptr
// with size 0 succeeds, but a stream with content into 0 bytes fails.
TEST(Compression, InflateExactWantsTheWholeStreamAndItsSize) {
    const auto stream = FromHex("78DA4B4C4A0600024D0127");
    std::uint8_t out[4];
    EXPECT_TRUE(InflateExact(stream.data(), 11, out, 3));
    EXPECT_FALSE(InflateExact(stream.data(), 11, out, 2));
    EXPECT_FALSE(InflateExact(stream.data(), 11, out, 4));
    EXPECT_TRUE(InflateExact(FromHex("78DA030000000001").data(), 8, nullptr, 0));
    EXPECT_FALSE(InflateExact(stream.data(), 11, nullptr, 0));
}

// The per-thread deflater is reset, not rebuilt: a stream after others (of
// other levels, or abandoned half way) is the same as a first one, and
// input fed in pieces gives the bytes of one call, whatever the room for
// the output (records are compressed in chunks and must not change).
TEST(Compression, ReusedDeflaterGivesTheSameStreams) {
    // Pseudo-random bytes barely shrink, and 210000 bytes of room is enough for the stream.
    const auto data = PseudoRandom(200000, 4);
    std::vector<std::uint8_t> first(210000);
    const std::int32_t size = CompressBuffer(data.data(), first.data(), 200000, 210000, plBest);
    ASSERT_GT(size, 0);
    first.resize(static_cast<std::size_t>(size));

    // A plFast stream, then a Start and one Run that never finishes, leave the thread's deflater
    // in the middle of a stream.
    std::uint8_t tiny[64];
    CompressBuffer("abc", tiny, 3, sizeof tiny, plFast);
    TDeflater& deflater = TDeflater::ForThisThread();
    ASSERT_TRUE(deflater.Start(plBest));
    const std::uint8_t* in = data.data();
    std::size_t inLeft = 5000;
    std::uint8_t* out = tiny;
    std::size_t outLeft = sizeof tiny;
    // false means more input is to come, so the stream is left open.
    ASSERT_TRUE(deflater.Run(in, inLeft, out, outLeft, false)); // left unfinished

    std::vector<std::uint8_t> again(210000);
    // The same call must give the same size and bytes as the first one, despite the abandoned
    // stream.
    EXPECT_EQ(size, CompressBuffer(data.data(), again.data(), 200000, 210000, plBest));
    again.resize(static_cast<std::size_t>(size));
    EXPECT_EQ(first, again);

    // pieces holds exactly size bytes, so any output beyond one call's stream would run out of
    // room and fail the assertion below.
    std::vector<std::uint8_t> pieces(static_cast<std::size_t>(size));
    ASSERT_TRUE(deflater.Start(plBest));
    in = data.data();
    out = pieces.data();
    constexpr std::size_t Piece = 777;
    inLeft = 0;
    std::size_t fed = 0;
    // Input arrives 777 bytes at a time, and only once the previous piece is used up. The loop
    // relies on Run moving in and out forward and lowering inLeft.
    while (!deflater.Finished()) {
        if (inLeft == 0 && fed < data.size()) {
            inLeft = std::min<std::size_t>(Piece, data.size() - fed);
            fed += inLeft;
        }
        // Each call gets at most 100 bytes of output room, so Run must stop and resume many times
        // within one piece.
        std::size_t room = std::min<std::size_t>(100, pieces.size() - static_cast<std::size_t>(out - pieces.data()));
        ASSERT_GT(room, 0u) << "longer than one call's stream";
        // The last argument turns true once all 200000 bytes have been fed, which asks Run to
        // finish the stream.
        ASSERT_TRUE(deflater.Run(in, inLeft, out, room, fed == data.size()));
    }
    EXPECT_TRUE(deflater.Finished());
    // TotalOut counts every byte written since Start, over all the calls.
    EXPECT_EQ(static_cast<std::uint64_t>(size), deflater.TotalOut());
    EXPECT_EQ(first, pieces);
}
