// A rollback journal found beside an archive is outside bytes as well: a
// torn or hostile one must never crash recovery or damage the archive. The
// next opener either puts back exactly what an intact journal holds, or
// leaves the archive as it was; either way the journal is gone afterwards.
//
// The first input byte picks the road: bit 0 seals the rest with its
// checksum (so that the journal's structure, not only its digest, is
// tried), bit 1 opens the archive to change it instead of to read it.
#include "ScratchFolder.hpp"
#include "archive/ArchiveJournal.hpp"
#include "archive/VornexaDb.hpp"
#include "coding/VornexaMD5.hpp"
#include "io/DateTime.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace vx;

namespace {

// Journals that would restore a larger file are decoded but not played
// back: the file would only be bigger, not tried differently.
constexpr std::int64_t MaxReplayedSize = 1 << 20;

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) __builtin_trap();
    std::uint8_t chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    return bytes;
}

// The archive every journal is played into: two small file records, dated
// as `qrex add` dates them under SOURCE_DATE_EPOCH=1700000000, so the
// seeds can be journals of real changes to it.
const std::vector<std::uint8_t>& BaseArchive(const vxfuzz::TScratchFolder& folder) {
    static const std::vector<std::uint8_t> bytes = [&] {
        const std::string path = folder.File("base.qrex");
        TQrex archive;
        archive.SetFileName(path);
        archive.SetOpenMode(opOverwrite);
        archive.SetFixedRecordDate(DateTimeFromUnixUtc(1700000000));
        if (!archive.Open() || !archive.WriteRecord("a.txt", "hello\n", 6, 2) ||
            !archive.WriteRecord("b.bin", "abc", 3, 2))
            __builtin_trap();
        return ReadWholeFile(path);
    }();
    return bytes;
}

// What playing the journal back makes of the archive's bytes.
std::vector<std::uint8_t> Restored(std::vector<std::uint8_t> bytes, const journal::TJournal& saved) {
    for (const auto& range : saved.Ranges) {
        const auto end = static_cast<std::size_t>(range.Offset) + range.Bytes.size();
        if (bytes.size() < end) bytes.resize(end, 0);
        std::copy(range.Bytes.begin(), range.Bytes.end(), bytes.begin() + range.Offset);
    }
    bytes.resize(static_cast<std::size_t>(saved.OriginalSize), 0);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vxfuzz::TScratchFolder folder;
    static const std::string path = folder.File("archive.qrex");
    if (size < 1) return 0;
    const bool seal = data[0] & 1, forWriting = data[0] & 2;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if (seal) {
        bytes.resize(bytes.size() + 16);
        MD5Digest(bytes.data(), static_cast<std::uint32_t>(bytes.size() - 16), bytes.data() + bytes.size() - 16);
    }

    journal::TJournal saved;
    const bool intact = journal::DecodeJournal(bytes.data(), bytes.size(), saved);
    // An intact journal is exactly what writing its contents gives.
    if (intact && journal::EncodeJournal(saved) != bytes) __builtin_trap();
    if (intact && saved.OriginalSize > MaxReplayedSize) return 0;

    const std::vector<std::uint8_t>& base = BaseArchive(folder);
    if (!vxfuzz::WriteWholeFile(path, base.data(), base.size()) ||
        !vxfuzz::WriteWholeFile(journal::JournalPath(path), bytes.data(), bytes.size()))
        __builtin_trap();

    TQrex archive;
    archive.SetFileName(path);
    bool opened = false;
    if (forWriting) {
        // A change that finds nothing to do: it takes the archive for
        // itself, rolls back what it finds, reads the index and stops.
        archive.SetOpenMode(opUpdate);
        archive.RemoveRecords({"no such record"});
        opened = archive.ErrorCode() == TQrexError::NoRecord;
    } else {
        archive.SetOpenMode(opReadOnly);
        opened = archive.Open();
    }

    if (journal::JournalExists(path)) __builtin_trap();
    const std::vector<std::uint8_t> expected = intact ? Restored(base, saved) : base;
    if (ReadWholeFile(path) != expected) __builtin_trap();
    if (expected == base) {
        // Untouched, or given back its own bytes: it opens and reads as before.
        if (!opened || archive.RecordCount() != 2) __builtin_trap();
        TBlock record;
        if (!archive.ReadRecord("a.txt", record) || record.Size != 6 || std::memcmp(record.Data.get(), "hello\n", 6) != 0)
            __builtin_trap();
    }
    return 0;
}
