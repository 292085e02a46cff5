#include "archive/IndexScan.hpp"

#include "archive/ArchiveLayout.hpp"
#include "io/StreamEx.hpp"

#include <algorithm>
#include <cstring>

namespace vx {

namespace {

constexpr std::size_t TablePiece = 1 << 20;
constexpr std::int64_t HeaderWindow = 64 * 1024;
// The least a window shrinks to when records lie in scattered order.
constexpr std::int64_t SmallestWindow = 512;

} // namespace

TKeyTableReader::TKeyTableReader(TFileStream& stream, std::int64_t offset, std::int64_t end)
    : FStream(stream), FNext(offset), FEnd(end) {}

bool TKeyTableReader::ReadOn(std::size_t count) {
    // A length the table cannot back fails before anything is sized from it.
    const auto left = static_cast<std::size_t>(FEnd - FNext);
    if (FFilled - FAt + left < count) {
        FFault = TScanFault::Format;
        return false;
    }
    // Keep the unread tail and read on behind it, at least what is asked for.
    if (FFilled > FAt) std::memmove(FBuffer.data(), FBuffer.data() + FAt, FFilled - FAt);
    FFilled -= FAt;
    FAt = 0;
    const std::size_t want = std::min(left, std::max(count - FFilled, TablePiece));
    if (FBuffer.size() < FFilled + want) FBuffer.resize(FFilled + want);
    if (FStream.ReadAt(FNext, FBuffer.data() + FFilled, static_cast<std::int64_t>(want)) !=
        static_cast<std::int64_t>(want)) {
        FFault = TScanFault::Read;
        return false;
    }
    FNext += static_cast<std::int64_t>(want);
    FFilled += want;
    return true;
}

bool TKeyTableReader::Next(std::string& key, std::int32_t& recordOffset) {
    if (!Have(4)) return false;
    const std::int32_t length = GetInt(FBuffer.data() + FAt);
    FAt += 4;
    const std::size_t keySize = length > 0 ? static_cast<std::size_t>(length) : 0;
    if (!Have(keySize + 4)) return false;
    key.assign(reinterpret_cast<const char*>(FBuffer.data() + FAt), keySize);
    FAt += keySize;
    recordOffset = GetInt(FBuffer.data() + FAt);
    FAt += 4;
    return true;
}

bool TableEntryAt(const std::uint8_t* bytes, std::size_t count, std::size_t at, TTableEntry& entry) {
    if (at > count || count - at < 4) return false;
    entry.At = at;
    entry.KeyLength = GetInt(bytes + at);
    const std::size_t keySize = entry.KeyLength > 0 ? static_cast<std::size_t>(entry.KeyLength) : 0;
    if (count - at - 4 < keySize || count - at - 4 - keySize < 4) return false;
    entry.Key = reinterpret_cast<const char*>(bytes + at + 4);
    entry.Offset = GetInt(bytes + at + 4 + keySize);
    entry.Size = 8 + keySize;
    return true;
}

// A small archive gets a window of its own size: every operation reads the
// index again, and clearing 64 KiB each time would cost more than the reading.
TRecordHeaderReader::TRecordHeaderReader(TFileStream& stream, std::int64_t fileSize)
    : FStream(stream), FFileSize(fileSize),
      FWindow(static_cast<std::size_t>(std::clamp<std::int64_t>(fileSize, 0, HeaderWindow))) {}

bool TRecordHeaderReader::Read(TRecordFields& info) {
    const std::int64_t at = info.Offset;
    if (at < 0 || at + RecordHeaderSize > FFileSize) {
        FFault = TScanFault::Format;
        return false;
    }
    if (at < FStart || at + RecordHeaderSize > FEnd) {
        // A window that gave no header but the one it was read for tells of
        // records in scattered order (after records were swapped, say): the
        // next one is half as large, down to SmallestWindow, so that each
        // header does not cost a whole window. One that gave several makes it whole again.
        const auto whole = static_cast<std::int64_t>(FWindow.size());
        FSize = FServed != 1 ? whole : std::max(FSize / 2, std::min(SmallestWindow, whole));
        // Headers met in falling order get a window that ends at this one.
        const std::int64_t start = at < FStart ? std::max<std::int64_t>(at + RecordHeaderSize - FSize, 0) : at;
        const std::int64_t got = FStream.ReadAt(start, FWindow.data(), std::min(FSize, FFileSize - start));
        FStart = start;
        FEnd = start + std::max<std::int64_t>(got, 0);
        FServed = 0;
        if (at + RecordHeaderSize > FEnd) {
            FFault = TScanFault::Read;
            return false;
        }
    }
    ++FServed;
    layout::DecodeRecordHeader(FWindow.data() + (at - FStart), info);
    return true;
}

}  // namespace vx
