// Reading the index entry by entry, as listings of huge archives do.
#include "ArchiveFixture.hpp"

#include "archive/ArchiveLayout.hpp"

#include <algorithm>
#include <numeric>
#include <random>

using namespace vx;

namespace {

bool SameEntry(const TRecordInfo& a, const TRecordInfo& b) { return a.Key == b.Key && SameFields(a, b); }

} // namespace

// A key table of several read pieces (keys of every length, one empty),
// records of several types, some secure: the scan sees what the index holds.
TEST_F(ArchiveTest, ScanSeesTheIndexAcrossTablePieces) {
    std::vector<TPreparedRecord> batch(6000);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (i == 3000) Archive.SetKey("pw", 2);
        const std::string key = i == 17 ? "" : std::string(i % 400, 'k') + std::to_string(i);
        const std::string data = "data " + std::to_string(i);
        ASSERT_TRUE(Archive.PrepareRecord(key, data.data(), static_cast<std::int32_t>(data.size()),
                                          static_cast<std::uint16_t>(i % 4), 45000.0 + static_cast<double>(i),
                                          batch[i]));
    }
    ASSERT_TRUE(Archive.WriteRecords(batch));
    ASSERT_GT(File().size() - static_cast<std::size_t>(IntAt(8)), std::size_t{1} << 20);
    ASSERT_TRUE(Archive.ReadIndex());

    int seen = 0;
    bool same = true;
    EXPECT_TRUE(Archive.ScanIndex([&](const TRecordInfo& info) {
        same = same && SameEntry(info, *Archive.RecordInfo(seen));
        ++seen;
        return true;
    }));
    EXPECT_EQ(seen, 6000);
    EXPECT_TRUE(same);

    seen = 0;
    same = true;
    EXPECT_TRUE(Archive.ScanIndex(
        [&](const TRecordInfo& info) {
            const TRecordInfo full = *Archive.RecordInfo(seen++);
            same = same && info.Key == full.Key && info.Offset == full.Offset && info.PhysSize == 0 &&
                   info.DataType == 0;
            return true;
        },
        false));
    EXPECT_EQ(seen, 6000);
    EXPECT_TRUE(same);

    seen = 0;
    EXPECT_TRUE(Archive.ScanIndex([&](const TRecordInfo&) { return ++seen < 10; })); // stopping is no failure
    EXPECT_EQ(seen, 10);
    EXPECT_EQ(Archive.RecordCount(), 6000); // the held index is left alone
}

// A table that lists the records in an order of their own (as swaps leave
// it): the index and the scan read each record's own header, whether the
// records are met backward, in scattered blocks or at random.
TEST_F(ArchiveTest, AnyTableOrderReadsEachRecordsOwnHeader) {
    std::vector<TPreparedRecord> batch(3000);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const std::string data(i * 37 % 500, static_cast<char>('a' + i % 26));
        ASSERT_TRUE(Archive.PrepareRecord(std::to_string(i) + ".r", data.data(), static_cast<std::int32_t>(data.size()),
                                          static_cast<std::uint16_t>(i % 4), 45000.0 + static_cast<double>(i),
                                          batch[i]));
    }
    ASSERT_TRUE(Archive.WriteRecords(batch));
    std::vector<TRecordInfo> written;
    for (int i = 0; i < Archive.RecordCount(); ++i) written.push_back(*Archive.RecordInfo(i));

    std::vector<std::size_t> reversed(written.size()), blocks, shuffled;
    std::iota(reversed.rbegin(), reversed.rend(), std::size_t{0});
    for (std::size_t block = written.size(); block > 0; block -= 100)
        for (std::size_t i = block - 100; i < block; ++i) blocks.push_back(i);
    shuffled = reversed;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    for (const auto* order : {&reversed, &blocks, &shuffled}) {
        TRecordIndex table;
        for (const std::size_t i : *order) table.Add(written[i]);
        {
            auto file = TFileStream::Open(Path, TFileAccess::ReadWrite, TFileShare::Exclusive);
            ASSERT_TRUE(file);
            layout::WriteTableAt(*file, Archive.Header().TableOffset, table);
        }
        TQrex reader;
        reader.SetFileName(Path);
        reader.SetOpenMode(opReadOnly);
        ASSERT_TRUE(reader.Open()) << reader.ErrorText();
        int seen = 0;
        bool same = true;
        for (const std::size_t i : *order) same = same && SameEntry(*reader.RecordInfo(seen++), written[i]);
        EXPECT_TRUE(same);
        seen = 0;
        EXPECT_TRUE(reader.ScanIndex([&](const TRecordInfo& info) {
            same = same && SameEntry(info, written[(*order)[static_cast<std::size_t>(seen++)]]);
            return true;
        }));
        EXPECT_EQ(seen, 3000);
        EXPECT_TRUE(same);
    }
}
