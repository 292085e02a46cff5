// Every change of an archive, failed or cut off at each of its disk steps in
// turn: afterwards the archive, opened again from disk, holds either all of
// its old records or all of its new ones, and nothing else.
#include "archive/ArchiveJournal.hpp"
#include "archive/VornexaDb.hpp"
#include "io/DiskSteps.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace vx;

namespace {

// One record as a reader finds it; the defaulted == lets whole archive states be compared as
// vectors.
struct TRecordState {
    std::string Key;
    std::uint32_t Type = 0;
    std::string Data;
    bool operator==(const TRecordState&) const = default;
};
using TArchiveState = std::vector<TRecordState>;

// What a reader finds: every record in key-table order with its data,
// which must pass its checksum. "<unreadable>" when the archive does not open.
TArchiveState ReadState(const std::string& path) {
    TQrex reader;
    reader.SetFileName(path);
    reader.SetOpenMode(opReadOnly);
    // A failure is encoded as one pseudo-record, so it never equals a real state and its reason
    // shows in the failure output.
    if (!reader.Open()) return {{"<unreadable>", 0, reader.ErrorText()}};
    TArchiveState state;
    for (int i = 0; i < reader.RecordCount(); ++i) {
        TBlock data;
        // A record that does not read back is reported by its key alone.
        if (!reader.ReadRecord(reader.RecordKey(i), data)) return {{"<damaged>", 0, reader.RecordKey(i)}};
        state.push_back({reader.RecordKey(i), reader.RecordType(i), std::string(data.begin(), data.end())});
    }
    return state;
}

bool Put(TQrex& archive, const std::string& key, const std::string& data, std::uint16_t type = 2) {
    return archive.WriteRecord(key, data.data(), static_cast<std::int32_t>(data.size()), type);
}

// Prepares every item with the fixed date 45000.0 and stops at the first failed prepare, before
// anything is written.
bool PutBatch(TQrex& archive, const std::vector<std::pair<std::string, std::string>>& items) {
    std::vector<TPreparedRecord> batch(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!archive.PrepareRecord(items[i].first, items[i].second.data(),
                                   static_cast<std::int32_t>(items[i].second.size()), 2, 45000.0, batch[i]))
            return false;
    return archive.WriteRecords(batch);
}

// Streams the data from memory with its length declared in advance.
bool PutStreamed(TQrex& archive, const std::string& key, const std::string& data) {
    TMemoryStream source(std::vector<std::uint8_t>(data.begin(), data.end()));
    return archive.WriteRecordFrom(key, source, static_cast<std::int64_t>(data.size()), 2, 45000.0);
}

struct TChange {
    const char* Name;
    std::function<bool(TQrex&)> Run;
};

// Error fails only the chosen disk step and lets later steps run; Crash fails that step and every
// step after it, as if the process stopped there.
enum class TFaultKind { Error, Crash };

struct TFaultCase {
    TChange Change;
    TFaultKind Kind;
};

void PrintTo(const TFaultCase& c, std::ostream* out) {
    *out << c.Change.Name << (c.Kind == TFaultKind::Error ? " with a failing step" : " cut off at a step");
}

// Gives names such as "AppendOne_Error".
std::string CaseName(const ::testing::TestParamInfo<TFaultCase>& info) {
    return std::string(info.param.Change.Name) + (info.param.Kind == TFaultKind::Error ? "_Error" : "_Crash");
}

class FaultTest : public ::testing::TestWithParam<TFaultCase> {
protected:
    // Builds four records of types 2, 1, 3 and 2, then keeps their bytes and state for every
    // round.
    void SetUp() override {
        TFileStream::SetLockWait(0);
        TQrex archive;
        archive.SetFileName(Path);
        ASSERT_TRUE(archive.Open());
        // Enough of a table that the change overwrites more than one step's worth.
        ASSERT_TRUE(Put(archive, "alpha.txt", std::string(3000, 'a'), 2));
        ASSERT_TRUE(Put(archive, "beta.image", "image bytes", 1));
        ASSERT_TRUE(Put(archive, "gamma.font", "font bytes", 3));
        ASSERT_TRUE(Put(archive, "delta.txt", "delta", 2));
        Original = ReadBytes(Path);
        OldState = ReadState(Path);
    }
    // Clears the gate so that a failed assertion does not leave it active for the next test.
    void TearDown() override { SetDiskGate({}); }

    // Puts the original archive back and clears what an earlier round left.
    void Restore() {
        // Deletes every other file in the directory, such as a journal or temp file, before
        // rewriting the original bytes.
        for (const auto& name : Dir.Names())
            if (name != "a.qrex") std::remove((Dir / name).c_str());
        WriteBytes(Path, Original);
    }

    TempDir Dir;
    std::string Path = Dir / "a.qrex";
    std::vector<std::uint8_t> Original;
    TArchiveState OldState;
};

// A first run without faults gives the new state; it must differ from the old one, or the test
// could not tell them apart.
TEST_P(FaultTest, OldOrNewNeverAnythingElse) {
    const TFaultCase& c = GetParam();
    {
        TQrex archive;
        archive.SetFileName(Path);
        ASSERT_TRUE(archive.Open());
        ASSERT_TRUE(c.Change.Run(archive)) << archive.ErrorText();
    }
    const TArchiveState newState = ReadState(Path);
    ASSERT_NE(newState, OldState);

    int rounds = 0;
    // failAt counts disk steps from 1; each round starts from the original file and disturbs the
    // failAt-th step.
    for (int failAt = 1;; ++failAt) {
        Restore();
        int steps = 0;
        bool hit = false;
        // Returning true lets a step proceed. For failAt = 3, Error fails only step 3, while Crash
        // lets steps 1 and 2 through and fails 3 and every later step.
        SetDiskGate([&](TDiskStep) {
            ++steps;
            if (steps == failAt) hit = true;
            return c.Kind == TFaultKind::Error ? steps != failAt : steps < failAt;
        });
        TQrex archive;
        archive.SetFileName(Path);
        // Open runs under the gate too, so its steps can also be disturbed.
        const bool opened = archive.Open();
        const bool done = opened && c.Change.Run(archive);
        // Cleared before ReadState, so the check's own open is never blocked.
        SetDiskGate({});
        ++rounds;
        SCOPED_TRACE("disk step " + std::to_string(failAt));
        const TArchiveState after = ReadState(Path);
        EXPECT_TRUE(after == OldState || after == newState) << "records: " << after.size();
        if (done) {
            EXPECT_EQ(after, newState) << "a change reported as done is in the archive";
        }
        // Whoever opened it has dealt with any journal.
        EXPECT_FALSE(journal::JournalExists(Path));
        // The loop ends at the first round whose change finished before reaching step failAt,
        // meaning every step has been tried.
        if (!hit) break;
        // Stops a change that keeps taking steps from running forever.
        ASSERT_LT(failAt, 200) << "the change never ends";
    }
    EXPECT_GE(rounds, 3); // every change takes several steps: a journal or a temp file, a sync, a commit
}

// Each change runs against the four records made in SetUp. "BETA.image" and "Gamma.font" replace
// stored keys of different case, and StreamAppend writes 3 << 20 = 3145728 bytes plus "end",
// 3145731 bytes in all.
const TChange Changes[] = {
    {"AppendOne", [](TQrex& a) { return Put(a, "epsilon.txt", std::string(5000, 'e')); }},
    {"ReplaceOne", [](TQrex& a) { return Put(a, "BETA.image", "new image bytes", 1); }},
    {"AppendBatch", [](TQrex& a) { return PutBatch(a, {{"x1", "one"}, {"x2", std::string(70000, 'x')}}); }},
    {"BatchWithReplacement", [](TQrex& a) { return PutBatch(a, {{"x1", "one"}, {"delta.txt", "DELTA"}}); }},
    {"StreamAppend", [](TQrex& a) { return PutStreamed(a, "streamed.bin", std::string(3 << 20, 's') + "end"); }},
    {"StreamReplace", [](TQrex& a) { return PutStreamed(a, "Gamma.font", "streamed font bytes"); }},
    {"RemoveOne", [](TQrex& a) { return a.RemoveRecord("alpha.txt"); }},
    {"RemoveTwo", [](TQrex& a) { return a.RemoveRecords({"beta.image", "delta.txt"}); }},
    // Without the index, appends and removals work from the key table's bytes.
    {"AppendOneLean", [](TQrex& a) { a.SetKeepIndex(false); return Put(a, "epsilon.txt", std::string(5000, 'e')); }},
    {"AppendBatchLean", [](TQrex& a) {
         a.SetKeepIndex(false);
         return PutBatch(a, {{"x1", "one"}, {"x2", std::string(70000, 'x')}});
     }},
    {"StreamAppendLean", [](TQrex& a) {
         a.SetKeepIndex(false);
         return PutStreamed(a, "streamed.bin", std::string(3 << 20, 's') + "end");
     }},
    {"RemoveTwoLean", [](TQrex& a) { a.SetKeepIndex(false); return a.RemoveRecords({"beta.image", "delta.txt"}); }},
    {"RenameLonger", [](TQrex& a) { return a.RenameRecord("gamma.font", "a-much-longer-key-for-the-font.font"); }},
    {"RenameShorter", [](TQrex& a) { return a.RenameRecord("alpha.txt", "a"); }},
    {"Swap", [](TQrex& a) { return a.SwapRecords(0, 3); }},
    {"Sort", [](TQrex& a) { return a.SortRecords(); }},
    {"Overwrite", [](TQrex& a) {
         // Here the change is the reopening itself, in overwrite mode.
         a.SetOpenMode(opOverwrite);
         return a.Open();
     }},
};

// Pairs each of the 17 changes with both fault kinds, giving 34 cases.
std::vector<TFaultCase> AllCases() {
    std::vector<TFaultCase> cases;
    for (const auto& change : Changes)
        for (const auto kind : {TFaultKind::Error, TFaultKind::Crash}) cases.push_back({change, kind});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryChange, FaultTest, ::testing::ValuesIn(AllCases()), CaseName);

// A journal that was never finished, or is damaged, is not played back.
TEST(JournalTest, AnIncompleteOrDamagedJournalIsDeletedAndTheArchiveLeftAlone) {
    TempDir dir;
    const std::string path = dir / "a.qrex";
    TQrex archive;
    archive.SetFileName(path);
    ASSERT_TRUE(archive.Open());
    ASSERT_TRUE(Put(archive, "k", "value"));
    const auto bytes = ReadBytes(path);

    journal::TJournal saved;
    // One range of twelve 0xEE bytes at offset 0, with an original size of 12: played back whole,
    // it makes the file exactly those twelve bytes.
    saved.OriginalSize = 12;
    saved.Ranges.push_back({0, TByteBuffer(12, 0xEE)});
    const auto good = journal::EncodeJournal(saved);
    struct TDamage {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    };
    auto flipped = good;
    // Flips the low bit of one byte inside the encoded journal.
    flipped[25] ^= 1;
    const std::vector<TDamage> damages = {
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 5)},
        {"one bit flipped", flipped},
        {"empty", {}},
        {"not a journal", Bytes("hello, world: not a journal at all, but long enough")},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.Name);
        // Each damaged journal is put beside the archive; a read-only open must delete it and
        // leave the archive's bytes unchanged.
        WriteBytes(journal::JournalPath(path), d.Bytes);
        TQrex reader;
        reader.SetFileName(path);
        reader.SetOpenMode(opReadOnly);
        EXPECT_TRUE(reader.Open()) << reader.ErrorText();
        EXPECT_FALSE(journal::JournalExists(path));
        EXPECT_EQ(ReadBytes(path), bytes);
    }
    // The whole journal is played back: length and bytes as saved.
    WriteBytes(journal::JournalPath(path), good);
    TQrex reader;
    reader.SetFileName(path);
    reader.SetOpenMode(opReadOnly);
    EXPECT_FALSE(reader.Open()); // twelve bytes of 0xEE are no archive
    EXPECT_EQ(ReadBytes(path), std::vector<std::uint8_t>(12, 0xEE));
    EXPECT_FALSE(journal::JournalExists(path));
}

// A range must lie within OriginalSize: offset 8 plus 4 bytes is 12, past 10, and is refused,
// while offset 6 plus 4 is exactly 10 and decodes.
TEST(JournalTest, DecodingRefusesRangesTheArchiveNeverHad) {
    journal::TJournal saved;
    saved.OriginalSize = 10;
    saved.Ranges.push_back({8, TByteBuffer(4, 1)}); // past the original length
    const auto bytes = journal::EncodeJournal(saved);
    journal::TJournal decoded;
    EXPECT_FALSE(journal::DecodeJournal(bytes.data(), bytes.size(), decoded));
    saved.Ranges[0].Offset = 6;
    const auto fits = journal::EncodeJournal(saved);
    ASSERT_TRUE(journal::DecodeJournal(fits.data(), fits.size(), decoded));
    EXPECT_EQ(decoded.OriginalSize, 10);
    ASSERT_EQ(decoded.Ranges.size(), 1u);
    EXPECT_EQ(decoded.Ranges[0].Offset, 6);
}

} // namespace
