/*
 * Tests writing and reading records. A write under a key that folds equal to an existing one
 * removes the old record and appends the new one at the end under the new spelling. Encrypted
 * records depend on the key. Compression round-trips for every size and requires the expected size
 * to match exactly. A changed checksum makes a record unreadable.
 */
#include "ArchiveFixture.hpp"

#include "coding/VornexaMD5.hpp"

#include <cstring>

using namespace vx;

TEST_F(ArchiveTest, RoundTripAndReplacement) {
    ASSERT_TRUE(Put("README.TXT", "first"));
    ASSERT_TRUE(Put("other", "keep"));
    ASSERT_TRUE(Put("Readme.txt", "second"));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"other", "Readme.txt"})); // replaced, and now last
    EXPECT_EQ(Get("readme.txt"), "second");
    EXPECT_EQ(Get("other"), "keep");

    TMemoryStream stream;
    ASSERT_TRUE(Archive.ReadRecordToStream("other", stream));
    EXPECT_EQ(stream.Bytes(), Bytes("keep"));
    // An absent key fails.
    EXPECT_FALSE(Archive.ReadRecordToStream("absent", stream));
}

TEST_F(ArchiveTest, EmptyRecordReadsBackEmpty) {
    ASSERT_TRUE(Put("empty", ""));
    TBlock block;
    ASSERT_TRUE(Archive.ReadRecord("empty", block));
    EXPECT_EQ(block.Size, 0);
}

TEST_F(ArchiveTest, SecureRecords) {
    Archive.SetKey("password", 8);
    ASSERT_TRUE(Put("secret", std::string(1000, 's') + "tail"));
    const TRecordInfo info = *Archive.RecordInfo(0);
    EXPECT_TRUE(info.Secure);
    // A secure record sets the flag byte at 46 of the file and gets a nonzero initialization
    // vector.
    EXPECT_NE(info.InitVector[0] | info.InitVector[1], 0u);
    const auto bytes = File();
    EXPECT_EQ(bytes[46], 1);
    // The last PhysSize mod 8 bytes stay plain.
    const std::string data = std::string(1000, 's') + "tail";
    TBlock stream;
    // Compressing the same data again gives the plain stream, which is the same size as the stored
    // data.
    ASSERT_TRUE(Archive.CompressData(data.data(), static_cast<std::int32_t>(data.size()), stream));
    ASSERT_EQ(stream.Size, info.PhysSize);
    // The first block, zlib header and all, is encrypted (one byte alone
    // matches its plain self once in 256 random vectors; a block never does).
    EXPECT_FALSE(std::equal(stream.begin(), stream.begin() + 8, bytes.begin() + 56));
    // Only whole 8-byte blocks are encrypted: with a PhysSize of 19, the last 3 bytes match the
    // plain stream.
    const auto rest = static_cast<std::size_t>(info.PhysSize % 8);
    EXPECT_TRUE(std::equal(stream.end() - rest, stream.end(), bytes.begin() + 56 + info.PhysSize - static_cast<long>(rest)));
    TBlock plain;
    Archive.ResetKey();
    // Without a key the encrypted record cannot be read.
    EXPECT_FALSE(Archive.ReadRecord("secret", plain));

    TQrex reader; // another container with the same key reads it
    reader.SetFileName(Path);
    reader.SetKey("password", 8);
    ASSERT_TRUE(reader.ReadRecord("secret", plain));
    EXPECT_EQ(std::string(plain.begin(), plain.end()), std::string(1000, 's') + "tail");
    // A key that differs in one byte fails to read the record.
    reader.SetKey("passworx", 8);
    EXPECT_FALSE(reader.ReadRecord("secret", plain));

    ASSERT_TRUE(Put("open", "plain")); // written without a key: readable with or without one
    reader.SetKey("password", 8);
    EXPECT_TRUE(reader.ReadRecord("open", plain));
}

TEST_F(ArchiveTest, SetKeyTakesAtMost56Bytes) {
    const std::string sixty(60, 'k');
    Archive.SetKey(sixty.data(), 60);
    ASSERT_TRUE(Put("s", "data"));
    TQrex reader;
    reader.SetFileName(Path);
    // Only the first 56 bytes of the 60-byte key count, so a reader given those 56 bytes reads the
    // record.
    reader.SetKey(sixty.data(), 56);
    TBlock block;
    EXPECT_TRUE(reader.ReadRecord("s", block));
    // A zero length clears the key.
    Archive.SetKey("x", 0);
    EXPECT_FALSE(Archive.HasKey());
}

TEST_F(ArchiveTest, CompressCapacityCoversEverySize) {
    // Random data does not compress: the stream is larger than the input.
    for (std::int32_t n : {0, 10, 100, 70000}) {
        SCOPED_TRACE(std::to_string(n) + " bytes");
        const auto data = PseudoRandom(static_cast<std::size_t>(n), 5);
        TBlock packed, back;
        ASSERT_TRUE(Archive.CompressData(data.data(), n, packed));
        ASSERT_TRUE(Archive.DecompressData(packed.Data.get(), packed.Size, back, n));
        EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
        // Decompressing with an expected size one larger than the data fails, so the size must
        // match exactly.
        EXPECT_FALSE(Archive.DecompressData(packed.Data.get(), packed.Size, back, n + 1));
    }
}

TEST_F(ArchiveTest, ChecksumGuardsTheData) {
    ASSERT_TRUE(Put("a", "payload"));
    std::uint8_t digest[16];
    MD5Digest("payload", 7, digest);
    EXPECT_EQ(0, std::memcmp(Archive.RecordChecksum(0), digest, 16));
    auto bytes = File();
    // The record header starts at 12, with type (2), OrigSize (4), PhysSize (4) and date (8), so
    // the checksum starts at byte 30.
    bytes[30] ^= 1; // a checksum byte
    WriteBytes(Path, bytes);
    EXPECT_EQ(Get("a"), "<unreadable>");
}
