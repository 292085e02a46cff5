#include "ArchiveFixture.hpp"

#include "io/DateTime.hpp"

using namespace vx;

TEST_F(ArchiveTest, FreshArchiveIsTwelveBytes) {
    EXPECT_EQ(File(), FromHex("51726578 00000000 0C000000"));
    EXPECT_EQ(Archive.RecordCount(), 0);
}

TEST_F(ArchiveTest, FirstRecordLayout) {
    ASSERT_TRUE(Put("a.txt", "hello"));
    const auto bytes = File();
    const std::int32_t p = Archive.RecordPhysSize(0);
    EXPECT_EQ(IntAt(4), 1);
    EXPECT_EQ(IntAt(8), 56 + p);
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(69 + p));
    EXPECT_EQ(bytes[12], 2); // type word
    EXPECT_EQ(IntAt(14), 5); // OrigSize
    EXPECT_EQ(IntAt(18), p);
    EXPECT_EQ(bytes[46], 0); // Secure
    EXPECT_TRUE(std::all_of(bytes.begin() + 48, bytes.begin() + 56, [](auto b) { return b == 0; }));
    EXPECT_EQ(bytes[56], 0x78); // the payload is the plain zlib stream
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 13, bytes.end()), FromHex("05000000 612E747874 0C000000"));
    // The date is the moment of writing, days since 1899-12-30.
    EXPECT_NEAR(Archive.RecordDate(0), DateTimeNow(), 1.0 / 86400 * 5);
}

TEST_F(ArchiveTest, DateEncoding) {
    EXPECT_EQ(DateTimeText(38353.5), "01-01-2005, 12:00");
    EXPECT_EQ(DateTimeText(38416.0 + 17.0 / 24 + 4.0 / 1440), "05-03-2005, 17:04");
    EXPECT_EQ(DateTimeIso(38353.5), "2005-01-01T12:00:00");
    // Before the epoch the whole part is still the day and the fraction the time of day.
    EXPECT_EQ(DateTimeText(-1.5), "29-12-1899, 12:00");
    EXPECT_EQ(DateTimeText(-0.25), "30-12-1899, 06:00");
    EXPECT_EQ(DateTimeIso(-2.75), "1899-12-28T18:00:00");
    EXPECT_EQ(DateTimeText(-1.0 - 0.9999999999), "30-12-1899, 00:00"); // rounds up to midnight
    // The ends of the years a date may name: four digits of year, padded.
    EXPECT_EQ(DateTimeIso(-693593.0), "0001-01-01T00:00:00");
    EXPECT_EQ(DateTimeText(-1e300), "01-01-0001, 00:00");
    EXPECT_EQ(DateTimeText(2958465.9), "31-12-9999, 21:36");
}

TEST_F(ArchiveTest, QueriesOutOfRange) {
    ASSERT_TRUE(Put("a.txt", "x"));
    EXPECT_EQ(Archive.RecordKey(-1), "[invalid-record-#]");
    EXPECT_EQ(Archive.RecordType(1), 0u);
    EXPECT_EQ(Archive.RecordChecksum(1), nullptr);
    EXPECT_NEAR(Archive.RecordDate(1), DateTimeNow(), 0.001);
    EXPECT_FALSE(Archive.RecordSecure(-5));
}

TEST_F(ArchiveTest, KeysFoldOnlyAsciiLetters) {
    ASSERT_TRUE(Put("a.txt", "x"));
    ASSERT_TRUE(Put("\xC0", "y")); // À in the single-byte code page
    EXPECT_EQ(Archive.FindRecord("A.TXT"), 0);
    EXPECT_EQ(Archive.FindRecord("\xE0"), -1); // à is another key
    EXPECT_EQ(Archive.FindRecord("\xC0"), 1);
}

TEST_F(ArchiveTest, OpenModes) {
    ASSERT_TRUE(Put("a.txt", "x"));
    TQrex other;
    other.SetFileName(Path);
    other.SetOpenMode(opReadOnly);
    ASSERT_TRUE(other.Open());
    EXPECT_EQ(other.RecordCount(), 1);
    EXPECT_FALSE(other.WriteRecord("b", "y", 1, 2));
    EXPECT_FALSE(other.RenameRecord("a.txt", "b"));
    EXPECT_FALSE(other.SwapRecords(0, 0));

    other.SetOpenMode(opOverwrite);
    EXPECT_FALSE(other.RemoveRecord("a.txt")); // refused: it would empty the archive first
    EXPECT_EQ(File().size(), static_cast<std::size_t>(IntAt(8) + 13));
    ASSERT_TRUE(other.Open());
    EXPECT_EQ(File(), FromHex("51726578 00000000 0C000000"));

    TQrex missing;
    missing.SetFileName(Dir / "none.qrex");
    missing.SetOpenMode(opReadOnly);
    EXPECT_FALSE(missing.Open());
    missing.SetOpenMode(opUpdate);
    EXPECT_TRUE(missing.Open());
    EXPECT_EQ(ReadBytes(Dir / "none.qrex").size(), 12u);
}
