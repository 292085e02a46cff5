// TQrex: the archive container. It keeps the archive's path, an open mode,
// the cipher key and an in-memory index of the records in key-table order.
// No file stays open between calls: every operation opens the archive,
// works and closes it again. Operations report failure as false and never
// let an error escape.
#pragma once

#include "archive/RecordIndex.hpp"
#include "io/LargeMemory.hpp"
#include "io/Streams.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

class TKeySet;

namespace journal {
class TArchiveChange;
}

enum TOpenModes : std::uint8_t { opUpdate = 0, opOverwrite = 1, opReadOnly = 2 };

struct TArchiveHeader {
    char Magic[4];
    std::int32_t Count;
    std::int32_t TableOffset;
};
static_assert(sizeof(TArchiveHeader) == 12);

constexpr std::int32_t ArchiveHeaderSize = 12;
constexpr std::int32_t RecordHeaderSize = 44;

// A block of bytes handed out to the caller, who owns it from then on.
struct TBlock {
    std::unique_ptr<std::uint8_t[]> Data;
    std::int32_t Size = 0;
    std::int32_t Capacity = 0;

    static TBlock Allocate(std::int32_t size);
    // Makes the block `size` bytes long, keeping its memory when it is big
    // enough (its bytes are then undefined).
    void Resize(std::int32_t size);
    const std::uint8_t* begin() const { return Data.get(); }
    const std::uint8_t* end() const { return Data.get() + Size; }
};

// A record made ready for storing (checksummed, compressed, encrypted with
// the container's key) but not yet in any file.
struct TPreparedRecord {
    TRecordInfo Info;
    TBlock Payload;
};

// The kind of failure behind the last false, for callers that act on it
// (the command-line tool's messages); the words are in ErrorText().
enum class TQrexError : std::uint8_t {
    None,
    Failed,         // any failure not named below
    Missing,        // no file at the archive's path
    Locked,         // another program holds the archive
    NotAnArchive,   // too short for a header, or a header whose table cannot be an archive's
    Damaged,        // an archive whose key table, record headers or record data do not fit
    NoRecord,       // no record under the key asked for
    WrongPassword,  // an encrypted record that the key set (or no key) does not open
};

// Called for each record that ReadRecords reads; data is null when the
// record cannot be read back (damaged, wrong key). Returning false stops.
using TRecordVisitor = std::function<bool(const TRecordInfo& info, const TBlock* data)>;

class TRecordHeaderReader;
struct TTableEntry;
class TRecordReader;

// Called for each entry of the index that ScanIndex reads; returning false stops.
using TIndexVisitor = std::function<bool(const TRecordInfo& info)>;

class TQrex {
public:
    TQrex() = default;
    TQrex(const TQrex&) = delete;
    TQrex& operator=(const TQrex&) = delete;
    ~TQrex();

    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& fileName) { FFileName = fileName; }
    TOpenModes OpenMode() const { return FOpenMode; }
    void SetOpenMode(TOpenModes mode) { FOpenMode = mode; }

    bool Open();
    bool CreateEmpty();
    bool ReadHeader(TStream* stream, TArchiveHeader& header);
    bool ReadIndex(TFileStream* stream = nullptr);
    // Reads the index entry by entry without keeping it (the in-memory
    // index is left as it is), for archives too large to hold: `visit` gets
    // every record in key-table order, with only Key and Offset set when
    // `headers` is false; `visit` may stop it early by returning false.
    // False on a damaged index.
    bool ScanIndex(const TIndexVisitor& visit, bool headers = true);
    bool WriteTable();

    int FindRecord(const std::string& key) const;
    int RecordCount() const { return static_cast<int>(FRecords.size()); }
    std::string RecordKey(int index) const;
    std::uint32_t RecordType(int index) const;
    std::int32_t RecordOrigSize(int index) const;
    std::int32_t RecordPhysSize(int index) const;
    double RecordDate(int index) const;
    bool RecordSecure(int index) const;
    const std::uint8_t* RecordChecksum(int index) const;
    // The whole index entry; none for a number outside the index.
    std::optional<TRecordInfo> RecordInfo(int index) const;
    // Whether `other` holds the same index, entry for entry, at the same table offset.
    bool SameIndexAs(const TQrex& other) const;
    const TArchiveHeader& Header() const { return FHeader; }

    void SetKey(const void* key, int count);
    void ResetKey();
    bool HasKey() const { return FKeyLength > 0; }

    // Record storage.
    bool WriteRecord(const std::string& key, const void* data, std::int32_t size, std::uint16_t type);
    // The record's `size` bytes are read from `source` a piece at a time,
    // checksummed, compressed, encrypted and written straight into place:
    // the memory it takes does not grow with the record. The archive ends
    // byte for byte as WriteRecord of the same bytes would leave it. A
    // record that would take the archive past its largest size is refused
    // as soon as that is certain, with the archive left as it was.
    bool WriteRecordFrom(const std::string& key, TStream& source, std::int64_t size, std::uint16_t type,
                         double dateTime);
    bool ReadRecord(const std::string& key, TBlock& data);
    bool ReadRecordToStream(const std::string& key, TStream& stream);
    // Opens the record for reading a piece at a time (see TRecordReader);
    // false, with the reason, when the key is missing or the record's
    // header does not fit the file. The reader holds the archive open.
    bool OpenRecord(const std::string& key, TRecordReader& reader);
    bool CompressData(const void* source, std::int32_t size, TBlock& block) const;
    bool DecompressData(const void* source, std::int32_t size, TBlock& block, std::int32_t expected) const;

    // Batches. PrepareRecord touches no file and may run on several threads
    // at once. WriteRecords stores prepared records with one opening of the
    // archive and leaves the file byte for byte as writing them one by one
    // would. ReadRecords reads the named records (all when keys is empty)
    // with one opening.
    bool PrepareRecord(const std::string& key, const void* data, std::int32_t size, std::uint16_t type,
                       double dateTime, TPreparedRecord& record) const;
    bool WriteRecords(std::vector<TPreparedRecord>& records);
    // With threads above 1 the records are read on that many threads and
    // `visit` is called from all of them at once, in no fixed order.
    bool ReadRecords(const std::vector<std::string>& keys, const TRecordVisitor& visit, unsigned threads = 1);

    // Maintenance.
    bool RemoveRecord(const std::string& key);
    // All named records in one rebuild; false, with nothing removed, when a
    // key is not in the archive.
    bool RemoveRecords(const std::vector<std::string>& keys);
    bool RenameRecord(const std::string& oldKey, const std::string& newKey);
    bool SwapRecords(int a, int b);
    bool SortRecords();

    // Why the last operation that answered false failed, in words a user can act on
    // ("key table lies past the end of the file"); empty after a success.
    const std::string& ErrorText() const { return FErrorText; }
    TQrexError ErrorCode() const { return FErrorCode; }

    // The date given to records written from now on; 0 (the default) for
    // the clock's time at each write. Build pipelines fix it so that an
    // archive built twice from the same files comes out the same.
    void SetFixedRecordDate(double dateTime) { FFixedRecordDate = dateTime; }
    double NewRecordDate() const;

    // Whether the operations that change the archive leave its index in
    // memory (the default). Off, appends and removals work from the key
    // table's bytes alone, without reading each record's header into an
    // index entry, and leave the index in memory empty: a tool that makes
    // one change to an archive of a million records and ends. A change that
    // needs the whole index (a replacement, a damaged table) reads it as
    // ever.
    void SetKeepIndex(bool keep) { FKeepIndex = keep; }
    bool KeepsIndex() const { return FKeepIndex; }

private:
    // Keeps the reason of a failure; returns false, so that `return Fail("why");`
    // reads as the reason it gives. Not for the worker threads of a batch.
    bool Fail(std::string reason) const { return Fail(TQrexError::Failed, std::move(reason)); }
    bool Fail(TQrexError code, std::string reason) const {
        FErrorCode = code;
        FErrorText = std::move(reason);
        return false;
    }
    void ClearError() const {
        FErrorCode = TQrexError::None;
        FErrorText.clear();
    }
    // The failure of opening the archive file, in the container's words.
    // An index that the file cannot back: damaged, or not an archive at all
    // when the header lacks the magic.
    bool RefuseIndex(std::string reason) const;
    // Refuses a header (in FHeader) whose count or table the file cannot back.
    bool CheckTablePlace(std::int64_t fileSize) const;
    // Reads the header, checks it against the file and calls `visit` for
    // each key-table entry, with its record header when `headers` is set.
    bool ScanEntries(TFileStream& stream, bool headers, const TIndexVisitor& visit);
    bool ReadEntryHeader(TFileStream& stream, TRecordHeaderReader& reader, std::int64_t index,
                         TRecordFields& info) const;
    // The record under `key` as the open archive holds it: its key-table
    // entry and record header. The index in memory is left as it is.
    bool FindOnDisk(TFileStream& archive, const std::string& key, TRecordInfo& info);
    bool FailOpen(const TFileError& error) const;
    // Why one record cannot be read back; kept per thread by a batch read.
    struct TFault {
        TQrexError Code = TQrexError::None;
        std::string Text;
    };
    // The data of a record still to be read: `Size` bytes of `Stream`.
    struct TRecordSource {
        TStream* Stream = nullptr;
        std::int64_t Size = 0;
    };
    // A record that a rebuild adds after the kept ones.
    struct TNewEntry {
        TRecordInfo Info;
        TBlock* Payload = nullptr;        // prepared data, or
        TRecordSource* Source = nullptr;  // data read as it is written
    };
    // The archive file (links resolved, `path` says where it is) opened and
    // locked; an interrupted change found beside it is rolled back first.
    // A writer keeps the lock from reading the index to its commit.
    std::unique_ptr<TFileStream> OpenArchiveFile(TFileAccess access, TFileShare share, std::string& path);
    // Puts an empty archive at `path` in one step; with `replace` false only
    // where nothing is yet (`existed` then tells).
    bool PlaceEmptyArchive(const std::string& path, bool replace, bool& existed);
    // The key table as its bytes, read for a change made without the index.
    struct TKeptTable {
        TByteBuffer Bytes;               // from the table's offset on
        std::size_t Used = 0;            // the entries; stale bytes may follow
        std::int32_t Count = 0;
    };
    enum class TTableRead : std::uint8_t { Ready, UseIndex, Failed };
    // Reads the header and the key table's bytes under the lock (with
    // `toEnd` all bytes to the end of the file), calling `visit` for every
    // entry. UseIndex when the table is one that only the index can deal
    // with, or `visit` answers false; Failed, with the reason, when the
    // file cannot be read.
    TTableRead ReadKeptTable(TFileStream& archive, TKeptTable& table, bool toEnd,
                             const std::function<bool(const TTableEntry& entry)>& visit);
    // The whole table for an append of the `added` keys: UseIndex as soon
    // as one of them is taken, which only the index can deal with.
    TTableRead ReadTableForAppend(TFileStream& archive, TKeySet& added, TKeptTable& table);
    bool CommitRecords(std::vector<TPreparedRecord>& records, bool mayReplace);
    // Appends after the index in memory, or with `kept` after the table's
    // own bytes (the index in memory then holds no records).
    bool AppendInPlace(TFileStream& archive, const std::string& path, std::vector<TPreparedRecord>& records,
                       TKeptTable* kept);
    bool AppendStreamed(TFileStream& archive, const std::string& path, TRecordInfo& info, TRecordSource& source,
                        TKeptTable* kept);
    // Saves what an append at `at` overwrites: the header and all from `at` on.
    bool BeginAppend(journal::TArchiveChange& change, TFileStream& archive, std::int64_t at, TKeptTable* kept);
    // Writes the table (with `kept`, the old entries saved by `change`
    // first) and the header after appended records.
    void EndAppend(TFileStream& archive, std::int64_t tableOffset, const journal::TArchiveChange& change,
                   const TKeptTable* kept);
    // Writes the record's header and data at `at` of `out`, which is left
    // just past them; `room` is the most both may take. Fills the record's
    // sizes, checksum and cipher fields. False with the reason when the
    // source cannot be read or the record does not fit; raises
    // EStreamError when `out` cannot be written.
    bool StreamRecordAt(TFileStream& out, std::int64_t at, std::int64_t room, TRecordSource& source,
                        TRecordInfo& info) const;
    // Writes the records of the index (copied from the archive), then the
    // `added` ones, as a new file put in place of the archive; the index
    // then describes that file. On a failure the archive is unchanged and
    // the index is read from it again.
    bool Rebuild(TFileStream& archive, const std::string& path, std::vector<TNewEntry>& added);
    // The same without the index: the kept records of the table, less the
    // entries numbered in `removed` (ascending).
    bool RebuildFromTable(TFileStream& archive, const std::string& path, TKeptTable& table,
                          const std::vector<std::int32_t>& removed);
    // The body of Rebuild, written to `out` with `header` filled in.
    bool WriteRebuilt(TFileStream& archive, TFileStream& out, TArchiveHeader& header, std::vector<TNewEntry>& added);
    // Copies `runLength` bytes at `runStart` of the archive to `out`, whose
    // position is `at` in the new file.
    bool CopyRun(TFileStream& archive, TFileStream& out, std::int64_t runStart, std::int64_t runLength,
                 std::int64_t at);
    // Puts a file that `write` fills (and whose header it gives) in place of
    // the archive, which stays locked; `write` returns false with the
    // reason set, or raises EStreamError. On a failure the archive is
    // unchanged and the index is read from it again.
    bool ReplaceArchive(TFileStream& archive, const std::string& path,
                        const std::function<bool(TFileStream& temp, TArchiveHeader& header)>& write);
    // After a change that failed: the index (or without it the header) as
    // the file holds it.
    void RereadAfterFailure(TFileStream& archive);
    // Ends an append: the key table at `tableOffset` (the `keptSize` bytes
    // of `kept`'s `keptCount` entries, then the index), then the header
    // that points at it. Raises EStreamError when the file cannot be
    // written; the caller's journal undoes that.
    void WriteTableAndHeader(TFileStream& archive, std::int64_t tableOffset, const std::uint8_t* kept = nullptr,
                             std::size_t keptSize = 0, std::int32_t keptCount = 0);
    // Writes the index as the key table at FHeader.TableOffset, journalled.
    bool WriteTableIn(TFileStream& archive, const std::string& path);
    // ReadIndex on the locked archive; a failure always carries a reason.
    bool ReadIndexLocked(TFileStream& archive);
    // After a failed change: the index as the file holds it, and the reason.
    bool FailAndReread(TFileStream& archive, std::string reason);
    // Reads, decrypts, inflates and checks one record; `stored` and `data`
    // are reused when they are big enough.
    bool DecodeRecord(TFileStream& archive, std::int64_t fileSize, const TRecordInfo& info, TBlock& stored,
                      TBlock& data, TFault& fault) const;
    bool InRange(int index) const { return index >= 0 && index < RecordCount(); }

    std::string FFileName;
    TOpenModes FOpenMode = opUpdate;
    TRecordIndex FRecords;
    TArchiveHeader FHeader{};
    std::uint8_t FKey[57] = {};
    std::int32_t FKeyLength = 0;
    mutable std::string FErrorText;
    mutable TQrexError FErrorCode = TQrexError::None;
    double FFixedRecordDate = 0.0;
    bool FKeepIndex = true;
};

// Keys compare equal after folding A to Z to a to z; nothing else is folded.
std::string FoldKey(const std::string& key);
// FoldKey of `size` bytes into `folded`, whose memory is reused.
void FoldKeyInto(std::string& folded, const char* key, std::size_t size);
bool SameKey(std::string_view a, std::string_view b);

}  // namespace vx
