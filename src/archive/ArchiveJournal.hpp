// The rollback journal that makes every in-place change of an archive
// atomic. Before the archive is touched, the bytes about to be overwritten
// and the archive's length go to "NAME-journal" beside it, checksummed and
// synced with their folder; once the archive is synced the journal is
// deleted, which is the moment the change counts. A journal found later is
// hot: the change that wrote it never finished, and whoever opens the
// archive next puts the saved bytes back. A journal that is incomplete or
// fails its checksum was never relied on and is deleted.
#pragma once

#include "io/LargeMemory.hpp"
#include "io/Streams.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

namespace journal {

struct TByteRange {
    std::int64_t Offset = 0;
    std::int64_t Length = 0;
};

struct TSavedRange {
    std::int64_t Offset = 0;
    TByteBuffer Bytes;
};

struct TJournal {
    std::int64_t OriginalSize = 0;
    std::vector<TSavedRange> Ranges;
};

std::string JournalPath(const std::string& archivePath);
bool JournalExists(const std::string& archivePath);

std::vector<std::uint8_t> EncodeJournal(const TJournal& journal);
// False when the bytes are not one whole, intact journal. Every count and
// offset is checked against the bytes at hand before anything is sized.
bool DecodeJournal(const std::uint8_t* bytes, std::size_t size, TJournal& journal);
// Puts the saved bytes back and gives the archive its old length.
bool ApplyJournal(TStream& archive, const TJournal& journal);

// With the archive locked against everyone else: rolls a hot journal back
// into it and removes the journal, or removes an incomplete one. True when
// no journal is left; false with the reason in `why` otherwise.
bool RecoverJournal(TFileStream& archive, const std::string& archivePath, std::string& why);

// One in-place change of a locked archive. Begin saves what the change will
// overwrite; Commit makes the change durable and final. A change that is
// neither committed nor rolled back by the end of its life is rolled back.
class TArchiveChange {
public:
    TArchiveChange(TFileStream& archive, std::string archivePath);
    TArchiveChange(const TArchiveChange&) = delete;
    TArchiveChange& operator=(const TArchiveChange&) = delete;
    ~TArchiveChange();

    // False, with the archive untouched, when the journal cannot be made safe.
    bool Begin(const std::vector<TByteRange>& ranges);
    // Begin with the ranges' bytes already read by the caller, as the
    // archive holds them now; they stay readable through Saved().
    bool BeginWith(std::vector<TSavedRange> saved);
    const TJournal& Saved() const { return FJournal; }
    // The archive synced, the journal deleted, the folder synced. On a
    // failure before the journal is gone the old bytes are put back.
    bool Commit();
    // Puts the old bytes back at once; when even that fails the journal
    // stays for the next opener.
    void RollBack();
    const std::string& Reason() const { return FReason; }

private:
    bool Fail(std::string reason) {
        FReason = std::move(reason);
        return false;
    }
    TFileStream& FArchive;
    std::string FArchivePath;
    std::string FJournalPath;
    TJournal FJournal;
    bool FActive = false;
    std::string FReason;
};

} // namespace journal

}  // namespace vx
