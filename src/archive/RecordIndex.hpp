// What the container knows of a record, and the index that holds it for
// every record of an archive.
#pragma once

#include "io/LargeMemory.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// What a record's key-table entry and header say of it, but its key.
struct TRecordFields {
    std::int32_t Offset = 0;
    std::uint32_t DataType = 0;
    std::int32_t OrigSize = 0;
    std::int32_t PhysSize = 0;
    double DateTime = 0.0;
    std::uint8_t Checksum[16] = {};
    bool Secure = false;
    std::uint32_t InitVector[2] = {0, 0};
};

struct TRecordInfo : TRecordFields {
    std::string Key;
};

// Whether two records' fields hold the same values.
bool SameFields(const TRecordFields& a, const TRecordFields& b);

// The index in key-table order. The fields of every entry lie in one array
// and every key in one block of bytes: an archive of a million records is
// read into two allocations rather than a million, and read again into the
// same memory.
class TRecordIndex {
public:
    std::size_t size() const { return FEntries.size(); }
    bool empty() const { return FEntries.empty(); }
    // Empties the index and keeps its memory for the next reading.
    void clear();
    // Room for `entries` entries whose keys take `keyBytes` bytes.
    void Reserve(std::size_t entries, std::size_t keyBytes);

    // Raise std::length_error when the keys would pass 4 GiB.
    void Add(std::string_view key, const TRecordFields& fields);
    void Add(const TRecordInfo& info) { Add(info.Key, info); }
    void SetKey(std::size_t index, std::string_view key);

    std::string_view Key(std::size_t index) const {
        const TEntry& e = FEntries[index];
        return {FKeys.data() + e.KeyAt, e.KeyLength};
    }
    const TRecordFields& Fields(std::size_t index) const { return FEntries[index]; }
    TRecordFields& Fields(std::size_t index) { return FEntries[index]; }
    TRecordInfo Info(std::size_t index) const;
    // The same into `info`, whose key keeps its memory.
    void CopyInfo(std::size_t index, TRecordInfo& info) const;

    // Drops the entries from `count` on.
    void CutBack(std::size_t count);
    // Drops the entries marked in `drop` (one flag for each entry); the
    // others keep their order.
    void Remove(const std::vector<bool>& drop);
    void Swap(std::size_t a, std::size_t b);
    // Stable, ascending by type code.
    void SortByType();

    // The entries' numbers in the order their records lie in the file;
    // empty when that is the index's own order.
    std::vector<std::uint32_t> FileOrder() const;

    // Whether both hold the same keys (byte for byte) and fields, in the same order.
    bool SameAs(const TRecordIndex& other) const;

    // The bytes of the key table that lists the index.
    std::int64_t TableSize() const { return 8 * static_cast<std::int64_t>(FEntries.size()) + FKeyBytes; }

private:
    struct TEntry : TRecordFields {
        std::uint32_t KeyAt = 0;
        std::uint32_t KeyLength = 0;
    };
    // Where `key` now lies in FKeys, appended.
    std::uint32_t Store(std::string_view key);
    std::vector<TEntry> FEntries;
    // Keys one after another; a key that was replaced leaves its bytes
    // until the index is cleared.
    std::vector<char, TUninitialised<char>> FKeys;
    std::int64_t FKeyBytes = 0; // of the keys in use
};

}  // namespace vx
