#include "ArchiveFixture.hpp"

using namespace vx;

namespace {
// A one-record archive with its fields patched.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t at, std::int32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
}
} // namespace

TEST_F(ArchiveTest, MalformedIndexesAreRefused) {
    ASSERT_TRUE(Put("a.txt", "hello hello hello"));
    const auto good = File();
    const std::size_t table = static_cast<std::size_t>(IntAt(8));
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool keysListed;
    } cases[] = {
        {"negative count", Patched(good, 4, -1), false},
        {"count the file cannot back", Patched(good, 4, 0x7FFFFFFF), false},
        {"table past the end", Patched(good, 8, 0x7FFFFFF0), false},
        {"negative table offset", Patched(good, 8, -12), false},
        {"key length past the end", Patched(good, table, 1000), false},
        {"record offset past the end", Patched(good, table + 9, 100000), true},
        {"short header", std::vector<std::uint8_t>(good.begin(), good.begin() + 7), false},
    };
    for (const auto& c : cases) {
        WriteBytes(Path, c.bytes);
        TQrex reader;
        reader.SetFileName(Path);
        reader.SetOpenMode(opReadOnly);
        EXPECT_FALSE(reader.Open()) << c.what;
        EXPECT_EQ(reader.RecordCount(), c.keysListed ? 1 : 0) << c.what;
        TBlock block;
        EXPECT_FALSE(reader.ReadRecord("a.txt", block)) << c.what;
        EXPECT_EQ(ReadBytes(Path), c.bytes) << c.what; // never changed by reading
    }
}

TEST_F(ArchiveTest, RecordSizesTheFileCannotBackAreRefused) {
    ASSERT_TRUE(Put("a.txt", "hello hello hello"));
    const auto good = File();
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"PhysSize past the end", Patched(good, 18, 0x7FFFFFFF)},
        {"negative PhysSize", Patched(good, 18, -1)},
        {"OrigSize no stream can give", Patched(good, 14, 0x7FFFFFFF)},
        {"negative OrigSize", Patched(good, 14, -5)},
        {"OrigSize one too small", Patched(good, 14, 16)},
    };
    for (const auto& c : cases) {
        WriteBytes(Path, c.bytes);
        TBlock block;
        EXPECT_FALSE(Archive.ReadRecord("a.txt", block)) << c.what;
    }
}

TEST_F(ArchiveTest, MagicIsNotChecked) {
    ASSERT_TRUE(Put("a", "x"));
    auto bytes = File();
    bytes[0] = 'X';
    WriteBytes(Path, bytes);
    ASSERT_TRUE(Archive.Open());
    EXPECT_EQ(Archive.RecordCount(), 1);
    ASSERT_TRUE(Archive.RemoveRecord("a"));
    EXPECT_EQ(File()[0], 'X'); // copied into the rebuilt file
}
