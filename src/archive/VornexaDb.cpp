// Opening, the index, the queries, the cipher key and the key table.
#include "archive/VornexaDb.hpp"

#include "archive/ArchiveJournal.hpp"
#include "archive/ArchiveLayout.hpp"
#include "archive/IndexScan.hpp"
#include "io/AsciiFold.hpp"
#include "io/DateTime.hpp"
#include "io/LargeMemory.hpp"
#include "io/SecureWipe.hpp"
#include "io/StreamEx.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vx {

std::string FoldKey(const std::string& key) { return AsciiLower(key); }

void FoldKeyInto(std::string& folded, const char* key, std::size_t size) {
    folded.resize(size);
    for (std::size_t i = 0; i < size; ++i) folded[i] = AsciiLower(key[i]);
}

bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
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
    ClearError();
    switch (FOpenMode) {
    case opUpdate: {
        if (FileExists(FFileName)) return ReadIndex();
        // Made only where nothing is yet: a program that created the same
        // archive a moment earlier, and may be writing to it, keeps its file.
        bool existed = false;
        std::memcpy(FHeader.Magic, "Qrex", 4);
        FHeader.Count = 0;
        FHeader.TableOffset = ArchiveHeaderSize;
        if (PlaceEmptyArchive(ResolvedPath(FFileName), false, existed)) {
            FRecords.clear();
            return true;
        }
        return existed ? ReadIndex() : false;
    }
    case opOverwrite: return CreateEmpty();
    case opReadOnly: return ReadIndex();
    }
    return Fail("unknown open mode");
}

bool TQrex::FailOpen(const TFileError& error) const {
    switch (error.Fault) {
    case TFileFault::Missing: return Fail(TQrexError::Missing, "no such file");
    case TFileFault::Locked: return Fail(TQrexError::Locked, "archive is locked by another program");
    case TFileFault::None:
    case TFileFault::Other: break;
    }
    return Fail("cannot open the archive: " + error.Text);
}

bool TQrex::CreateEmpty() {
    ClearError();
    std::memcpy(FHeader.Magic, "Qrex", 4);
    FHeader.Count = 0;
    FHeader.TableOffset = ArchiveHeaderSize;
    // An archive is replaced only while nobody else uses it, and only once
    // an interrupted change of it has been rolled back: its journal must not
    // outlive it and be played into the new file.
    std::string path = ResolvedPath(FFileName);
    std::unique_ptr<TFileStream> old;
    if (FileExists(path) && !(old = OpenArchiveFile(TFileAccess::ReadWrite, TFileShare::Exclusive, path)))
        return false;
    bool existed = false;
    if (!PlaceEmptyArchive(path, true, existed)) return false;
    FRecords.clear();
    return true;
}

bool TQrex::PlaceEmptyArchive(const std::string& path, bool replace, bool& existed) {
    existed = false;
    std::string tempPath;
    auto temp = CreateTempBeside(path, &tempPath);
    if (!temp) return Fail("cannot create a file in the archive's folder");
    std::uint8_t bytes[ArchiveHeaderSize];
    layout::EncodeHeader(FHeader, bytes);
    bool placed = temp->Write(bytes, ArchiveHeaderSize) == ArchiveHeaderSize && temp->Flush();
    placed = placed && (replace ? RenameOver(tempPath, path) : PlaceNew(tempPath, path));
    existed = !placed && errno == EEXIST;
    temp.reset();
    if (!placed) {
        ::unlink(tempPath.c_str());
        return Fail("cannot write the new archive (disk full?)");
    }
    if (!SyncFolderOf(path)) return Fail("cannot make the new archive durable (the disk refuses to sync)");
    return true;
}

std::unique_ptr<TFileStream> TQrex::OpenArchiveFile(TFileAccess access, TFileShare share, std::string& path) {
    path = ResolvedPath(FFileName);
    const bool exclusive = share == TFileShare::Exclusive || (share == TFileShare::DenyWrite && access != TFileAccess::Read);
    for (int attempt = 0; attempt < 4; ++attempt) {
        TFileError error;
        std::string why;
        auto file = TFileStream::Open(path, access, share, &error);
        if (!file) {
            FailOpen(error);
            return nullptr;
        }
        // Nobody writes without the exclusive lock, so a journal seen under
        // any lock belongs to a change that died.
        if (!journal::JournalExists(path)) {
            ClearError();
            return file;
        }
        if (exclusive) {
            if (!journal::RecoverJournal(*file, path, why)) {
                Fail(why);
                return nullptr;
            }
            ClearError();
            return file;
        }
        // A reader shares the file with other readers and cannot roll back
        // under them: it takes the file for itself for the moment.
        file.reset();
        auto owner = TFileStream::Open(path, TFileAccess::ReadWrite, TFileShare::Exclusive, &error);
        if (!owner) {
            Fail(error.Fault == TFileFault::Locked ? TQrexError::Locked : TQrexError::Failed,
                 "the archive holds an interrupted change that must be rolled back first: " + error.Text);
            return nullptr;
        }
        if (!journal::RecoverJournal(*owner, path, why)) {
            Fail(why);
            return nullptr;
        }
    }
    Fail("the archive keeps being changed by another program");
    return nullptr;
}

bool TQrex::ReadHeader(TStream* stream, TArchiveHeader& header) {
    if (!stream) return Fail("no stream to read the header from");
    std::uint8_t bytes[ArchiveHeaderSize];
    if (stream->Seek(0, TSeekOrigin::Beginning) != 0)
        return Fail("cannot read the archive header: " + stream->ErrorText());
    const std::int64_t got = stream->Read(bytes, ArchiveHeaderSize);
    if (got != ArchiveHeaderSize) {
        if (!stream->ErrorText().empty() && stream->Size() >= ArchiveHeaderSize)
            return Fail("cannot read the archive header: " + stream->ErrorText());
        return Fail(TQrexError::NotAnArchive, "file is too short to be an archive (" +
                                                  std::to_string(std::max<std::int64_t>(got, 0)) + " bytes)");
    }
    header = layout::DecodeHeader(bytes);
    return true;
}

bool TQrex::RefuseIndex(std::string reason) const {
    // A header that does not begin with the archive's magic makes every
    // fault of the index "not an archive" rather than "damaged": the magic
    // is not required, but it tells a user which of the two to look for.
    const bool magic = std::memcmp(FHeader.Magic, "Qrex", 4) == 0;
    return magic ? Fail(TQrexError::Damaged, std::move(reason))
                 : Fail(TQrexError::NotAnArchive, "not an archive (" + reason + ")");
}

bool TQrex::CheckTablePlace(std::int64_t fileSize) const {
    // A count or table position that the file cannot back is refused
    // before anything is sized from it.
    const std::int64_t tableOffset = FHeader.TableOffset;
    if (FHeader.Count < 0) return RefuseIndex("the header gives a negative record count");
    if (tableOffset < 0) return RefuseIndex("the header gives a negative key table position");
    if (tableOffset > fileSize) return RefuseIndex("key table lies past the end of the file");
    if (FHeader.Count > (fileSize - tableOffset) / layout::MinTableEntrySize)
        return RefuseIndex("the header lists " + std::to_string(FHeader.Count) +
                           " records, more than the key table can hold");
    return true;
}

TQrex::TTableRead TQrex::ReadKeptTable(TFileStream& archive, TKeptTable& table, bool toEnd,
                                       const std::function<bool(const TTableEntry& entry)>& visit) {
    ClearError();
    try {
        if (!ReadHeader(&archive, FHeader)) return TTableRead::Failed;
        const std::int64_t fileSize = archive.Size();
        if (!CheckTablePlace(fileSize)) return TTableRead::Failed;
        const std::int64_t size = fileSize - FHeader.TableOffset;
        // Unless all to the end is wanted, the table is read a growing piece
        // at a time: what follows it (in plenty, in a file whose records lie
        // after the table) is not held for nothing.
        std::int64_t held = 0;
        const auto readTo = [&](std::int64_t want) {
            if (held == 0) ReserveLarge(table.Bytes, static_cast<std::size_t>(want));
            table.Bytes.resize(static_cast<std::size_t>(want));
            if (archive.ReadAt(FHeader.TableOffset + held, table.Bytes.data() + held, want - held) != want - held)
                return false;
            held = want;
            return true;
        };
        const std::int64_t guess = (64 << 10) + 64 * static_cast<std::int64_t>(FHeader.Count);
        if (!readTo(toEnd ? size : std::min(size, guess))) {
            Fail("cannot read the key table: " + archive.ErrorText());
            return TTableRead::Failed;
        }
        // Anything a reader of the index would stop at, or write back other
        // than it stands (a negative key length), is left to the index.
        TTableEntry entry;
        std::size_t at = 0;
        for (std::int32_t i = 0; i < FHeader.Count; ++i) {
            while (!TableEntryAt(table.Bytes.data(), table.Bytes.size(), at, entry) && held < size) {
                if (!readTo(std::min(size, 2 * held))) {
                    Fail("cannot read the key table: " + archive.ErrorText());
                    return TTableRead::Failed;
                }
            }
            if (!TableEntryAt(table.Bytes.data(), table.Bytes.size(), at, entry) || entry.KeyLength < 0 ||
                entry.Offset < 0 || entry.Offset + static_cast<std::int64_t>(RecordHeaderSize) > fileSize ||
                !visit(entry))
                return TTableRead::UseIndex;
            at += entry.Size;
        }
        table.Used = at;
        table.Count = FHeader.Count;
        return TTableRead::Ready;
    } catch (const std::bad_alloc&) {
        Fail("not enough memory for the key table");
        return TTableRead::Failed;
    }
}

bool TQrex::ScanEntries(TFileStream& stream, bool headers, const TIndexVisitor& visit) {
    if (!ReadHeader(&stream, FHeader)) return false;
    const std::int64_t fileSize = stream.Size();
    const std::int64_t tableOffset = FHeader.TableOffset;
    if (!CheckTablePlace(fileSize)) return false;

    TKeyTableReader table(stream, tableOffset, fileSize);
    TRecordHeaderReader records(stream, fileSize);
    TRecordInfo info; // every field but Key and Offset comes from the record's header, or stays zero
    for (std::int32_t i = 0; i < FHeader.Count; ++i) {
        if (!table.Next(info.Key, info.Offset)) {
            if (table.Fault() == TScanFault::Read) return Fail("cannot read the key table: " + stream.ErrorText());
            return RefuseIndex("key table entry " + std::to_string(i) + " runs past the end of the file");
        }
        if (headers && !ReadEntryHeader(stream, records, i, info)) return false;
        if (!visit(info)) return true;
    }
    return true;
}

bool TQrex::ReadEntryHeader(TFileStream& stream, TRecordHeaderReader& reader, std::int64_t index,
                            TRecordFields& info) const {
    if (reader.Read(info)) return true;
    if (reader.Fault() == TScanFault::Read)
        return Fail("cannot read record " + std::to_string(index) + "'s header: " + stream.ErrorText());
    return RefuseIndex("record " + std::to_string(index) + "'s header lies outside the file");
}

bool TQrex::ReadIndex(TFileStream* stream) {
    ClearError();
    FRecords.clear();
    std::unique_ptr<TFileStream> own;
    if (!stream) {
        std::string path;
        own = OpenArchiveFile(TFileAccess::Read, TFileShare::DenyWrite, path);
        if (!own) return false; // the reason is set
        stream = own.get();
    }
    try {
        // All keys and offsets first; a header that cannot be read then
        // leaves the keys listed, with the attributes read so far.
        const bool keys = ScanEntries(*stream, false, [this, stream](const TRecordInfo& info) {
            // The count and the table have been checked against the file's
            // size by now. A little room to spare: records appended next do
            // not move the whole index.
            if (FRecords.empty()) {
                const auto count = static_cast<std::size_t>(FHeader.Count);
                const auto tableBytes = static_cast<std::size_t>(std::max<std::int64_t>(stream->Size() - FHeader.TableOffset, 0));
                FRecords.Reserve(count + count / 32 + 16, tableBytes - std::min(tableBytes, 8 * count) + tableBytes / 32 + 256);
            }
            FRecords.Add(info);
            return true;
        });
        if (!keys) {
            FRecords.clear();
            return false;
        }
        // Headers are read in the order their records lie in the file: after
        // swaps the table may list them in any order, and a header read out
        // of place costs a read of its own.
        TRecordHeaderReader headers(*stream, stream->Size());
        const std::vector<std::uint32_t> order = FRecords.FileOrder();
        for (std::size_t n = 0; n < FRecords.size(); ++n) {
            const std::size_t i = order.empty() ? n : order[n];
            if (!ReadEntryHeader(*stream, headers, static_cast<std::int64_t>(i), FRecords.Fields(i))) return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        FRecords.clear();
        return Fail("not enough memory for the index");
    } catch (const std::exception& e) {
        FRecords.clear();
        return Fail(std::string("cannot read the index: ") + e.what());
    }
}

bool TQrex::ScanIndex(const TIndexVisitor& visit, bool headers) {
    ClearError();
    std::string path;
    auto stream = OpenArchiveFile(TFileAccess::Read, TFileShare::DenyWrite, path);
    if (!stream) return false; // the reason is set
    try {
        return ScanEntries(*stream, headers, visit);
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory for the index");
    } catch (const std::exception& e) {
        return Fail(std::string("cannot read the index: ") + e.what());
    }
}

bool TQrex::WriteTable() {
    std::string path;
    auto archive = OpenArchiveFile(TFileAccess::ReadWrite, TFileShare::Exclusive, path);
    if (!archive) return false;
    return WriteTableIn(*archive, path);
}

bool TQrex::WriteTableIn(TFileStream& archive, const std::string& path) {
    // The table goes over the old one and past it when it grew; bytes of a
    // longer old table stay after it, as the layout allows.
    if (FHeader.TableOffset < 0 || FHeader.TableOffset + FRecords.TableSize() > layout::MaxArchiveSize)
        return Fail("the key table would pass the largest archive size");
    journal::TArchiveChange change(archive, path);
    if (!change.Begin({{FHeader.TableOffset, FRecords.TableSize()}})) return Fail(change.Reason());
    try {
        layout::WriteTableAt(archive, FHeader.TableOffset, FRecords);
    } catch (const std::exception&) {
        change.RollBack();
        return Fail("cannot write the key table (disk full?); the archive is unchanged");
    }
    if (!change.Commit()) return Fail(change.Reason());
    return true;
}

bool TQrex::ReadIndexLocked(TFileStream& archive) {
    if (ReadIndex(&archive)) return true;
    return Fail(FErrorText.empty() ? "cannot read the archive's index (damaged, or not an archive)" : FErrorText);
}

bool TQrex::FailAndReread(TFileStream& archive, std::string reason) {
    RereadAfterFailure(archive);
    return Fail(std::move(reason));
}

void TQrex::RereadAfterFailure(TFileStream& archive) {
    if (FKeepIndex) {
        ReadIndex(&archive);
        return;
    }
    FRecords.clear();
    ReadHeader(&archive, FHeader);
}

int TQrex::FindRecord(const std::string& key) const {
    for (std::size_t i = 0; i < FRecords.size(); ++i)
        if (SameKey(FRecords.Key(i), key)) return static_cast<int>(i);
    return -1;
}

std::string TQrex::RecordKey(int index) const {
    return InRange(index) ? std::string(FRecords.Key(static_cast<std::size_t>(index))) : "[invalid-record-#]";
}
std::uint32_t TQrex::RecordType(int index) const {
    return InRange(index) ? FRecords.Fields(static_cast<std::size_t>(index)).DataType : 0;
}
std::int32_t TQrex::RecordOrigSize(int index) const {
    return InRange(index) ? FRecords.Fields(static_cast<std::size_t>(index)).OrigSize : 0;
}
std::int32_t TQrex::RecordPhysSize(int index) const {
    return InRange(index) ? FRecords.Fields(static_cast<std::size_t>(index)).PhysSize : 0;
}
double TQrex::RecordDate(int index) const {
    return InRange(index) ? FRecords.Fields(static_cast<std::size_t>(index)).DateTime : DateTimeNow();
}
bool TQrex::RecordSecure(int index) const {
    return InRange(index) && FRecords.Fields(static_cast<std::size_t>(index)).Secure;
}
const std::uint8_t* TQrex::RecordChecksum(int index) const {
    return InRange(index) ? FRecords.Fields(static_cast<std::size_t>(index)).Checksum : nullptr;
}
bool TQrex::SameIndexAs(const TQrex& other) const {
    return FHeader.TableOffset == other.FHeader.TableOffset && FRecords.SameAs(other.FRecords);
}

std::optional<TRecordInfo> TQrex::RecordInfo(int index) const {
    if (!InRange(index)) return std::nullopt;
    return FRecords.Info(static_cast<std::size_t>(index));
}

void TQrex::SetKey(const void* key, int count) {
    ResetKey();
    if (count < 1 || !key) return;
    count = std::min(count, 56);
    std::memcpy(FKey, key, static_cast<std::size_t>(count));
    FKeyLength = count;
}

void TQrex::ResetKey() {
    SecureWipe(FKey, sizeof FKey);
    FKeyLength = 0;
}

}  // namespace vx
