/*
 * Serializes a rollback journal (the archive's original length and its saved byte ranges, sealed
 * with an MD5 digest) and reads it back with every field checked against the bytes at hand.
 * EmitJournal alone fixes the byte order: EncodeJournal gathers its output in memory, and
 * WriteJournal batches it to a file. TArchiveChange drives one change: Begin or BeginWith saves
 * the ranges and writes the journal, and Commit flushes the archive before deleting the journal.
 * RollBack or the destructor replays the journal instead. RecoverJournal replays or discards a
 * journal that an earlier change left behind.
 */
#include "archive/ArchiveJournal.hpp"

#include "archive/ArchiveLayout.hpp"
#include "coding/VornexaMD5.hpp"
#include "io/StreamEx.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

namespace vx {

namespace journal {

namespace {

// "QrexJrnl", the original length (64 bits), the range count (32 bits),
// then per range its offset (64 bits), length (32 bits) and bytes, and last
// the MD5 digest of everything before it.
constexpr char Magic[8] = {'Q', 'r', 'e', 'x', 'J', 'r', 'n', 'l'};
// The magic (8 bytes), the original length (8) and the range count (4) make a 20-byte head.
constexpr std::size_t HeadSize = 8 + 8 + 4;
constexpr std::size_t RangeHeadSize = 8 + 4;
constexpr std::size_t DigestSize = 16;
// The largest journal a change can write: every byte of the largest archive
// and the bookkeeping of a few ranges.
constexpr std::int64_t MaxJournalSize = layout::MaxArchiveSize + 4096;

// Splits the value into two 32-bit words, low word first, each written by PutInt; Get64 joins them
// in the same order.
void Put64(std::uint8_t* at, std::int64_t value) {
    PutInt(at, static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFF)));
    PutInt(at + 4, static_cast<std::int32_t>(static_cast<std::uint32_t>((value >> 32) & 0xFFFFFFFF)));
}

// Both words are read unsigned, so the low word is not sign-extended over the high one: low
// 0xFFFFFFFF and high 0 give 4294967295, not -1.
std::int64_t Get64(const std::uint8_t* at) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(GetUInt(at)) |
                                     (static_cast<std::uint64_t>(GetUInt(at + 4)) << 32));
}

// Fails on a missing file, on a length beyond MaxJournalSize or on a short read, and a failed
// allocation becomes false instead of an exception.
bool ReadJournalFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    auto file = TFileStream::Open(path, TFileAccess::Read, TFileShare::DenyNone);
    if (!file) return false;
    const std::int64_t size = file->Size();
    if (size < 0 || size > MaxJournalSize) return false;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return file->ReadAt(0, bytes.data(), size) == size;
}

} // namespace

// The journal sits beside the archive under its name plus "-journal": "x.qrex" gives
// "x.qrex-journal".
std::string JournalPath(const std::string& archivePath) { return archivePath + "-journal"; }

bool JournalExists(const std::string& archivePath) { return FileExists(JournalPath(archivePath)); }

namespace {

// The journal's bytes in order, handed to `put` a piece at a time with the
// digest last: the same bytes whether they go to memory or to a file, and a
// range saved from the archive is never copied again. `put` returns false
// to stop (a write that failed).
template <typename TPut> bool EmitJournal(const TJournal& journal, TPut&& put) {
    // The digest covers every byte handed to `put` except the digest itself, in the order
    // DecodeJournal hashes them.
    TMD5Context digest;
    MD5Init(digest);
    const auto emit = [&](const std::uint8_t* bytes, std::size_t count) {
        MD5Update(digest, bytes, static_cast<std::uint32_t>(count));
        return put(bytes, count);
    };
    std::uint8_t head[HeadSize];
    std::memcpy(head, Magic, sizeof Magic);
    Put64(head + 8, journal.OriginalSize);
    PutInt(head + 16, static_cast<std::int32_t>(journal.Ranges.size()));
    if (!emit(head, HeadSize)) return false;
    for (const auto& r : journal.Ranges) {
        std::uint8_t rangeHead[RangeHeadSize];
        Put64(rangeHead, r.Offset);
        PutInt(rangeHead + 8, static_cast<std::int32_t>(r.Bytes.size()));
        if (!emit(rangeHead, RangeHeadSize)) return false;
        // An empty range contributes only its 12-byte head; nothing is hashed or written for its
        // bytes.
        if (!r.Bytes.empty() && !emit(r.Bytes.data(), r.Bytes.size())) return false;
    }
    std::uint8_t sum[DigestSize];
    MD5Final(digest, sum);
    // The digest goes to `put` directly, not through `emit`, so it is not hashed into itself.
    return put(sum, DigestSize);
}

// Writes the journal to `file`: small pieces gathered, saved ranges as they lie.
bool WriteJournal(TFileStream& file, const TJournal& journal) {
    constexpr std::size_t Gather = 64 * 1024;
    std::vector<std::uint8_t> pending;
    pending.reserve(Gather);
    const auto flush = [&] {
        const auto count = static_cast<std::int64_t>(pending.size());
        const bool written = file.Write(pending.data(), count) == count;
        pending.clear();
        return written;
    };
    // A piece that fits joins the pending buffer. Otherwise the buffer is flushed first; then a
    // piece under Gather starts a new buffer, and a larger one is written straight from its own
    // storage. With 60 KiB pending, a 10 KiB piece flushes 60 KiB and then pends 10 KiB; a 200 KiB
    // saved range flushes and then writes its 200 KiB directly.
    const bool emitted = EmitJournal(journal, [&](const std::uint8_t* bytes, std::size_t count) {
        if (pending.size() + count <= Gather) {
            pending.insert(pending.end(), bytes, bytes + count);
            return true;
        }
        if (!flush()) return false;
        if (count < Gather) {
            pending.assign(bytes, bytes + count);
            return true;
        }
        return file.Write(bytes, static_cast<std::int64_t>(count)) == static_cast<std::int64_t>(count);
    });
    // The last flush writes whatever is still pending, which always includes the digest.
    return emitted && flush();
}

} // namespace

std::vector<std::uint8_t> EncodeJournal(const TJournal& journal) {
    // The size is worked out first so the vector grows only once: 36 bytes for a journal with no
    // ranges, plus 12 and the saved bytes for each range.
    std::size_t size = HeadSize + DigestSize;
    for (const auto& r : journal.Ranges) size += RangeHeadSize + r.Bytes.size();
    std::vector<std::uint8_t> out;
    out.reserve(size);
    EmitJournal(journal, [&](const std::uint8_t* bytes, std::size_t count) {
        out.insert(out.end(), bytes, bytes + count);
        return true;
    });
    return out;
}

bool DecodeJournal(const std::uint8_t* bytes, std::size_t size, TJournal& journal) {
    // The output is cleared first, so every false result leaves an empty journal; fields are
    // parsed into a local and moved in only when all checks pass.
    journal = TJournal{};
    // A journal needs at least its 20-byte head and 16-byte digest, and may be no larger than the
    // largest journal a change writes.
    if (size < HeadSize + DigestSize || static_cast<std::uint64_t>(size) > static_cast<std::uint64_t>(MaxJournalSize))
        return false;
    if (std::memcmp(bytes, Magic, sizeof Magic) != 0) return false;
    const std::size_t body = size - DigestSize;
    std::uint8_t digest[DigestSize];
    // The digest is checked over the whole body before any field is trusted.
    MD5Digest(bytes, static_cast<std::uint32_t>(body), digest);
    if (std::memcmp(digest, bytes + body, DigestSize) != 0) return false;

    const std::int64_t originalSize = Get64(bytes + 8);
    const std::uint32_t count = GetUInt(bytes + 16);
    if (originalSize < 0 || originalSize > layout::MaxArchiveSize) return false;
    // A count larger than the range heads the body could hold is refused before reserve sizes
    // anything from it: with 100 body bytes past the head, at most 8 ranges.
    if (count > (body - HeadSize) / RangeHeadSize) return false;
    std::size_t at = HeadSize;
    TJournal parsed;
    parsed.OriginalSize = originalSize;
    parsed.Ranges.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // `at` never passes `body`, so these subtractions cannot wrap; each range head and its
        // bytes must fit in what remains.
        if (body - at < RangeHeadSize) return false;
        const std::int64_t offset = Get64(bytes + at);
        const std::uint32_t length = GetUInt(bytes + at + 8);
        at += RangeHeadSize;
        if (length > body - at) return false;
        // Only bytes that the archive had can have been saved.
        if (offset < 0 || offset > originalSize || static_cast<std::int64_t>(length) > originalSize - offset)
            return false;
        parsed.Ranges.push_back({offset, TByteBuffer(bytes + at, bytes + at + length)});
        at += length;
    }
    // Bytes left between the last range and the digest make the journal invalid, so an intact
    // journal re-encodes to exactly its input.
    if (at != body) return false;
    journal = std::move(parsed);
    return true;
}

// Writing a range past the current end grows the file, and SetSize then gives the exact old
// length, cutting off anything the change appended. Stream errors thrown as std::exception become
// false.
bool ApplyJournal(TStream& archive, const TJournal& journal) {
    try {
        for (const auto& r : journal.Ranges) {
            archive.SetPosition(r.Offset);
            archive.WriteBuffer(r.Bytes.data(), static_cast<std::int64_t>(r.Bytes.size()));
        }
        return archive.SetSize(journal.OriginalSize);
    } catch (const std::exception&) {
        return false;
    }
}

// A journal that cannot be read or fails to decode is never applied but is still removed; only a
// failed replay or flush keeps it for the next opener.
bool RecoverJournal(TFileStream& archive, const std::string& archivePath, std::string& why) {
    const std::string path = JournalPath(archivePath);
    if (!FileExists(path)) return true;
    std::vector<std::uint8_t> bytes;
    TJournal saved;
    if (ReadJournalFile(path, bytes) && DecodeJournal(bytes.data(), bytes.size(), saved)) {
        // The archive is flushed before the journal is removed; otherwise a crash could lose both
        // the old bytes and the journal that holds them.
        if (!ApplyJournal(archive, saved) || !archive.Flush()) {
            why = "an interrupted change could not be rolled back (the disk refuses the archive's old bytes)";
            return false;
        }
    }
    // Rolled back, or never complete and so never acted on.
    if (!RemoveFile(path) || !SyncFolderOf(path)) {
        why = "the journal of an interrupted change cannot be removed";
        return false;
    }
    return true;
}

// Keeps a reference to the caller's open stream, which must outlive the change.
TArchiveChange::TArchiveChange(TFileStream& archive, std::string archivePath)
    : FArchive(archive), FArchivePath(std::move(archivePath)), FJournalPath(JournalPath(FArchivePath)) {}

// A change still active here is rolled back, so any early return between Begin and Commit restores
// the archive.
TArchiveChange::~TArchiveChange() {
    if (FActive) RollBack();
}

// Clamps each range to the current length and reads those bytes. With a 1000-byte archive, offset
// 990 and length 50 save bytes 990 to 999, while offset 1200 saves an empty range at 1000.
bool TArchiveChange::Begin(const std::vector<TByteRange>& ranges) {
    const std::int64_t size = FArchive.Size();
    if (size < 0) return Fail("cannot read the archive's length");
    std::vector<TSavedRange> saved;
    try {
        for (const auto& range : ranges) {
            if (range.Offset < 0 || range.Length < 0) return Fail("a change outside the archive");
            // Bytes past the end do not exist yet: cutting the file back
            // restores them.
            const std::int64_t from = std::min(range.Offset, size);
            const std::int64_t to = std::min(range.Offset + range.Length, size);
            TSavedRange bytes{from, TByteBuffer(static_cast<std::size_t>(to - from))};
            if (FArchive.ReadAt(from, bytes.Bytes.data(), to - from) != to - from)
                return Fail("cannot read the archive's bytes for its journal");
            saved.push_back(std::move(bytes));
        }
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory for the archive's journal");
    }
    return BeginWith(std::move(saved));
}

// Every given range is checked again against the current length, then the journal is written and
// flushed before the change counts as active.
bool TArchiveChange::BeginWith(std::vector<TSavedRange> saved) {
    FJournal = TJournal{};
    FJournal.OriginalSize = FArchive.Size();
    if (FJournal.OriginalSize < 0) return Fail("cannot read the archive's length");
    for (const auto& range : saved)
        if (range.Offset < 0 || range.Offset + static_cast<std::int64_t>(range.Bytes.size()) > FJournal.OriginalSize)
            return Fail("a change outside the archive");
    FJournal.Ranges = std::move(saved);
    auto file = TFileStream::Open(FJournalPath, TFileAccess::Create, TFileShare::DenyNone);
    if (!file) return Fail("cannot create the journal beside the archive");
    bool written = false;
    try {
        written = WriteJournal(*file, FJournal) && file->Flush();
    } catch (const std::bad_alloc&) {
        written = false;
    }
    // A journal that failed to write is closed and deleted; the archive has not been touched, so
    // nothing needs rolling back.
    if (!written) {
        file.reset();
        RemoveFile(FJournalPath);
        return Fail("cannot write the journal beside the archive (disk full?)");
    }
    // From here on the journal may be on the disk: whatever goes wrong, the
    // journal is what puts the archive back.
    FActive = true;
    // If the folder sync fails, RollBack replays bytes the archive still holds unchanged and
    // deletes the journal.
    if (!SyncFolderOf(FJournalPath)) {
        RollBack();
        return Fail("cannot make the journal beside the archive durable");
    }
    return true;
}

// The new bytes are flushed before the journal is deleted, so a crash at any step leaves either a
// hot journal or a finished change.
bool TArchiveChange::Commit() {
    if (!FActive) return Fail("no change under way");
    if (!FArchive.Flush()) {
        RollBack();
        return Fail("cannot make the change durable (the disk refuses to sync)");
    }
    // A journal that cannot be removed would be replayed over the change by the next opener, so
    // the change is undone now instead.
    if (!RemoveFile(FJournalPath)) {
        RollBack();
        return Fail("cannot remove the archive's journal");
    }
    FActive = false;
    // The change counts now; only its durability across a power cut rests
    // on the folder sync.
    if (!SyncFolderOf(FJournalPath)) return Fail("cannot make the change durable (the disk refuses to sync)");
    return true;
}

// The flag is cleared first, so a second call or the destructor does nothing. Each step runs only
// if the one before succeeded, so a failed replay or flush leaves the journal on disk for
// RecoverJournal.
void TArchiveChange::RollBack() {
    if (!FActive) return;
    FActive = false;
    if (ApplyJournal(FArchive, FJournal) && FArchive.Flush() && RemoveFile(FJournalPath)) SyncFolderOf(FJournalPath);
}

} // namespace journal

}  // namespace vx
