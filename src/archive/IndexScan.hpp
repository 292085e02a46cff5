// Reading an archive's index in pieces: the key table a piece at a time
// and each record's header through a window of the file, so that the
// memory it takes does not grow with the archive.
#pragma once

#include "archive/VornexaDb.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

// Why a reader stopped: the bytes do not hold what they should (a damaged
// or foreign file), or the file could not be read.
enum class TScanFault : std::uint8_t { None, Format, Read };

// The key table from `offset` to `end`, entry by entry.
class TKeyTableReader {
public:
    TKeyTableReader(TFileStream& stream, std::int64_t offset, std::int64_t end);
    // The next key and record offset; false at a cut table or a failed read.
    bool Next(std::string& key, std::int32_t& recordOffset);
    TScanFault Fault() const { return FFault; }

private:
    // Whether `count` unread bytes are held, reading on when they are not.
    bool Have(std::size_t count) { return FFilled - FAt >= count || ReadOn(count); }
    bool ReadOn(std::size_t count);
    TFileStream& FStream;
    std::int64_t FNext, FEnd;         // file positions still to be read
    std::vector<std::uint8_t> FBuffer;
    std::size_t FAt = 0, FFilled = 0; // the unread part of the buffer
    TScanFault FFault = TScanFault::None;
};

// One entry of a key table held as its bytes.
struct TTableEntry {
    std::size_t At = 0;         // where the entry begins in the bytes
    std::size_t Size = 0;       // its bytes: key length, key and offset
    std::int32_t KeyLength = 0; // as stored; negative only in a damaged table
    std::int32_t Offset = 0;    // of the record's header
    const char* Key = nullptr;  // max(KeyLength, 0) bytes
};

// The entry at `at` of `count` table bytes; false when it runs past them.
bool TableEntryAt(const std::uint8_t* bytes, std::size_t count, std::size_t at, TTableEntry& entry);

// Record headers read through one window of the file, so that records that
// lie close together cost one read.
class TRecordHeaderReader {
public:
    TRecordHeaderReader(TFileStream& stream, std::int64_t fileSize);
    // Fills the header fields of `info` from the header at info.Offset.
    bool Read(TRecordFields& info);
    TScanFault Fault() const { return FFault; }

private:
    TFileStream& FStream;
    std::int64_t FFileSize;
    std::vector<std::uint8_t> FWindow;
    std::int64_t FStart = 0, FEnd = 0;  // the file's bytes the window holds
    std::int64_t FSize = 0;             // how much of it the next read fills
    std::int64_t FServed = 0;           // headers read from the window since it was filled
    TScanFault FFault = TScanFault::None;
};

}  // namespace vx
