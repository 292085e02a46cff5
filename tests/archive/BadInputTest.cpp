/*
 * Corrupts the bytes of a small archive and checks that opening, scanning and reading all refuse
 * it with the expected error code and reason text, without changing the file. Further cases cover
 * bad record sizes, a damaged plain record and missing or wrong passwords, and show that a changed
 * first byte alone is accepted and is carried into a rebuilt file.
 */
#include "ArchiveFixture.hpp"

using namespace vx;

namespace {
// A one-record archive with its fields patched.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t at, std::int32_t value) {
    // The vector is taken by value, so each case patches its own copy of the good file.
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
}
} // namespace

TEST_F(ArchiveTest, MalformedIndexesAreRefused) {
    ASSERT_TRUE(Put("a.txt", "hello hello hello"));
    const auto good = File();
    // Offset 8 holds the key table position, as the cases below patch it; reading it here lets a
    // case target key table entry 0.
    const std::size_t table = static_cast<std::size_t>(IntAt(8));
    // A table past the end together with a changed first byte is reported as NotAnArchive, where
    // the same table offset alone gives Damaged.
    auto noMagic = Patched(good, 8, 0x7FFFFFF0);
    noMagic[0] = 'P';
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // Whether the key table was still loaded despite the failure; only the bad record offset
        // leaves one key counted.
        bool keysListed;
        TQrexError code;
        const char* reason;
    } cases[] = {
        {"negative count", Patched(good, 4, -1), false, TQrexError::Damaged, "negative record count"},
        {"count the file cannot back", Patched(good, 4, 0x7FFFFFFF), false, TQrexError::Damaged,
         "more than the key table can hold"},
        {"table past the end", Patched(good, 8, 0x7FFFFFF0), false, TQrexError::Damaged,
         "key table lies past the end of the file"},
        {"negative table offset", Patched(good, 8, -12), false, TQrexError::Damaged, "negative key table position"},
        {"key length past the end", Patched(good, table, 1000), false, TQrexError::Damaged,
         "key table entry 0 runs past the end"},
        {"record offset past the end", Patched(good, table + 9, 100000), true, TQrexError::Damaged,
         "record 0's header lies outside the file"},
        {"short header", std::vector<std::uint8_t>(good.begin(), good.begin() + 7), false, TQrexError::NotAnArchive,
         "too short to be an archive (7 bytes)"},
        {"foreign file", noMagic, false, TQrexError::NotAnArchive, "not an archive (key table lies past"},
    };
    // Each case overwrites the fixture's file and opens it with a separate read-only reader.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Path, c.bytes);
        TQrex reader;
        reader.SetFileName(Path);
        reader.SetOpenMode(opReadOnly);
        EXPECT_FALSE(reader.Open());
        EXPECT_EQ(reader.ErrorCode(), c.code);
        EXPECT_NE(reader.ErrorText().find(c.reason), std::string::npos) << reader.ErrorText();
        EXPECT_EQ(reader.RecordCount(), c.keysListed ? 1 : 0);
        // ScanIndex and ReadRecord must repeat the open failure with the same code and reason.
        EXPECT_FALSE(reader.ScanIndex([](const TRecordInfo&) { return true; }));
        EXPECT_EQ(reader.ErrorCode(), c.code);
        EXPECT_NE(reader.ErrorText().find(c.reason), std::string::npos) << reader.ErrorText();
        TBlock block;
        EXPECT_FALSE(reader.ReadRecord("a.txt", block));
        EXPECT_EQ(reader.ErrorCode(), c.code); // the same reason from every reading operation
        // Read-only operations must leave every byte as written.
        EXPECT_EQ(ReadBytes(Path), c.bytes); // never changed by reading
    }
}

// The first record's header starts at offset 12, so offsets 14 and 18 land in its header; "hello
// hello hello" is 17 bytes, so an OrigSize of 16 is one short.
TEST_F(ArchiveTest, RecordSizesTheFileCannotBackAreRefused) {
    ASSERT_TRUE(Put("a.txt", "hello hello hello"));
    const auto good = File();
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"PhysSize past the end", Patched(good, 18, 0x7FFFFFFF), "data lies past the end of the file"},
        {"negative PhysSize", Patched(good, 18, -1), "negative size"},
        {"OrigSize no stream can give", Patched(good, 14, 0x7FFFFFFF), "more than its stored data can hold"},
        {"negative OrigSize", Patched(good, 14, -5), "negative size"},
        {"OrigSize one too small", Patched(good, 14, 16), "does not decompress"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Path, c.bytes);
        TBlock block;
        // The fixture's archive, still open from SetUp, reads the rewritten file; every reason
        // carries the prefix "record a.txt: ".
        EXPECT_FALSE(Archive.ReadRecord("a.txt", block));
        EXPECT_EQ(Archive.ErrorCode(), TQrexError::Damaged);
        EXPECT_TRUE(Archive.ErrorText().starts_with("record a.txt: ")) << Archive.ErrorText();
        EXPECT_NE(Archive.ErrorText().find(c.reason), std::string::npos) << Archive.ErrorText();
    }
}

// "plain" is written before any key is set and "secret" after, so only "secret" needs the
// password.
TEST_F(ArchiveTest, ReadingSaysWhyARecordCannotBeHad) {
    ASSERT_TRUE(Put("plain", "plain data"));
    const char key[] = "swordfish";
    Archive.SetKey(key, 9);
    ASSERT_TRUE(Put("secret", "secret data"));
    auto bytes = File();
    // The first record's header starts at offset 12, so this byte is its first payload byte.
    bytes[12 + RecordHeaderSize] ^= 0xFF; // the first payload byte of "plain"
    WriteBytes(Path, bytes);
    const struct {
        const char* what;
        const char* key;
        const char* password;
        TQrexError code;
        const char* reason;
    } cases[] = {
        {"missing key", "nothing", "swordfish", TQrexError::NoRecord, "no record with the key nothing"},
        {"damaged plain record", "plain", "swordfish", TQrexError::Damaged, "record plain: its data"},
        {"no password", "secret", "", TQrexError::WrongPassword, "encrypted and no password is set"},
        {"wrong password", "secret", "marlin", TQrexError::WrongPassword, "wrong password or damaged record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty password sets a key of length zero.
        Archive.SetKey(c.password, static_cast<int>(std::strlen(c.password)));
        TBlock block;
        EXPECT_FALSE(Archive.ReadRecord(c.key, block));
        EXPECT_EQ(Archive.ErrorCode(), c.code);
        EXPECT_NE(Archive.ErrorText().find(c.reason), std::string::npos) << Archive.ErrorText();
    }
    // After the failures, one successful read must clear both the code and the text.
    Archive.SetKey(key, 9);
    EXPECT_EQ(Get("secret"), "secret data");
    EXPECT_EQ(Archive.ErrorCode(), TQrexError::None); // a success leaves no reason behind
    EXPECT_EQ(Archive.ErrorText(), "");
}

// Only the first byte is changed, with an intact table, so the archive still opens.
TEST_F(ArchiveTest, MagicIsNotChecked) {
    ASSERT_TRUE(Put("a", "x"));
    auto bytes = File();
    bytes[0] = 'X';
    WriteBytes(Path, bytes);
    ASSERT_TRUE(Archive.Open());
    EXPECT_EQ(Archive.RecordCount(), 1);
    // Removing the record rebuilds the file, which must keep the changed first byte.
    ASSERT_TRUE(Archive.RemoveRecord("a"));
    EXPECT_EQ(File()[0], 'X'); // copied into the rebuilt file
}
