// Removing, renaming and reordering records, and the rebuild of the file
// that removal and replacement share.
#include "archive/VornexaDb.hpp"

#include "archive/ArchiveLayout.hpp"
#include "io/AsciiFold.hpp"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace vx {

bool TQrex::Rebuild(TFileStream& archive, const std::string& path, std::vector<TNewEntry>& entries) {
    // The new file is written beside the archive under a unique name, synced,
    // and renamed over it in one step while the archive is still locked: at
    // every moment the archive's path holds a complete archive. Holding the
    // lock, we also sweep away what rebuilds killed earlier left behind.
    RemoveAbandonedTemps(path);
    std::string tempPath;
    auto temp = CreateTempBeside(path, &tempPath);
    if (!temp) {
        ReadIndex(&archive);
        return Fail("cannot create a file in the archive's folder");
    }
    // A rebuild that fails leaves the archive as it was, and the index as
    // the archive holds it: callers may move their index into `entries`.
    const auto discard = [&](const std::string& reason) {
        temp.reset();
        ::unlink(tempPath.c_str());
        ReadIndex(&archive);
        return Fail(reason);
    };

    TArchiveHeader header = FHeader;
    header.Count = static_cast<std::int32_t>(entries.size());
    // The new index is built in the memory of the old one, which callers
    // have moved into `entries`: a million records are not laid out twice.
    std::vector<TRecordInfo>& index = FRecords;
    index.clear();
    index.reserve(entries.size());
    // What the entries still ahead are sure to take, with the key table: a
    // streamed record may use the rest of the largest size, and is stopped
    // as soon as it passes it.
    std::int64_t fixedAhead = 0;
    for (const auto& entry : entries) {
        fixedAhead += 8 + static_cast<std::int64_t>(entry.Info.Key.size());
        if (!entry.Source) fixedAhead += RecordHeaderSize + static_cast<std::int64_t>(entry.Info.PhysSize);
    }
    try {
        const std::int64_t archiveSize = archive.Size();
        std::uint8_t headerBytes[ArchiveHeaderSize];
        layout::EncodeHeader(header, headerBytes);
        temp->WriteBuffer(headerBytes, ArchiveHeaderSize);
        std::int64_t at = ArchiveHeaderSize;
        for (std::size_t i = 0; i < entries.size();) {
            TNewEntry& entry = entries[i];
            if (entry.Info.PhysSize < 0) return discard("a record has a negative size");
            if (entry.Source) {
                const std::int64_t room = layout::MaxArchiveSize - at - fixedAhead;
                if (!StreamRecordAt(*temp, at, room, *entry.Source, entry.Info)) {
                    const std::string reason = FErrorText;
                    return discard(reason);
                }
                at += RecordHeaderSize + static_cast<std::int64_t>(entry.Info.PhysSize);
                index.push_back(std::move(entry.Info));
                ++i;
                continue;
            }
            const std::int64_t size = RecordHeaderSize + static_cast<std::int64_t>(entry.Info.PhysSize);
            fixedAhead -= size;
            if (at + size > layout::MaxArchiveSize) return discard("the archive would pass its largest size of 2 GiB");
            if (entry.Payload) {
                std::uint8_t recordHeader[RecordHeaderSize];
                entry.Info.Offset = static_cast<std::int32_t>(at);
                layout::EncodeRecordHeader(entry.Info, recordHeader);
                temp->WriteBuffer(recordHeader, RecordHeaderSize);
                temp->WriteBuffer(entry.Payload->Data.get(), entry.Payload->Size);
                at += size;
                index.push_back(std::move(entry.Info));
                ++i;
                continue;
            }
            // Records that lie one after another in the archive, header and
            // data, are copied byte for byte as one run.
            std::int64_t runStart = entry.Info.Offset, runLength = 0;
            std::size_t end = i;
            for (; end < entries.size(); ++end) {
                const TNewEntry& next = entries[end];
                if (next.Payload || next.Source || next.Info.PhysSize < 0) break;
                const std::int64_t nextSize = RecordHeaderSize + static_cast<std::int64_t>(next.Info.PhysSize);
                if (next.Info.Offset < 0 || next.Info.Offset + nextSize > archiveSize)
                    return discard("a record lies past the end of the archive");
                if (end > i && (next.Info.Offset != runStart + runLength ||
                                at + runLength + nextSize > layout::MaxArchiveSize))
                    break;
                if (end > i) fixedAhead -= nextSize;
                runLength += nextSize;
            }
            if (at + runLength > layout::MaxArchiveSize) return discard("the archive would pass its largest size of 2 GiB");
            if (temp->CopyFrom(archive, runStart, runLength) != runLength)
                return discard("cannot copy the archive's records (" + temp->ErrorText() + "); the archive is unchanged");
            for (std::size_t k = i; k < end; ++k) {
                entries[k].Info.Offset = static_cast<std::int32_t>(at + (entries[k].Info.Offset - runStart));
                index.push_back(std::move(entries[k].Info));
            }
            at += runLength;
            i = end;
        }
        if (at + layout::TableSize(index) > layout::MaxArchiveSize)
            return discard("the archive would pass its largest size of 2 GiB");
        header.TableOffset = static_cast<std::int32_t>(at);
        layout::WriteTableAt(*temp, at, index);
        layout::EncodeHeader(header, headerBytes);
        temp->SetPosition(0);
        temp->WriteBuffer(headerBytes, ArchiveHeaderSize);
    } catch (const std::exception&) {
        return discard("cannot write the rebuilt archive (disk full?); the archive is unchanged");
    }
    // Its bytes are on the disk before its name is: a power cut never leaves
    // the archive's name on a file that is not whole.
    if (!temp->Flush()) return discard("cannot sync the rebuilt archive; the archive is unchanged");
    if (!RenameOver(tempPath, path)) return discard("cannot put the rebuilt archive in place; the archive is unchanged");
    temp.reset();
    FHeader = header;
    if (!SyncFolderOf(path)) return Fail("cannot make the change durable (the disk refuses to sync)");
    return true;
}

bool TQrex::RemoveRecord(const std::string& key) { return RemoveRecords({key}); }

bool TQrex::RemoveRecords(const std::vector<std::string>& keys) {
    // In opOverwrite, Open would empty the archive before looking: refused.
    if (FOpenMode == opOverwrite) return Fail("the archive is open to be overwritten");
    // In opUpdate a missing archive is made, as Open makes it.
    if (FOpenMode == opUpdate && !FileExists(FFileName) && !Open()) return false; // the reason is set
    std::string path;
    auto archive = OpenArchiveFile(TFileAccess::ReadWrite, TFileShare::Exclusive, path);
    if (!archive) return false; // the reason is set
    if (!ReadIndexLocked(*archive)) return false;

    // One pass over the index with the keys to remove held aside: k keys
    // from n records cost n + k, not k times n. Each key takes the first
    // record under it, as FindRecord finds it.
    std::unordered_map<std::string, bool> wanted; // folded key -> a record found
    for (const auto& key : keys) wanted.emplace(FoldKey(key), false);
    std::string folded;
    for (const auto& info : FRecords) {
        folded.resize(info.Key.size());
        std::transform(info.Key.begin(), info.Key.end(), folded.begin(), [](char c) { return AsciiLower(c); });
        const auto found = wanted.find(folded);
        if (found != wanted.end() && !found->second) found->second = true;
    }
    for (const auto& key : keys)
        if (!wanted[FoldKey(key)]) return Fail(TQrexError::NoRecord, "no record with the key " + key);
    // The index moves into the rebuild rather than being copied; a failed
    // rebuild reads it again from the archive, which it leaves unchanged.
    for (auto& found : wanted) found.second = false;
    std::vector<TNewEntry> entries;
    entries.reserve(FRecords.size());
    for (auto& info : FRecords) {
        folded.resize(info.Key.size());
        std::transform(info.Key.begin(), info.Key.end(), folded.begin(), [](char c) { return AsciiLower(c); });
        const auto found = wanted.find(folded);
        if (found != wanted.end() && !found->second)
            found->second = true;
        else
            entries.push_back({std::move(info), nullptr, nullptr});
    }
    FRecords.clear();
    return Rebuild(*archive, path, entries);
}

// Renaming, swapping and sorting change only the key table. Each holds the
// lock from reading the index to the commit and reads the index under it,
// so that a change another program made meanwhile is neither lost nor
// overwritten.

bool TQrex::RenameRecord(const std::string& oldKey, const std::string& newKey) {
    if (FOpenMode != opUpdate) return Fail("the archive is not open for changes");
    std::string path;
    auto archive = OpenArchiveFile(TFileAccess::ReadWrite, TFileShare::Exclusive, path);
    if (!archive) return false; // the reason is set
    if (!ReadIndexLocked(*archive)) return false;
    const int index = FindRecord(oldKey);
    if (index < 0) return Fail(TQrexError::NoRecord, "no record with the key " + oldKey);
    if (FindRecord(newKey) >= 0) return Fail("This record key is already in use.");
    FRecords[static_cast<std::size_t>(index)].Key = newKey;
    return WriteTableIn(*archive, path) || FailAndReread(*archive, FErrorText);
}

bool TQrex::SwapRecords(int a, int b) {
    if (FOpenMode != opUpdate) return Fail("the archive is not open for changes");
    std::string path;
    auto archive = OpenArchiveFile(TFileAccess::ReadWrite, TFileShare::Exclusive, path);
    if (!archive) return false; // the reason is set
    if (!ReadIndexLocked(*archive)) return false;
    if (!InRange(a) || !InRange(b))
        return Fail("the archive has " + std::to_string(RecordCount()) + " records, numbered from 0");
    std::swap(FRecords[static_cast<std::size_t>(a)], FRecords[static_cast<std::size_t>(b)]);
    return WriteTableIn(*archive, path) || FailAndReread(*archive, FErrorText);
}

bool TQrex::SortRecords() {
    // Stable, ascending by type code, on the index as the file holds it now.
    std::string path;
    auto archive = OpenArchiveFile(TFileAccess::ReadWrite, TFileShare::Exclusive, path);
    if (!archive) return false; // the reason is set
    if (!ReadIndexLocked(*archive)) return false;
    std::stable_sort(FRecords.begin(), FRecords.end(),
                     [](const TRecordInfo& x, const TRecordInfo& y) { return x.DataType < y.DataType; });
    return WriteTableIn(*archive, path) || FailAndReread(*archive, FErrorText);
}

}  // namespace vx
