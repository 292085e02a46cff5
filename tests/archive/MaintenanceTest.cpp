/*
 * Tests the maintenance operations: removing, renaming, swapping and sorting records. A removal
 * rewrites the records contiguously from offset 12 in key-table order, including any order left by
 * earlier swaps, and puts the new file in place by a rename. A rename to a shorter key keeps the
 * file size. Sorting by type is stable and is written to disk, where a fresh reader sees the same
 * order.
 */
#include "ArchiveFixture.hpp"

#include <sys/stat.h>

using namespace vx;

TEST_F(ArchiveTest, RemovalRebuildsInKeyTableOrder) {
    ASSERT_TRUE(Put("one", "1111"));
    ASSERT_TRUE(Put("two", "22222222"));
    ASSERT_TRUE(Put("three", "3"));
    // p2 is the stored size of "two". After the removal it lies at 12 and "three" lies at 56 + p2,
    // that is 12 plus a 44-byte record header plus p2.
    const std::int32_t p2 = Archive.RecordPhysSize(1);
    ::chmod(Path.c_str(), 0640);
    ASSERT_TRUE(Archive.RemoveRecord("ONE"));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"two", "three"}));
    EXPECT_EQ(Archive.RecordInfo(0)->Offset, 12);
    EXPECT_EQ(Archive.RecordInfo(1)->Offset, 56 + p2);
    // Each key-table entry is 8 bytes plus its key: 8 + 3 for "two" and 8 + 5 for "three".
    EXPECT_EQ(File().size(), static_cast<std::size_t>(IntAt(8)) + 2 * 8 + 3 + 5);
    EXPECT_EQ(Get("three"), "3");
    // Put in place by a rename: nothing left beside it, permissions kept.
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"a.qrex"}));
    struct stat info {};
    ::stat(Path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The removed key is gone, so a second removal fails.
    EXPECT_FALSE(Archive.RemoveRecord("one"));
}

TEST_F(ArchiveTest, RemovingTheOnlyRecordLeavesAnEmptyArchive) {
    ASSERT_TRUE(Put("only", "x"));
    ASSERT_TRUE(Archive.RemoveRecord("only"));
    EXPECT_EQ(File(), FromHex("51726578 00000000 0C000000"));
}

TEST_F(ArchiveTest, RenameToShorterKeyLeavesStaleBytesThatReadersIgnore) {
    ASSERT_TRUE(Put("a-long-key.txt", "x"));
    const auto before = File().size();
    ASSERT_TRUE(Archive.RenameRecord("a-long-key.txt", "b.txt"));
    EXPECT_EQ(File().size(), before);
    TQrex reader;
    reader.SetFileName(Path);
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(reader.RecordKey(0), "b.txt");
    EXPECT_EQ(Get("b.txt"), "x");
}

TEST_F(ArchiveTest, RenameRefusesKeysInUse) {
    ASSERT_TRUE(Put("a.txt", "a"));
    ASSERT_TRUE(Put("B.TXT", "b"));
    // A new key that folds equal to any present key is refused, even when it is the record's own
    // key in another case.
    EXPECT_FALSE(Archive.RenameRecord("a.txt", "A.TXT"));
    EXPECT_FALSE(Archive.RenameRecord("a.txt", "b.txt"));
    EXPECT_FALSE(Archive.RenameRecord("none", "c.txt"));
    EXPECT_TRUE(Archive.RenameRecord("a.txt", "C.txt"));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"C.txt", "B.TXT"}));
}

TEST_F(ArchiveTest, SwapThenRemovePutsRecordsInSwappedOrder) {
    ASSERT_TRUE(Put("r0", "0"));
    ASSERT_TRUE(Put("r1", "1"));
    ASSERT_TRUE(Put("r2", "2"));
    // Swapping a record with itself succeeds; index 3 is past the last record.
    EXPECT_TRUE(Archive.SwapRecords(0, 0));
    EXPECT_FALSE(Archive.SwapRecords(0, 3));
    ASSERT_TRUE(Archive.SwapRecords(0, 2));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"r2", "r1", "r0"}));
    ASSERT_TRUE(Archive.RemoveRecord("r1"));
    EXPECT_EQ(Archive.RecordInfo(0)->Offset, 12);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"r2", "r0"}));
}

TEST_F(ArchiveTest, SortIsStableByType) {
    const std::pair<const char*, std::uint16_t> records[] = {{"p", 2}, {"q", 1}, {"r", 3}, {"s", 1}, {"t", 2}};
    for (const auto& [key, type] : records) ASSERT_TRUE(Put(key, key, type));
    ASSERT_TRUE(Archive.RemoveRecord("nothing") == false);
    ASSERT_TRUE(Archive.SortRecords());
    // Type 1 comes first (q, s), then type 2 (p, t), then type 3 (r). Records of equal type keep
    // their insertion order.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"q", "s", "p", "t", "r"}));
    TQrex reader;
    reader.SetFileName(Path);
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(reader.RecordKey(4), "r");
}
