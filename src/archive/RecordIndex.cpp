/*
 * Each record's fields are kept in one vector of entries, and each key is a span (start, length)
 * into one shared byte vector. FKeyBytes keeps the total length of the keys in use, so TableSize
 * counts the key table without walking it. Keys are only appended or overwritten in place, so
 * dropped entries leave their key bytes behind until clear.
 */
#include "archive/RecordIndex.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace vx {

bool SameFields(const TRecordFields& a, const TRecordFields& b) {
    return a.Offset == b.Offset && a.DataType == b.DataType && a.OrigSize == b.OrigSize &&
           a.PhysSize == b.PhysSize && a.DateTime == b.DateTime && a.Secure == b.Secure &&
           std::memcmp(a.Checksum, b.Checksum, sizeof a.Checksum) == 0 && a.InitVector[0] == b.InitVector[0] &&
           a.InitVector[1] == b.InitVector[1];
}

void TRecordIndex::clear() {
    FEntries.clear();
    FKeys.clear();
    FKeyBytes = 0;
}

void TRecordIndex::Reserve(std::size_t entries, std::size_t keyBytes) {
    if (entries > FEntries.capacity()) ReserveLarge(FEntries, entries);
    // Store never lets FKeys pass 4 GiB, so reserving beyond that would only waste memory.
    keyBytes = std::min<std::size_t>(keyBytes, std::numeric_limits<std::uint32_t>::max());
    if (keyBytes > FKeys.capacity()) ReserveLarge(FKeys, keyBytes);
}

std::uint32_t TRecordIndex::Store(std::string_view key) {
    const std::size_t at = FKeys.size();
    // The check is written as a subtraction so that it cannot overflow: with at = 4294967290, keys
    // of up to 5 bytes still fit.
    if (key.size() > std::numeric_limits<std::uint32_t>::max() - at)
        throw std::length_error("the index's keys would pass 4 GiB");
    FKeys.insert(FKeys.end(), key.begin(), key.end());
    return static_cast<std::uint32_t>(at);
}

void TRecordIndex::Add(std::string_view key, const TRecordFields& fields) {
    TEntry entry;
    static_cast<TRecordFields&>(entry) = fields;
    entry.KeyAt = Store(key);
    entry.KeyLength = static_cast<std::uint32_t>(key.size());
    FEntries.push_back(entry);
    FKeyBytes += static_cast<std::int64_t>(key.size());
}

void TRecordIndex::SetKey(std::size_t index, std::string_view key) {
    TEntry& entry = FEntries[index];
    // A key no longer than the old one takes its place.
    if (key.size() <= entry.KeyLength)
        std::copy(key.begin(), key.end(), FKeys.begin() + entry.KeyAt);
    else
        entry.KeyAt = Store(key);
    // This must come before KeyLength is set, because it needs the old length: a key going from 3
    // to 5 bytes adds 2.
    FKeyBytes += static_cast<std::int64_t>(key.size()) - entry.KeyLength;
    entry.KeyLength = static_cast<std::uint32_t>(key.size());
}

TRecordInfo TRecordIndex::Info(std::size_t index) const {
    TRecordInfo info;
    CopyInfo(index, info);
    return info;
}

void TRecordIndex::CopyInfo(std::size_t index, TRecordInfo& info) const {
    static_cast<TRecordFields&>(info) = FEntries[index];
    info.Key = Key(index);
}

void TRecordIndex::CutBack(std::size_t count) {
    // The key lengths are subtracted before the resize discards the entries that hold them.
    for (std::size_t i = count; i < FEntries.size(); ++i) FKeyBytes -= FEntries[i].KeyLength;
    if (count < FEntries.size()) FEntries.resize(count);
}

void TRecordIndex::Remove(const std::vector<bool>& drop) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        // drop must hold a flag for every entry; kept entries move down in place and keep their
        // order.
        if (drop[i]) {
            FKeyBytes -= FEntries[i].KeyLength;
            continue;
        }
        FEntries[kept++] = FEntries[i];
    }
    FEntries.resize(kept);
}

void TRecordIndex::Swap(std::size_t a, std::size_t b) { std::swap(FEntries[a], FEntries[b]); }

void TRecordIndex::SortByType() {
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [](const TEntry& x, const TEntry& y) { return x.DataType < y.DataType; });
}

std::vector<std::uint32_t> TRecordIndex::FileOrder() const {
    std::size_t i = 1;
    while (i < FEntries.size() && FEntries[i].Offset >= FEntries[i - 1].Offset) ++i;
    // The entries are already in non-decreasing offset order, so the empty result spares the
    // caller an allocation.
    if (i >= FEntries.size()) return {};
    // Offset and number in one integer each: sorting those is many times
    // quicker than sorting numbers that look their entries up.
    std::vector<std::uint64_t> keyed(FEntries.size());
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        // Flipping the sign bit maps int32 order onto unsigned order: -1 becomes 0x7FFFFFFF and 0
        // becomes 0x80000000, so negative offsets still sort first.
        const auto offset = static_cast<std::uint32_t>(FEntries[k].Offset) ^ 0x80000000u; // signed order
        // The index in the low half breaks ties by table position and makes every value distinct,
        // so an unstable sort gives one fixed order.
        keyed[k] = std::uint64_t{offset} << 32 | k;
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::uint32_t> order(keyed.size());
    // The cast keeps the low 32 bits, which hold the entry's number.
    for (std::size_t k = 0; k < keyed.size(); ++k) order[k] = static_cast<std::uint32_t>(keyed[k]);
    return order;
}

bool TRecordIndex::SameAs(const TRecordIndex& other) const {
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i)
        if (Key(i) != other.Key(i) || !SameFields(FEntries[i], other.FEntries[i])) return false;
    return true;
}

}  // namespace vx
