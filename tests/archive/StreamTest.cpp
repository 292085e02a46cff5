// Records streamed into place, rebuilds that copy runs of records, and
// lookups and removals that do not walk the whole index per key.
#include "ArchiveFixture.hpp"

#include "archive/ArchiveLayout.hpp"
#include "io/StreamEx.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <random>

using namespace vx;

namespace {

// Bytes that deflate cannot shrink: the stream then spans several written pieces.
std::string Noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// A source that counts what is read from it.
class TCountingStream final : public TStream {
public:
    explicit TCountingStream(std::string bytes) : FBytes(std::move(bytes)) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        const auto n = std::min<std::int64_t>(count, static_cast<std::int64_t>(FBytes.size()) - FAt);
        std::memcpy(buffer, FBytes.data() + FAt, static_cast<std::size_t>(n));
        FAt += n;
        ReadBytes += n;
        return n;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return -1; }
    std::int64_t Size() override { return static_cast<std::int64_t>(FBytes.size()); }
    bool SetSize(std::int64_t) override { return false; }
    std::int64_t ReadBytes = 0;

private:
    std::string FBytes;
    std::int64_t FAt = 0;
};

bool PutStreamed(TQrex& archive, const std::string& key, const std::string& data, std::uint16_t type = 2) {
    TMemoryStream source(std::vector<std::uint8_t>(data.begin(), data.end()));
    return archive.WriteRecordFrom(key, source, static_cast<std::int64_t>(data.size()), type, 45000.0);
}

class StreamedRecordTest : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        Archive.SetFixedRecordDate(45000.0);
        Other.SetFileName(Dir / "b.qrex");
        Other.SetFixedRecordDate(45000.0);
        ASSERT_TRUE(Other.Open());
    }
    std::string OtherPath() const { return Dir / "b.qrex"; }
    TQrex Other;
};

} // namespace

// Written whole or streamed a piece at a time, an archive comes out byte for
// byte the same: empty, tiny, at and past the piece size, and data deflate
// cannot shrink, whose stream spans several written pieces; appended and
// replacing.
TEST_F(StreamedRecordTest, StreamedRecordsLeaveTheBytesOfWholeOnes) {
    const struct {
        const char* Name;
        std::string Data;
    } cases[] = {
        {"empty", ""},
        {"tiny", "hello"},
        {"one piece", std::string(1 << 20, 'p')},
        {"past a piece", std::string((1 << 20) + 13, 'q') + "tail"},
        {"noise", Noise(3 * (1 << 20) + 5, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string key = std::string("k-") + c.Name;
        ASSERT_TRUE(Put(key, c.Data));
        ASSERT_TRUE(PutStreamed(Other, key, c.Data)) << Other.ErrorText();
        EXPECT_EQ(File(), ReadBytes(OtherPath()));
    }
    // A replacement rebuilds with the new record last, both ways alike.
    ASSERT_TRUE(Put("K-TINY", Noise(70000, 2)));
    ASSERT_TRUE(PutStreamed(Other, "K-TINY", Noise(70000, 2)));
    EXPECT_EQ(File(), ReadBytes(OtherPath()));
    EXPECT_EQ(Other.RecordCount(), 5);
    EXPECT_EQ(Other.RecordKey(4), "K-TINY");
}

// The cipher runs over the stream in pieces: records whose stream is longer
// than a piece and not a whole number of blocks read back with the key.
TEST_F(StreamedRecordTest, StreamedSecureRecordsReadBack) {
    Other.SetKey("secret", 6);
    for (const std::size_t size : {std::size_t{3}, std::size_t{4099}, std::size_t{(3 << 20) + 3}}) {
        SCOPED_TRACE(size);
        const std::string data = Noise(size, static_cast<unsigned>(size));
        const std::string key = "s" + std::to_string(size);
        ASSERT_TRUE(PutStreamed(Other, key, data));
        TBlock back;
        ASSERT_TRUE(Other.ReadRecord(key, back)) << Other.ErrorText();
        EXPECT_EQ(std::string(back.begin(), back.end()), data);
        EXPECT_TRUE(Other.RecordSecure(Other.FindRecord(key)));
    }
}

// A source that ends before its stated size stores nothing and says so.
TEST_F(StreamedRecordTest, AShortSourceLeavesTheArchiveAsItWas) {
    ASSERT_TRUE(PutStreamed(Other, "a", "first"));
    const auto before = ReadBytes(OtherPath());
    TCountingStream source(Noise(5000, 3));
    EXPECT_FALSE(Other.WriteRecordFrom("b", source, 9000, 2, 45000.0));
    EXPECT_NE(Other.ErrorText().find("cannot read"), std::string::npos) << Other.ErrorText();
    EXPECT_EQ(ReadBytes(OtherPath()), before);
    EXPECT_EQ(Other.RecordCount(), 1);
}

// An archive whose key table sits just below the largest size (a sparse
// file): a record that cannot fit is refused with the reason, without being
// read when even the best compression could not make it fit, and as soon as
// its stream passes the room otherwise; the archive stays as it was.
TEST_F(ArchiveTest, ARecordPastTheLargestSizeIsRefusedAsSoonAsThatIsCertain) {
    const std::int64_t tableAt = layout::MaxArchiveSize - 3000;
    {
        TRecordInfo big;
        big.Key = "big";
        big.Offset = ArchiveHeaderSize;
        big.DataType = 2;
        big.PhysSize = static_cast<std::int32_t>(tableAt - ArchiveHeaderSize - RecordHeaderSize);
        std::uint8_t bytes[ArchiveHeaderSize + RecordHeaderSize];
        layout::EncodeHeader({{'Q', 'r', 'e', 'x'}, 1, static_cast<std::int32_t>(tableAt)}, bytes);
        layout::EncodeRecordHeader(big, bytes + ArchiveHeaderSize);
        TRecordIndex index;
        index.Add(big);
        std::vector<std::uint8_t> table;
        layout::AppendTable(index, table);
        const int handle = ::open(Path.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(handle, 0);
        ASSERT_EQ(::pwrite(handle, bytes, sizeof bytes, 0), static_cast<ssize_t>(sizeof bytes));
        ASSERT_EQ(::pwrite(handle, table.data(), table.size(), tableAt), static_cast<ssize_t>(table.size()));
        ::close(handle);
    }
    const auto tail = [&] {
        std::vector<std::uint8_t> bytes(64);
        const int handle = ::open(Path.c_str(), O_RDONLY);
        const off_t size = ::lseek(handle, 0, SEEK_END);
        const ssize_t got = ::pread(handle, bytes.data(), bytes.size(), size - 64);
        ::close(handle);
        bytes.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        return std::make_pair(static_cast<std::int64_t>(size), bytes);
    };
    const auto before = tail();
    ASSERT_TRUE(Archive.Open());
    ASSERT_EQ(Archive.RecordCount(), 1);

    const struct {
        const char* Name;
        std::string Data;
        bool ReadAtAll;
    } cases[] = {
        {"certain from the size alone", std::string(4 << 20, 'z'), false},
        {"certain once the stream passes the room", Noise(1 << 20, 4), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCountingStream source(c.Data);
        EXPECT_FALSE(Archive.WriteRecordFrom("new", source, static_cast<std::int64_t>(c.Data.size()), 2, 45000.0));
        EXPECT_NE(Archive.ErrorText().find("2 GiB"), std::string::npos) << Archive.ErrorText();
        EXPECT_EQ(source.ReadBytes > 0, c.ReadAtAll);
        EXPECT_EQ(tail(), before);
        EXPECT_EQ(Dir.Names(), std::vector<std::string>{"a.qrex"}); // no journal, no temp file
        EXPECT_EQ(Archive.RecordCount(), 1);
    }
    TCountingStream source("x");
    EXPECT_FALSE(Archive.WriteRecordFrom("huge", source, std::int64_t{1} << 31, 2, 45000.0));
    EXPECT_NE(Archive.ErrorText().find("less than 2 GiB"), std::string::npos) << Archive.ErrorText();
}

// Records copied by a rebuild keep their bytes whatever runs they fall in:
// removals at the start, in the middle and at the end, after a swap that
// breaks the file order, and with a replacement among them.
TEST_F(ArchiveTest, RebuildsCopyRunsOfRecordsByteForByte) {
    std::vector<std::string> data;
    for (int i = 0; i < 8; ++i) {
        data.push_back(Noise(static_cast<std::size_t>(100 + 3000 * i), static_cast<unsigned>(i)));
        ASSERT_TRUE(Put("r" + std::to_string(i), data.back()));
    }
    ASSERT_TRUE(Archive.SwapRecords(2, 6));
    ASSERT_TRUE(Archive.RemoveRecords({"r0", "r4", "r7"}));
    ASSERT_TRUE(Put("r3", "replaced"));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"r1", "r6", "r5", "r2", "r3"}));
    for (const int i : {1, 2, 5, 6}) EXPECT_EQ(Get("r" + std::to_string(i)), data[static_cast<std::size_t>(i)]);
    EXPECT_EQ(Get("r3"), "replaced");
    // Record after record with no gap, the table right behind them.
    std::int64_t at = ArchiveHeaderSize;
    for (int i = 0; i < Archive.RecordCount(); ++i) {
        EXPECT_EQ(Archive.RecordInfo(i)->Offset, at);
        at += RecordHeaderSize + Archive.RecordPhysSize(i);
    }
    EXPECT_EQ(IntAt(8), at);
}

// Removal takes the first record under each key, in any letter case, and
// nothing at all when one key is missing.
TEST_F(ArchiveTest, RemovingManyKeysTakesTheFirstRecordOfEach) {
    for (const char* key : {"a", "b", "c", "d"}) ASSERT_TRUE(Put(key, key));
    const auto before = File();
    EXPECT_FALSE(Archive.RemoveRecords({"a", "zz", "b"}));
    EXPECT_EQ(Archive.ErrorCode(), TQrexError::NoRecord);
    EXPECT_EQ(Archive.ErrorText(), "no record with the key zz");
    EXPECT_EQ(File(), before);
    ASSERT_TRUE(Archive.RemoveRecords({"D", "b", "d", "B"}));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "c"}));
}

// One record is read through the key table and its own header: a damaged
// header of another record does not stand in the way.
TEST_F(ArchiveTest, ReadingOneRecordReadsOnlyItsOwnHeader) {
    ASSERT_TRUE(Put("first", "one"));
    ASSERT_TRUE(Put("second", "two"));
    auto bytes = File();
    // The first record's type and sizes made impossible: its size negative.
    PutInt(bytes.data() + ArchiveHeaderSize + 6, -5);
    WriteBytes(Path, bytes);
    EXPECT_EQ(Get("second"), "two");
    EXPECT_EQ(Get("first"), "<unreadable>");
    EXPECT_EQ(Archive.ErrorCode(), TQrexError::Damaged);
    EXPECT_FALSE(Archive.ReadRecord("third", *std::make_unique<TBlock>()));
    EXPECT_EQ(Archive.ErrorCode(), TQrexError::NoRecord);
}
