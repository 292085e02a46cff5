/*
 * Converts the archive header, the 44-byte record header and the key table to and from bytes at
 * fixed offsets. It checks a decoded record header against the file's length before its sizes are
 * used. The key table is written either into a memory buffer or to a stream in pieces.
 */
#include "archive/ArchiveLayout.hpp"

#include "io/StreamEx.hpp"

#include <cstring>

namespace vx {

namespace layout {

// Fills bytes 0 to 11: the 4 magic bytes, the record count at 4 and the table offset at 8.
void EncodeHeader(const TArchiveHeader& header, std::uint8_t out[ArchiveHeaderSize]) {
    std::memcpy(out, header.Magic, 4);
    PutInt(out + 4, header.Count);
    PutInt(out + 8, header.TableOffset);
}

TArchiveHeader DecodeHeader(const std::uint8_t in[ArchiveHeaderSize]) {
    TArchiveHeader header{};
    std::memcpy(header.Magic, in, 4);
    header.Count = GetInt(in + 4);
    header.TableOffset = GetInt(in + 8);
    return header;
}

// Field offsets: type at 0, original size at 2, stored size at 6, date at 10, checksum at 18,
// secure flag at 34, and the two init-vector words at 36 and 40, ending at 44.
void EncodeRecordHeader(const TRecordFields& info, std::uint8_t out[RecordHeaderSize]) {
    PutWord(out, static_cast<std::uint16_t>(info.DataType));
    PutInt(out + 2, info.OrigSize);
    PutInt(out + 6, info.PhysSize);
    PutDouble(out + 10, info.DateTime);
    std::memcpy(out + 18, info.Checksum, 16);
    PutWord(out + 34, info.Secure ? 1 : 0);
    PutInt(out + 36, static_cast<std::int32_t>(info.InitVector[0]));
    PutInt(out + 40, static_cast<std::int32_t>(info.InitVector[1]));
}

void DecodeRecordHeader(const std::uint8_t in[RecordHeaderSize], TRecordFields& info) {
    info.DataType = GetWord(in);
    info.OrigSize = GetInt(in + 2);
    info.PhysSize = GetInt(in + 6);
    info.DateTime = GetDouble(in + 10);
    std::memcpy(info.Checksum, in + 18, 16);
    info.Secure = (in[34] != 0); // the low byte of the word decides
    info.InitVector[0] = GetUInt(in + 36);
    info.InitVector[1] = GetUInt(in + 40);
}

// Sums are taken in 64 bits, so a header near the 32-bit limit cannot wrap. Offset 100 with stored
// size 50 needs a file of at least 194 bytes. A stored size of 10 allows an original size of up to
// 10320.
const char* RecordSpanFault(const TRecordFields& info, std::int64_t fileSize) {
    if (info.PhysSize < 0 || info.OrigSize < 0 || info.Offset < 0) return "its header gives a negative size or position";
    if (std::int64_t{info.Offset} + RecordHeaderSize + info.PhysSize > fileSize) return "its data lies past the end of the file";
    if (info.OrigSize > std::int64_t{info.PhysSize} * MaxInflateRatio) return "its size is more than its stored data can hold";
    return nullptr;
}

// Grows `out` once by TableSize, on which this relies to be the sum of the entries. It then fills
// one entry per record: a 4-byte key length, the key and a 4-byte record offset, so key "a.txt"
// takes 13 bytes.
void AppendTable(const TRecordIndex& records, std::vector<std::uint8_t>& out) {
    std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(records.TableSize()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string_view key = records.Key(i);
        PutInt(out.data() + at, static_cast<std::int32_t>(key.size()));
        std::memcpy(out.data() + at + 4, key.data(), key.size());
        at += 4 + key.size();
        PutInt(out.data() + at, records.Fields(i).Offset);
        at += 4;
    }
}

// Uses the same entry format as AppendTable, buffered until at least 1 MiB is pending and then
// written, so a piece can pass Piece by one entry.
void WriteTableAt(TStream& stream, std::int64_t offset, const TRecordIndex& records) {
    // Written a piece at a time: the table of a million records is tens of
    // megabytes that need not be held at once.
    constexpr std::size_t Piece = 1 << 20;
    std::vector<std::uint8_t> piece;
    piece.reserve(Piece);
    stream.SetPosition(offset);
    std::uint8_t number[4];
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string_view key = records.Key(i);
        PutInt(number, static_cast<std::int32_t>(key.size()));
        piece.insert(piece.end(), number, number + 4);
        piece.insert(piece.end(), key.begin(), key.end());
        PutInt(number, records.Fields(i).Offset);
        piece.insert(piece.end(), number, number + 4);
        if (piece.size() >= Piece) {
            stream.WriteBuffer(piece.data(), static_cast<std::int64_t>(piece.size()));
            piece.clear();
        }
    }
    // Leftover entries are written here; an index with no records still gets one empty write at
    // `offset`.
    if (!piece.empty() || records.empty()) stream.WriteBuffer(piece.data(), static_cast<std::int64_t>(piece.size()));
}

} // namespace layout

}  // namespace vx
