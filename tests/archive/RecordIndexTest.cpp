// The index in memory against a plain list of records that every change is
// also made to: keys, fields, order and the key table must agree after each.
#include "archive/ArchiveLayout.hpp"
#include "archive/RecordIndex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace vx;

namespace {

// Builds a record whose fields depend on n. The key is a run of 0 to 39 letters followed by n; one
// key in eight is cleared, so empty and repeated empty keys occur.
TRecordInfo MakeInfo(std::mt19937& random, int n) {
    TRecordInfo info;
    // Keys of every length from empty on, so that replacing one makes it
    // shorter, as long, or longer.
    info.Key = std::string(random() % 40, static_cast<char>('a' + n % 26)) + std::to_string(n);
    if (random() % 8 == 0) info.Key.clear();
    info.Offset = static_cast<std::int32_t>(random() % 100000);
    info.DataType = static_cast<std::uint32_t>(random() % 4);
    info.OrigSize = static_cast<std::int32_t>(random() % 5000);
    info.PhysSize = static_cast<std::int32_t>(random() % 5000);
    info.DateTime = 46000.0 + n;
    // A single nonzero checksum byte at a position set by n lets field comparisons tell records
    // apart.
    info.Checksum[n % 16] = static_cast<std::uint8_t>(n);
    info.Secure = n % 3 == 0;
    info.InitVector[0] = static_cast<std::uint32_t>(n);
    return info;
}

// Compares each key and field set. It then builds a fresh index from the model and requires the
// same table bytes, a TableSize equal to their length, and SameAs.
void ExpectSame(const TRecordIndex& index, const std::vector<TRecordInfo>& model, int step) {
    ASSERT_EQ(index.size(), model.size()) << "step " << step;
    TRecordIndex plain;
    for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(index.Key(i), model[i].Key) << "step " << step << " entry " << i;
        ASSERT_TRUE(SameFields(index.Fields(i), model[i])) << "step " << step << " entry " << i;
        plain.Add(model[i]);
    }
    // The table the index writes is the table of the records as listed.
    std::vector<std::uint8_t> table, expected;
    layout::AppendTable(index, table);
    layout::AppendTable(plain, expected);
    ASSERT_EQ(index.TableSize(), static_cast<std::int64_t>(expected.size())) << "step " << step;
    ASSERT_EQ(table, expected) << "step " << step;
    ASSERT_TRUE(index.SameAs(plain)) << "step " << step;
}

} // namespace

TEST(RecordIndex, EveryChangeMatchesAPlainList) {
    // The fixed seed 7 makes every run take the same steps.
    std::mt19937 random(7);
    TRecordIndex index;
    std::vector<TRecordInfo> model;
    int made = 0;
    for (int step = 0; step < 3000; ++step) {
        // Actions 0 to 3 add a record, and so does any step on an empty model. Actions 4 and 5
        // rekey one entry, 6 swaps two, 7 removes a random subset, 8 cuts back the tail, and 9
        // sorts.
        const auto action = random() % 10;
        if (action < 4 || model.empty()) {
            const TRecordInfo info = MakeInfo(random, made++);
            index.Add(info);
            model.push_back(info);
        } else if (action < 6) {
            const std::size_t at = random() % model.size();
            const std::string key = MakeInfo(random, made++).Key;
            index.SetKey(at, key);
            model[at].Key = key;
        } else if (action == 6) {
            const std::size_t a = random() % model.size(), b = random() % model.size();
            index.Swap(a, b);
            std::swap(model[a], model[b]);
        } else if (action == 7) {
            std::vector<bool> drop(model.size());
            std::vector<TRecordInfo> kept;
            for (std::size_t i = 0; i < model.size(); ++i) {
                // Each entry is dropped with a chance of one in five.
                drop[i] = random() % 5 == 0;
                if (!drop[i]) kept.push_back(model[i]);
            }
            index.Remove(drop);
            model = kept;
        } else if (action == 8) {
            // Drops 0 to size/4 entries from the end: with 10 entries, count ends up between 8 and
            // 10.
            const std::size_t count = model.size() - random() % (model.size() / 4 + 1);
            index.CutBack(count);
            model.resize(count);
        } else {
            index.SortByType();
            // stable_sort is the model for SortByType, so entries of equal type must keep their
            // relative order.
            std::stable_sort(model.begin(), model.end(),
                             [](const TRecordInfo& x, const TRecordInfo& y) { return x.DataType < y.DataType; });
        }
        ExpectSame(index, model, step);
        // Every thousandth step the index is cleared and refilled, so nothing may survive clear to
        // spoil the next comparison.
        if (step % 1000 == 999) {
            // Read again into the same memory.
            index.clear();
            for (const auto& info : model) index.Add(info);
            ExpectSame(index, model, step);
        }
    }
}

TEST(RecordIndex, SameAsTellsEveryField) {
    TRecordInfo info;
    info.Key = "level/one.dat";
    TRecordIndex a, b;
    a.Add(info);
    b.Add(info);
    EXPECT_TRUE(a.SameAs(b));
    // SameAs compares key bytes exactly, even where case folding would call the keys equal.
    b.SetKey(0, "level/One.dat"); // keys that compare equal are still another key table
    EXPECT_FALSE(a.SameAs(b));
    b.SetKey(0, info.Key);
    b.Fields(0).InitVector[1] = 1;
    EXPECT_FALSE(a.SameAs(b));
    b.Fields(0).InitVector[1] = 0;
    // A differing entry count alone also makes the indexes differ.
    b.Add(info);
    EXPECT_FALSE(a.SameAs(b));
}

TEST(RecordIndex, FileOrderFollowsTheOffsets) {
    const auto orderOf = [](std::vector<std::int32_t> offsets) {
        TRecordIndex index;
        TRecordInfo info;
        for (const std::int32_t offset : offsets) {
            info.Offset = offset;
            index.Add(info);
        }
        return index.FileOrder();
    };
    EXPECT_EQ(orderOf({}), std::vector<std::uint32_t>{});
    // Offsets already in ascending order, with equal ones allowed, give an empty order.
    EXPECT_EQ(orderOf({12, 56, 56, 900}), std::vector<std::uint32_t>{}); // already in file order
    // Otherwise the order lists entries by ascending offset, and equal offsets keep their index
    // order: the two 100s at 1 and 3 come first, then 2 (200), then 0 (300).
    EXPECT_EQ(orderOf({300, 100, 200, 100}), (std::vector<std::uint32_t>{1, 3, 2, 0}));
}
