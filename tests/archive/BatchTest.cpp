/*
 * Checks that writing prepared records as one WriteRecords batch leaves exactly the same file
 * bytes as writing them one at a time. The batches cover plain appends, replacements within one
 * batch and replacement of a stored key. A second test checks that ReadRecords visits every record
 * in order and fails when a listed key is missing.
 */
#include "ArchiveFixture.hpp"

using namespace vx;

namespace {

struct Item {
    std::string Key, Data;
};

// Prepared records with a fixed date, so that two archives can be compared byte for byte.
std::vector<TPreparedRecord> Prepare(const TQrex& archive, const std::vector<Item>& items) {
    // EXPECT_TRUE inside the loop reports a failed prepare but still returns every record, the
    // failed ones as default-constructed.
    std::vector<TPreparedRecord> records(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_TRUE(archive.PrepareRecord(items[i].Key, items[i].Data.data(),
                                          static_cast<std::int32_t>(items[i].Data.size()), 2, 45000.5, records[i]));
    return records;
}

} // namespace

TEST_F(ArchiveTest, BatchLeavesTheLayoutOfOneByOne) {
    // The same three records start both archives, written as one batch.
    const std::vector<Item> start = {{"keep", "k"}, {"long-name-to-shorten", "old"}, {"dup", "old dup"}};
    const std::vector<std::pair<const char*, std::vector<Item>>> batches = {
        {"plain appends", {{"n1", "new one"}, {"n2", std::string(5000, 'z')}}},
        {"replacements in the batch", {{"n1", "x"}, {"N1", "twice in one batch"}, {"fresh", "f"}}},
        {"replacing a stored key", {{"DUP", "replaces a stored key"}, {"tail", "t"}}},
    };
    // Each batch gets its own directory and two freshly built archives, one written record by
    // record and one written as a batch.
    for (const auto& [what, batch] : batches) {
        SCOPED_TRACE(what);
        TempDir other;
        TQrex one, many;
        for (TQrex* a : {&one, &many}) {
            a->SetFileName(a == &one ? other / "one.qrex" : other / "many.qrex");
            ASSERT_TRUE(a->Open());
            auto records = Prepare(*a, start);
            ASSERT_TRUE(a->WriteRecords(records));
            ASSERT_TRUE(a->RenameRecord("long-name-to-shorten", "s")); // stale table bytes
        }
        // "N1" after "n1", and "DUP" over the stored "dup", are expected to replace; keys match
        // regardless of case in these cases.
        for (const auto& item : batch) {
            auto single = Prepare(one, {item});
            ASSERT_TRUE(one.WriteRecords(single));
        }
        auto records = Prepare(many, batch);
        ASSERT_TRUE(many.WriteRecords(records));
        EXPECT_EQ(ReadBytes(other / "one.qrex"), ReadBytes(other / "many.qrex"));
        // No journal or temp file may remain beside the two archives.
        EXPECT_EQ(other.Names(), (std::vector<std::string>{"many.qrex", "one.qrex"}));
    }
}

TEST_F(ArchiveTest, ReadRecordsVisitsEachRecordOnce) {
    ASSERT_TRUE(Put("a", "1"));
    ASSERT_TRUE(Put("b", "22"));
    std::vector<std::string> seen;
    // An empty key list visits every record in key-table order.
    ASSERT_TRUE(Archive.ReadRecords({}, [&](const TRecordInfo& info, const TBlock* data) {
        seen.push_back(info.Key + "=" + std::string(data->begin(), data->end()));
        return true;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=22"}));
    // Listing a key that is not in the archive makes the whole call fail.
    EXPECT_FALSE(Archive.ReadRecords({"a", "zzz"}, [](const TRecordInfo&, const TBlock*) { return true; }));
}
