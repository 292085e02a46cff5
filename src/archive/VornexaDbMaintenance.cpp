// Removing, renaming and reordering records, and the rebuild of the file
// that removal and replacement share.
#include "archive/VornexaDb.hpp"

#include "archive/ArchiveLayout.hpp"

#include <unistd.h>

#include <algorithm>
#include <unordered_set>

namespace vx {

bool TQrex::Rebuild(TFileStream& archive, std::vector<TNewEntry>& entries) {
    // The new file is written beside the archive under a unique name and
    // renamed over it in one step, while the archive is still locked: at
    // every moment the archive's path holds a complete archive.
    std::string tempPath;
    auto temp = CreateTempBeside(FFileName, &tempPath);
    if (!temp) return false;
    const auto discard = [&] {
        temp.reset();
        ::unlink(tempPath.c_str());
        return false;
    };

    TArchiveHeader header = FHeader;
    header.Count = static_cast<std::int32_t>(entries.size());
    std::vector<TRecordInfo> index;
    index.reserve(entries.size());
    try {
        const std::int64_t archiveSize = archive.Size();
        std::uint8_t headerBytes[ArchiveHeaderSize];
        layout::EncodeHeader(header, headerBytes);
        temp->WriteBuffer(headerBytes, ArchiveHeaderSize);
        std::int64_t at = ArchiveHeaderSize;
        std::vector<std::uint8_t> buffer;
        for (auto& entry : entries) {
            const std::int64_t size = RecordHeaderSize + static_cast<std::int64_t>(entry.Info.PhysSize);
            if (entry.Info.PhysSize < 0 || at + size > layout::MaxArchiveSize) return discard();
            if (entry.Payload) {
                std::uint8_t recordHeader[RecordHeaderSize];
                entry.Info.Offset = static_cast<std::int32_t>(at);
                layout::EncodeRecordHeader(entry.Info, recordHeader);
                temp->WriteBuffer(recordHeader, RecordHeaderSize);
                temp->WriteBuffer(entry.Payload->Data.get(), entry.Payload->Size);
            } else {
                // Header and payload copied byte for byte, one record at a time.
                if (entry.Info.Offset < 0 || entry.Info.Offset + size > archiveSize) return discard();
                buffer.resize(static_cast<std::size_t>(size));
                if (archive.ReadAt(entry.Info.Offset, buffer.data(), size) != size) return discard();
                temp->WriteBuffer(buffer.data(), size);
                entry.Info.Offset = static_cast<std::int32_t>(at);
            }
            at += size;
            index.push_back(entry.Info);
        }
        if (at + layout::TableSize(index) > layout::MaxArchiveSize) return discard();
        header.TableOffset = static_cast<std::int32_t>(at);
        layout::WriteTableAt(*temp, at, index);
        layout::EncodeHeader(header, headerBytes);
        temp->SetPosition(0);
        temp->WriteBuffer(headerBytes, ArchiveHeaderSize);
    } catch (const std::exception&) {
        return discard();
    }
    if (!temp->Flush() || !RenameOver(tempPath, FFileName)) return discard();
    temp.reset();
    FHeader = header;
    FRecords = std::move(index);
    return true;
}

bool TQrex::RemoveRecord(const std::string& key) { return RemoveRecords({key}); }

bool TQrex::RemoveRecords(const std::vector<std::string>& keys) {
    // In opOverwrite, Open would empty the archive before looking: refused.
    if (FOpenMode == opOverwrite) return false;
    if (!Open()) return false;
    for (const auto& key : keys)
        if (FindRecord(key) < 0) return false;
    TFileError error;
    auto archive = TFileStream::Open(FFileName, TFileAccess::ReadWrite, TFileShare::DenyWrite, &error);
    if (!archive) return FailOpen(error);
    if (!ReadIndex(archive.get())) return false;

    std::unordered_set<std::size_t> doomed;
    for (const auto& key : keys) {
        const int index = FindRecord(key);
        if (index < 0) return false;
        doomed.insert(static_cast<std::size_t>(index));
    }
    std::vector<TNewEntry> entries;
    entries.reserve(FRecords.size());
    for (std::size_t i = 0; i < FRecords.size(); ++i)
        if (!doomed.contains(i)) entries.push_back({FRecords[i], nullptr});
    return Rebuild(*archive, entries);
}

bool TQrex::RenameRecord(const std::string& oldKey, const std::string& newKey) {
    if (FOpenMode != opUpdate) return false;
    if (!ReadIndex()) return false;
    const int index = FindRecord(oldKey);
    if (index < 0 || FindRecord(newKey) >= 0) return false;
    FRecords[static_cast<std::size_t>(index)].Key = newKey;
    return WriteTable();
}

bool TQrex::SwapRecords(int a, int b) {
    if (FOpenMode != opUpdate) return false;
    if (!ReadIndex()) return false;
    if (!InRange(a) || !InRange(b)) return false;
    std::swap(FRecords[static_cast<std::size_t>(a)], FRecords[static_cast<std::size_t>(b)]);
    return WriteTable();
}

bool TQrex::SortRecords() {
    // Stable, ascending by type code, on the index held in memory.
    std::stable_sort(FRecords.begin(), FRecords.end(),
                     [](const TRecordInfo& x, const TRecordInfo& y) { return x.DataType < y.DataType; });
    return WriteTable();
}

}  // namespace vx
