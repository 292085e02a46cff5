// A container told not to keep the index works from the key table's bytes:
// every change must leave the very bytes, and the same answers, that the
// same change made with the index does, whatever shape the archive is in.
#include "ArchiveFixture.hpp"

#include <functional>

using namespace vx;

namespace {

// A shape is a name and a builder that fills an empty archive. The test below builds each shape
// twice, once for each container, before making its change.
struct TShape {
    const char* Name;
    std::function<bool(TQrex&)> Make; // on an empty archive
};

// Writes a string as one record, passing its length as an int32 size; the type is 2 unless one is
// given.
bool Put(TQrex& archive, const std::string& key, const std::string& data, std::uint16_t type = 2) {
    return archive.WriteRecord(key, data.data(), static_cast<std::int32_t>(data.size()), type);
}

// Streams the bytes from a memory stream, with type 2 and the fixed value 45000.25. Both
// containers get identical arguments, so only the index setting differs between them.
bool PutStreamed(TQrex& archive, const std::string& key, const std::string& data) {
    TMemoryStream source(std::vector<std::uint8_t>(data.begin(), data.end()));
    return archive.WriteRecordFrom(key, source, static_cast<std::int64_t>(data.size()), 2, 45000.25);
}

// Prepares every record before writing any. The first item that fails to prepare returns false
// with nothing written; only a fully prepared batch reaches WriteRecords.
bool PutBatch(TQrex& archive, const std::vector<std::pair<std::string, std::string>>& items) {
    std::vector<TPreparedRecord> batch(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!archive.PrepareRecord(items[i].first, items[i].second.data(),
                                   static_cast<std::int32_t>(items[i].second.size()), 2, 45000.5, batch[i]))
            return false;
    return archive.WriteRecords(batch);
}

// Numbers from 10, so every suffix has two digits: i = 0 gives "k10" and i = 11 gives "k21".
std::string KeyNumbered(const char* stem, std::size_t i) {
    std::string key = stem;
    key += std::to_string(10 + i);
    return key;
}

// Makes sixteen records: four named ones of types 2, 1, 3 and 2, then k10 to k21 holding 50 to 61
// bytes. The && and the loop condition stop at the first failed write.
bool Fill(TQrex& archive) {
    bool ok = Put(archive, "alpha.txt", std::string(3000, 'a')) && Put(archive, "Beta.img", "image", 1) &&
              Put(archive, "gamma.font", "font", 3) && Put(archive, "delta.txt", "delta");
    for (std::size_t i = 0; i < 12 && ok; ++i) ok = Put(archive, KeyNumbered("k", i), std::string(50 + i, 'k'));
    return ok;
}

const TShape Shapes[] = {
    {"appended", Fill},
    // Records no longer lie in key-table order: a rebuild copies them in pieces.
    {"swapped", [](TQrex& a) { return Fill(a) && a.SwapRecords(0, 5) && a.SwapRecords(2, 15); }},
    // A shorter key leaves stale bytes after the table.
    {"stale table bytes", [](TQrex& a) { return Fill(a) && a.RenameRecord("gamma.font", "g"); }},
    // A table longer than the first piece read of it.
    {"long keys", [](TQrex& a) {
         // Forty keys of over 4000 bytes each make a key table of roughly 160 KB.
         bool ok = Fill(a);
         for (std::size_t i = 0; i < 40 && ok; ++i) ok = Put(a, KeyNumbered(std::string(4000, 'L').c_str(), i), "l");
         return ok;
     }},
};

// A named change; its result, error code and the file it leaves are compared between the two
// containers.
struct TChange {
    const char* Name;
    std::function<bool(TQrex&)> Run;
};

// Lets gtest print a parameter by its name.
void PrintTo(const TChange& change, std::ostream* out) { *out << change.Name; }

class KeepIndexTest : public ::testing::TestWithParam<TChange> {};

// For every shape, two archives are built identically in a fresh directory, then the same change
// is made to each, one with its index and one without.
TEST_P(KeepIndexTest, WithoutTheIndexTheArchiveEndsTheSame) {
    for (const TShape& shape : Shapes) {
        SCOPED_TRACE(shape.Name);
        TempDir dir;
        // A lock wait of 0 makes a held lock fail at once instead of waiting.
        TFileStream::SetLockWait(0);
        TQrex kept, lean;
        for (TQrex* a : {&kept, &lean}) {
            a->SetFileName(dir / (a == &kept ? "kept.qrex" : "lean.qrex"));
            // A fixed record date keeps the time of writing from making the two files differ.
            a->SetFixedRecordDate(45000.75);
            ASSERT_TRUE(a->Open());
            ASSERT_TRUE(shape.Make(*a));
        }
        // The index is dropped only after the shape is built, so both files start byte for byte
        // the same.
        lean.SetKeepIndex(false);
        const bool keptDone = GetParam().Run(kept);
        const bool leanDone = GetParam().Run(lean);
        // Failures must match too, as when RemoveMissing names a key that is absent.
        EXPECT_EQ(leanDone, keptDone) << lean.ErrorText();
        EXPECT_EQ(lean.ErrorCode(), kept.ErrorCode());
        EXPECT_EQ(ReadBytes(dir / "lean.qrex"), ReadBytes(dir / "kept.qrex"));
        EXPECT_EQ(lean.Header().Count, kept.Header().Count);
        EXPECT_EQ(lean.Header().TableOffset, kept.Header().TableOffset);
        // No temporary or leftover file may remain beside the two archives.
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"kept.qrex", "lean.qrex"}));
        if (!leanDone) {
            // A key that is missing is named through the index, as ever.
            for (int i = 0; i < kept.RecordCount(); ++i) EXPECT_GE(lean.FindRecord(kept.RecordKey(i)), 0);
        }
    }
}

// Several keys differ in case from the stored ones: "BETA.IMG" must replace "Beta.img", and "K21"
// must remove "k21", the last record Fill writes.
const TChange Changes[] = {
    {"AppendOne", [](TQrex& a) { return Put(a, "epsilon.txt", std::string(5000, 'e')); }},
    {"AppendBatch", [](TQrex& a) { return PutBatch(a, {{"x1", "one"}, {"x2", std::string(70000, 'x')}, {"x3", ""}}); }},
    {"AppendStreamed", [](TQrex& a) { return PutStreamed(a, "streamed.bin", std::string(1 << 20, 's') + "end"); }},
    {"ReplaceOne", [](TQrex& a) { return Put(a, "BETA.IMG", "new image", 1); }},
    {"BatchWithReplacement", [](TQrex& a) { return PutBatch(a, {{"x1", "one"}, {"Delta.txt", "DELTA"}}); }},
    {"StreamReplace", [](TQrex& a) { return PutStreamed(a, "Gamma.font", "streamed font"); }},
    {"RemoveFirst", [](TQrex& a) { return a.RemoveRecord("alpha.txt"); }},
    {"RemoveLast", [](TQrex& a) { return a.RemoveRecord("K21"); }},
    {"RemoveFolded", [](TQrex& a) { return a.RemoveRecords({"DELTA.TXT", "delta.txt", "beta.img"}); }},
    {"RemoveMany", [](TQrex& a) {
         std::vector<std::string> keys;
         // K10 to K20: every numbered key but the last.
         for (std::size_t i = 0; i < 11; ++i) keys.push_back(KeyNumbered("K", i));
         return a.RemoveRecords(keys);
     }},
    {"RemoveAll", [](TQrex& a) {
         // A second, read-only container lists the keys from the file itself, because the lean
         // container has no index to take them from.
         TQrex look;
         look.SetFileName(a.FileName());
         look.SetOpenMode(opReadOnly);
         std::vector<std::string> keys;
         for (int i = 0; look.Open() && i < look.RecordCount(); ++i) keys.push_back(look.RecordKey(i));
         return a.RemoveRecords(keys);
     }},
    {"RemoveMissing", [](TQrex& a) { return a.RemoveRecords({"alpha.txt", "not-there"}); }},
};

// Names each instance after its change.
std::string ChangeName(const ::testing::TestParamInfo<TChange>& change) { return change.param.Name; }

// One instance per entry of Changes, each run over all shapes.
INSTANTIATE_TEST_SUITE_P(EveryChange, KeepIndexTest, ::testing::ValuesIn(Changes), ChangeName);

// With the index off, changes still update the header's count on disk, while RecordCount stays 0.
// Turning the index back on and opening the archive rebuilds it from the file.
TEST_F(ArchiveTest, ChangesWithoutTheIndexLeaveNoneInMemory) {
    ASSERT_TRUE(Put("a", "1"));
    ASSERT_TRUE(Put("b", "2"));
    Archive.SetKeepIndex(false);
    ASSERT_TRUE(Put("c", "3"));
    EXPECT_EQ(Archive.RecordCount(), 0);
    EXPECT_EQ(Archive.Header().Count, 3);
    // "A" removes "a" by case folding.
    ASSERT_TRUE(Archive.RemoveRecord("A"));
    EXPECT_EQ(Archive.RecordCount(), 0);
    EXPECT_EQ(Archive.Header().Count, 2);
    Archive.SetKeepIndex(true);
    ASSERT_TRUE(Archive.Open());
    EXPECT_EQ(Keys(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(Get("c"), "3");
}

} // namespace
