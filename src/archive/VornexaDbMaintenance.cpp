// Removing, renaming and reordering records, and the rebuild of the file
// that removal and replacement share.
#include "archive/VornexaDb.hpp"

#include "archive/ArchiveLayout.hpp"
#include "archive/IndexScan.hpp"
#include "archive/KeySet.hpp"
#include "io/StreamEx.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

namespace vx {

namespace {

const char* const PastLargestSize = "the archive would pass its largest size of 2 GiB";

} // namespace

bool TQrex::ReplaceArchive(TFileStream& archive, const std::string& path,
                           const std::function<bool(TFileStream& temp, TArchiveHeader& header)>& write) {
    // The new file is written beside the archive under a unique name, synced,
    // and renamed over it in one step while the archive is still locked: at
    // every moment the archive's path holds a complete archive. Holding the
    // lock, we also sweep away what rebuilds killed earlier left behind.
    RemoveAbandonedTemps(path);
    std::string tempPath;
    auto temp = CreateTempBeside(path, &tempPath);
    if (!temp) {
        RereadAfterFailure(archive);
        return Fail("cannot create a file in the archive's folder");
    }
    // A rebuild that fails leaves the archive as it was, and the index as
    // the archive holds it: callers may move their index into the rebuild.
    const auto discard = [&](const std::string& reason) {
        temp.reset();
        ::unlink(tempPath.c_str());
        RereadAfterFailure(archive);
        return Fail(reason);
    };
    TArchiveHeader header = FHeader;
    try {
        if (!write(*temp, header)) {
            const std::string reason = FErrorText;
            return discard(reason);
        }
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

bool TQrex::Rebuild(TFileStream& archive, const std::string& path, std::vector<TNewEntry>& added) {
    return ReplaceArchive(archive, path, [&](TFileStream& out, TArchiveHeader& header) {
        return WriteRebuilt(archive, out, header, added);
    });
}

bool TQrex::WriteRebuilt(TFileStream& archive, TFileStream& out, TArchiveHeader& header,
                         std::vector<TNewEntry>& added) {
    // The records kept from the archive are given their new offsets in the
    // index itself, and the added ones join them as they are written: a
    // million records are not laid out twice.
    TRecordIndex& index = FRecords;
    const std::size_t kept = index.size();
    header.Count = static_cast<std::int32_t>(kept + added.size());
    // What the records still ahead are sure to take, with the key table: a
    // streamed record may use the rest of the largest size, and is stopped
    // as soon as it passes it.
    std::int64_t fixedAhead = index.TableSize();
    for (std::size_t i = 0; i < kept; ++i)
        fixedAhead += RecordHeaderSize + static_cast<std::int64_t>(index.Fields(i).PhysSize);
    for (const auto& entry : added) {
        fixedAhead += 8 + static_cast<std::int64_t>(entry.Info.Key.size());
        if (!entry.Source) fixedAhead += RecordHeaderSize + static_cast<std::int64_t>(entry.Info.PhysSize);
    }
    const std::int64_t archiveSize = archive.Size();
    std::uint8_t headerBytes[ArchiveHeaderSize];
    layout::EncodeHeader(header, headerBytes);
    out.WriteBuffer(headerBytes, ArchiveHeaderSize);
    std::int64_t at = ArchiveHeaderSize;
    // Kept records that lie one after another in the archive, header and
    // data, are copied byte for byte as one run.
    for (std::size_t i = 0; i < kept;) {
        const std::int64_t runStart = index.Fields(i).Offset;
        std::int64_t runLength = 0;
        std::size_t end = i;
        for (; end < kept; ++end) {
            const TRecordFields& next = index.Fields(end);
            if (next.PhysSize < 0) return Fail("a record has a negative size");
            const std::int64_t nextSize = RecordHeaderSize + static_cast<std::int64_t>(next.PhysSize);
            if (next.Offset < 0 || next.Offset + nextSize > archiveSize)
                return Fail("a record lies past the end of the archive");
            if (end > i && (next.Offset != runStart + runLength || at + runLength + nextSize > layout::MaxArchiveSize))
                break;
            fixedAhead -= nextSize;
            runLength += nextSize;
        }
        if (!CopyRun(archive, out, runStart, runLength, at)) return false;
        for (std::size_t k = i; k < end; ++k) {
            TRecordFields& moved = index.Fields(k);
            moved.Offset = static_cast<std::int32_t>(at + (moved.Offset - runStart));
        }
        at += runLength;
        i = end;
    }
    for (auto& entry : added) {
        if (entry.Source) {
            const std::int64_t room = layout::MaxArchiveSize - at - fixedAhead;
            if (!StreamRecordAt(out, at, room, *entry.Source, entry.Info)) return false;
            at += RecordHeaderSize + static_cast<std::int64_t>(entry.Info.PhysSize);
        } else {
            if (entry.Info.PhysSize < 0) return Fail("a record has a negative size");
            const std::int64_t size = RecordHeaderSize + static_cast<std::int64_t>(entry.Info.PhysSize);
            fixedAhead -= size;
            if (at + size > layout::MaxArchiveSize) return Fail(PastLargestSize);
            std::uint8_t recordHeader[RecordHeaderSize];
            entry.Info.Offset = static_cast<std::int32_t>(at);
            layout::EncodeRecordHeader(entry.Info, recordHeader);
            out.WriteBuffer(recordHeader, RecordHeaderSize);
            out.WriteBuffer(entry.Payload->Data.get(), entry.Payload->Size);
            at += size;
        }
        index.Add(entry.Info);
    }
    if (at + index.TableSize() > layout::MaxArchiveSize) return Fail(PastLargestSize);
    header.TableOffset = static_cast<std::int32_t>(at);
    layout::WriteTableAt(out, at, index);
    layout::EncodeHeader(header, headerBytes);
    out.SetPosition(0);
    out.WriteBuffer(headerBytes, ArchiveHeaderSize);
    return true;
}

bool TQrex::CopyRun(TFileStream& archive, TFileStream& out, std::int64_t runStart, std::int64_t runLength,
                    std::int64_t at) {
    if (at + runLength > layout::MaxArchiveSize) return Fail(PastLargestSize);
    if (out.CopyFrom(archive, runStart, runLength) != runLength)
        return Fail("cannot copy the archive's records (" + out.ErrorText() + "); the archive is unchanged");
    // The disk takes the copied records while the rest of the file is made.
    out.StartWriteback();
    return true;
}

bool TQrex::RebuildFromTable(TFileStream& archive, const std::string& path, TKeptTable& table,
                             const std::vector<std::int32_t>& removed) {
    return ReplaceArchive(archive, path, [&](TFileStream& temp, TArchiveHeader& header) {
        header.Count = table.Count - static_cast<std::int32_t>(removed.size());
        std::uint8_t headerBytes[ArchiveHeaderSize];
        layout::EncodeHeader(header, headerBytes);
        temp.WriteBuffer(headerBytes, ArchiveHeaderSize);
        const std::int64_t archiveSize = archive.Size();
        // The kept entries move down over the removed ones in the table's
        // own bytes, each with its record's new offset; runs of records that
        // lie one after another are copied as one.
        std::uint8_t* bytes = table.Bytes.data();
        TRecordHeaderReader headers(archive, archiveSize);
        TRecordFields record;
        TTableEntry entry;
        std::size_t read = 0, written = 0;
        // The entries up to the first one that moves or changes its offset
        // keep their bytes: the new file gets those from the archive.
        std::size_t unchanged = 0;
        std::int64_t at = ArchiveHeaderSize, runStart = 0, runLength = 0;
        auto next = removed.begin();
        for (std::int32_t i = 0; i < table.Count; ++i) {
            TableEntryAt(bytes, table.Used, read, entry); // checked when the table was read
            read += entry.Size;
            if (next != removed.end() && *next == i) {
                ++next;
                continue;
            }
            record.Offset = entry.Offset;
            if (!headers.Read(record)) {
                if (headers.Fault() == TScanFault::Read)
                    return Fail("cannot read record " + std::to_string(i) + "'s header: " + archive.ErrorText());
                return Fail("a record lies past the end of the archive");
            }
            if (record.PhysSize < 0) return Fail("a record has a negative size");
            const std::int64_t size = RecordHeaderSize + static_cast<std::int64_t>(record.PhysSize);
            if (record.Offset + size > archiveSize) return Fail("a record lies past the end of the archive");
            if (runLength > 0 && record.Offset != runStart + runLength) {
                if (!CopyRun(archive, temp, runStart, runLength, at)) return false;
                at += runLength;
                runLength = 0;
            }
            if (runLength == 0) runStart = record.Offset;
            if (at + runLength + size > layout::MaxArchiveSize) return Fail(PastLargestSize);
            const auto offset = static_cast<std::int32_t>(at + runLength);
            if (unchanged == written && entry.At == written && offset == entry.Offset) unchanged += entry.Size;
            std::memmove(bytes + written, bytes + entry.At, entry.Size);
            PutInt(bytes + written + entry.Size - 4, offset);
            written += entry.Size;
            runLength += size;
        }
        if (runLength > 0 && !CopyRun(archive, temp, runStart, runLength, at)) return false;
        at += runLength;
        if (at + static_cast<std::int64_t>(written) > layout::MaxArchiveSize) return Fail(PastLargestSize);
        header.TableOffset = static_cast<std::int32_t>(at);
        const auto same = static_cast<std::int64_t>(unchanged);
        if (temp.CopyFrom(archive, FHeader.TableOffset, same) != same)
            return Fail("cannot copy the archive's key table (" + temp.ErrorText() + "); the archive is unchanged");
        temp.WriteBuffer(bytes + unchanged, static_cast<std::int64_t>(written - unchanged));
        layout::EncodeHeader(header, headerBytes);
        temp.SetPosition(0);
        temp.WriteBuffer(headerBytes, ArchiveHeaderSize);
        return true;
    });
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

    // One pass over the index with the keys to remove held aside: k keys
    // from n records cost n + k, not k times n. Each key takes the first
    // record under it, as FindRecord finds it.
    std::unordered_map<std::string, bool> wanted; // folded key -> a record found
    for (const auto& key : keys) wanted.emplace(FoldKey(key), false);
    std::string folded;
    if (!FKeepIndex) {
        // Without the index: the entries to drop are found in the table's
        // bytes. A key that is missing is named from the index as ever.
        TKeySet named;
        for (const auto& key : keys) named.Add(key);
        std::vector<bool> found(named.Size(), false);
        TKeptTable table;
        std::vector<std::int32_t> removed;
        std::int32_t number = 0;
        const TTableRead read = ReadKeptTable(*archive, table, false, [&](const TTableEntry& entry) {
            const std::ptrdiff_t key = named.Find(entry.Key, static_cast<std::size_t>(entry.KeyLength));
            if (key >= 0 && !found[static_cast<std::size_t>(key)]) {
                found[static_cast<std::size_t>(key)] = true;
                removed.push_back(number);
            }
            ++number;
            return true;
        });
        if (read == TTableRead::Failed) return false;
        if (read == TTableRead::Ready && removed.size() == named.Size()) {
            FRecords.clear();
            return RebuildFromTable(*archive, path, table, removed);
        }
    }
    if (!ReadIndexLocked(*archive)) return false;
    std::vector<bool> drop(FRecords.size(), false);
    for (std::size_t i = 0; i < FRecords.size(); ++i) {
        const std::string_view key = FRecords.Key(i);
        FoldKeyInto(folded, key.data(), key.size());
        const auto found = wanted.find(folded);
        if (found != wanted.end() && !found->second) drop[i] = found->second = true;
    }
    for (const auto& key : keys)
        if (!wanted[FoldKey(key)]) return Fail(TQrexError::NoRecord, "no record with the key " + key);
    // The index itself becomes the rebuilt file's; a failed rebuild reads
    // it again from the archive, which it leaves unchanged.
    FRecords.Remove(drop);
    std::vector<TNewEntry> none;
    return Rebuild(*archive, path, none);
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
    FRecords.SetKey(static_cast<std::size_t>(index), newKey);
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
    FRecords.Swap(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
    return WriteTableIn(*archive, path) || FailAndReread(*archive, FErrorText);
}

bool TQrex::SortRecords() {
    // Stable, ascending by type code, on the index as the file holds it now.
    std::string path;
    auto archive = OpenArchiveFile(TFileAccess::ReadWrite, TFileShare::Exclusive, path);
    if (!archive) return false; // the reason is set
    if (!ReadIndexLocked(*archive)) return false;
    FRecords.SortByType();
    return WriteTableIn(*archive, path) || FailAndReread(*archive, FErrorText);
}

}  // namespace vx
