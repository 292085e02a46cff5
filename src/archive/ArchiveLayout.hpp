// Byte layouts of the archive file's parts, shared by the container's
// operations: the header, the 44-byte record header and the key table.
#pragma once

#include "archive/VornexaDb.hpp"

#include <cstdint>
#include <vector>

namespace vx {

namespace layout {

constexpr std::int64_t MaxArchiveSize = 0x7FFFFFFF; // offsets are signed 32-bit
constexpr std::int64_t MinTableEntrySize = 8;        // an empty key and an offset
constexpr std::int64_t MaxRecordSize = 0x7FFFFFFF;   // sizes are signed 32-bit
// Deflate cannot expand data by more than about 1032:1.
constexpr std::int64_t MaxInflateRatio = 1032;

void EncodeHeader(const TArchiveHeader& header, std::uint8_t out[ArchiveHeaderSize]);
TArchiveHeader DecodeHeader(const std::uint8_t in[ArchiveHeaderSize]);
void EncodeRecordHeader(const TRecordFields& info, std::uint8_t out[RecordHeaderSize]);
void DecodeRecordHeader(const std::uint8_t in[RecordHeaderSize], TRecordFields& info);

// Why a record header cannot describe data held in a file of `fileSize`
// bytes (a negative field, data past the end, a size that the stored data
// cannot inflate to); null when it can. Checked before any buffer is sized
// from the header.
const char* RecordSpanFault(const TRecordFields& info, std::int64_t fileSize);

void AppendTable(const TRecordIndex& records, std::vector<std::uint8_t>& out);

// Writes the table at `offset`; raises EStreamError on a short write.
void WriteTableAt(TStream& stream, std::int64_t offset, const TRecordIndex& records);

} // namespace layout

}  // namespace vx
