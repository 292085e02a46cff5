// Opening, the index, the queries, the cipher key and the key table.
#include "archive/VornexaDb.hpp"

#include "archive/ArchiveLayout.hpp"
#include "io/DateTime.hpp"
#include "io/StreamEx.hpp"

#include <algorithm>
#include <cstring>

namespace vx {

namespace {

constexpr std::int64_t HeaderWindow = 64 * 1024;

void Wipe(void* memory, std::size_t size) {
    volatile auto* bytes = static_cast<volatile std::uint8_t*>(memory);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

inline char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

} // namespace

std::string FoldKey(const std::string& key) {
    std::string folded = key;
    for (char& c : folded) c = FoldChar(c);
    return folded;
}

bool SameKey(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldChar(a[i]) != FoldChar(b[i])) return false;
    return true;
}

TBlock TBlock::Allocate(std::int32_t size) {
    TBlock block;
    block.Data = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(std::max(size, 1)));
    block.Size = size;
    block.Capacity = std::max(size, 1);
    return block;
}

void TBlock::Resize(std::int32_t size) {
    if (size > Capacity || !Data)
        *this = Allocate(size);
    else
        Size = size;
}

TQrex::~TQrex() { ResetKey(); }

bool TQrex::Open() {
    switch (FOpenMode) {
    case opUpdate: return FileExists(FFileName) ? ReadIndex() : CreateEmpty();
    case opOverwrite: return CreateEmpty();
    case opReadOnly: return ReadIndex();
    }
    return false;
}

bool TQrex::CreateEmpty() {
    std::memcpy(FHeader.Magic, "Qrex", 4);
    FHeader.Count = 0;
    FHeader.TableOffset = ArchiveHeaderSize;
    auto file = TFileStream::Open(FFileName, TFileAccess::Create, TFileShare::Exclusive);
    if (!file) return false;
    std::uint8_t bytes[ArchiveHeaderSize];
    layout::EncodeHeader(FHeader, bytes);
    const bool written = file->Write(bytes, ArchiveHeaderSize) == ArchiveHeaderSize;
    file.reset();
    FRecords.clear();
    return written;
}

bool TQrex::ReadHeader(TStream* stream, TArchiveHeader& header) {
    if (!stream) return false;
    std::uint8_t bytes[ArchiveHeaderSize];
    if (stream->Seek(0, TSeekOrigin::Beginning) != 0 || stream->Read(bytes, ArchiveHeaderSize) != ArchiveHeaderSize)
        return false;
    header = layout::DecodeHeader(bytes);
    return true;
}

bool TQrex::ReadIndex(TFileStream* stream) {
    FRecords.clear();
    std::unique_ptr<TFileStream> own;
    if (!stream) {
        own = TFileStream::Open(FFileName, TFileAccess::Read, TFileShare::DenyWrite);
        if (!own) return false;
        stream = own.get();
    }
    try {
        if (!ReadHeader(stream, FHeader)) return false;
        const std::int64_t fileSize = stream->Size();
        const std::int64_t tableOffset = FHeader.TableOffset;
        // A count or table position that the file cannot back is refused
        // before anything is sized from it.
        if (FHeader.Count < 0 || tableOffset < 0 || tableOffset > fileSize) return false;
        if (FHeader.Count > (fileSize - tableOffset) / layout::MinTableEntrySize) return false;

        // The key table in one read: every byte from the table to the end.
        std::vector<std::uint8_t> tableBytes(static_cast<std::size_t>(fileSize - tableOffset));
        if (stream->ReadAt(tableOffset, tableBytes.data(), static_cast<std::int64_t>(tableBytes.size())) !=
            static_cast<std::int64_t>(tableBytes.size()))
            return false;
        TMemoryStream table(std::move(tableBytes));
        FRecords.resize(static_cast<std::size_t>(FHeader.Count));
        try {
            for (auto& entry : FRecords) {
                entry.Key = StreamReadString(table);
                entry.Offset = StreamReadInt(table);
            }
        } catch (const EStreamError&) {
            FRecords.clear();
            return false;
        }

        // Record headers through one window of the file, so that records
        // that lie close together cost one read.
        std::vector<std::uint8_t> window(static_cast<std::size_t>(HeaderWindow));
        std::int64_t windowStart = 0, windowEnd = 0;
        for (auto& entry : FRecords) {
            const std::int64_t at = entry.Offset;
            if (at < 0 || at + RecordHeaderSize > fileSize) return false;
            if (at < windowStart || at + RecordHeaderSize > windowEnd) {
                const std::int64_t got = stream->ReadAt(at, window.data(), HeaderWindow);
                windowStart = at;
                windowEnd = at + got;
                if (got < RecordHeaderSize) return false;
            }
            layout::DecodeRecordHeader(window.data() + (at - windowStart), entry);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TQrex::WriteTable() {
    auto file = TFileStream::Open(FFileName, TFileAccess::ReadWrite, TFileShare::Exclusive);
    if (!file) return false;
    try {
        layout::WriteTableAt(*file, FHeader.TableOffset, FRecords);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int TQrex::FindRecord(const std::string& key) const {
    for (std::size_t i = 0; i < FRecords.size(); ++i)
        if (SameKey(FRecords[i].Key, key)) return static_cast<int>(i);
    return -1;
}

std::string TQrex::RecordKey(int index) const {
    return InRange(index) ? FRecords[static_cast<std::size_t>(index)].Key : "[invalid-record-#]";
}
std::uint32_t TQrex::RecordType(int index) const {
    return InRange(index) ? FRecords[static_cast<std::size_t>(index)].DataType : 0;
}
std::int32_t TQrex::RecordOrigSize(int index) const {
    return InRange(index) ? FRecords[static_cast<std::size_t>(index)].OrigSize : 0;
}
std::int32_t TQrex::RecordPhysSize(int index) const {
    return InRange(index) ? FRecords[static_cast<std::size_t>(index)].PhysSize : 0;
}
double TQrex::RecordDate(int index) const {
    return InRange(index) ? FRecords[static_cast<std::size_t>(index)].DateTime : DateTimeNow();
}
bool TQrex::RecordSecure(int index) const {
    return InRange(index) && FRecords[static_cast<std::size_t>(index)].Secure;
}
const std::uint8_t* TQrex::RecordChecksum(int index) const {
    return InRange(index) ? FRecords[static_cast<std::size_t>(index)].Checksum : nullptr;
}
const TRecordInfo* TQrex::RecordInfo(int index) const {
    return InRange(index) ? &FRecords[static_cast<std::size_t>(index)] : nullptr;
}

void TQrex::SetKey(const void* key, int count) {
    ResetKey();
    if (count < 1 || !key) return;
    count = std::min(count, 56);
    std::memcpy(FKey, key, static_cast<std::size_t>(count));
    FKeyLength = count;
}

void TQrex::ResetKey() {
    Wipe(FKey, sizeof FKey);
    FKeyLength = 0;
}

}  // namespace vx
