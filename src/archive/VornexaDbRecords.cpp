// Writing and reading records: checksum, compression, encryption, and the
// in-place append of the archive layout.
#include "archive/VornexaDb.hpp"

#include "archive/ArchiveJournal.hpp"
#include "archive/ArchiveLayout.hpp"
#include "coding/Blowfish.hpp"
#include "coding/VornexaData.hpp"
#include "coding/VornexaMD5.hpp"
#include "io/DateTime.hpp"
#include "io/ParallelFor.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace vx {

namespace {

// The initial vector comes from the operating system's random source, so
// that nobody can predict it from a seed.
bool RandomWords(std::uint32_t words[2]) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(words);
    std::size_t got = 0;
    while (got < 8) {
        const ssize_t n = getrandom(bytes + got, 8 - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::int64_t CompressCapacity(std::int64_t n) { return (n * 105 + 99) / 100 + 256; }

constexpr std::size_t WriteChunk = 1 << 20;

} // namespace

bool TQrex::CompressData(const void* source, std::int32_t size, TBlock& block) const {
    if (size < 0) return false;
    try {
        const std::int64_t capacity = std::min<std::int64_t>(CompressCapacity(size), layout::MaxArchiveSize);
        auto work = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(capacity));
        const std::int32_t packed =
            CompressBuffer(source, work.get(), size, static_cast<std::int32_t>(capacity), plBest);
        if (packed == 0 || packed > capacity) return false;
        // Hand out a block of exactly the stream's size.
        block = TBlock::Allocate(packed);
        std::memcpy(block.Data.get(), work.get(), static_cast<std::size_t>(packed));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TQrex::DecompressData(const void* source, std::int32_t size, TBlock& block, std::int32_t expected) const {
    if (size < 0 || expected < 0 || expected > static_cast<std::int64_t>(size) * layout::MaxInflateRatio)
        return false;
    try {
        TBlock out = TBlock::Allocate(expected);
        if (!InflateExact(source, size, out.Data.get(), expected)) return false;
        block = std::move(out);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TQrex::PrepareRecord(const std::string& key, const void* data, std::int32_t size, std::uint16_t type,
                          double dateTime, TPreparedRecord& record) const {
    if (size < 0 || (size > 0 && !data)) return false;
    TRecordInfo& info = record.Info;
    info = TRecordInfo{};
    info.Key = key;
    info.DataType = type;
    info.OrigSize = size;
    info.DateTime = dateTime;
    static const std::uint8_t nothing = 0;
    if (size == 0) data = &nothing;
    MD5Digest(data, static_cast<std::uint32_t>(size), info.Checksum);
    if (!CompressData(data, size, record.Payload)) return false;
    info.PhysSize = record.Payload.Size;
    if (FKeyLength > 0) {
        if (!RandomWords(info.InitVector)) return false;
        BlowfishEncrypt(record.Payload.Data.get(), record.Payload.Size, FKey, FKeyLength, info.InitVector[0],
                        info.InitVector[1]);
        info.Secure = true;
    }
    return true;
}

double TQrex::NewRecordDate() const { return FFixedRecordDate != 0.0 ? FFixedRecordDate : DateTimeNow(); }

bool TQrex::WriteRecord(const std::string& key, const void* data, std::int32_t size, std::uint16_t type) {
    const double now = NewRecordDate();
    if (FOpenMode == opReadOnly) return Fail("the archive is open for reading only");
    // A record already listed under this key is replaced; the new data is
    // made ready first, so that the old record survives any failure.
    const bool replacing = FindRecord(key) >= 0;
    std::vector<TPreparedRecord> batch(1);
    if (!PrepareRecord(key, data, size, type, now, batch[0])) return Fail("cannot compress or encrypt the record");
    return CommitRecords(batch, replacing && FOpenMode == opUpdate);
}

bool TQrex::WriteRecords(std::vector<TPreparedRecord>& records) {
    if (FOpenMode == opReadOnly) return Fail("the archive is open for reading only");
    return CommitRecords(records, FOpenMode == opUpdate);
}

bool TQrex::CommitRecords(std::vector<TPreparedRecord>& records, bool mayReplace) {
    if (records.empty()) return true;
    // The lock is held from reading the index to the commit, and the index
    // is read under it: what another program wrote meanwhile is kept.
    std::string path;
    auto archive = OpenArchiveFile(TFileAccess::ReadWrite, TFileShare::Exclusive, path);
    if (!archive) return false; // the reason is set
    if (!ReadIndexLocked(*archive)) return false;

    // Which keys replace an older record, on disk or earlier in the batch.
    std::unordered_map<std::string, std::size_t> byKey; // folded key -> slot in `entries`
    std::vector<TNewEntry> entries;
    std::vector<bool> alive;
    entries.reserve(FRecords.size() + records.size());
    for (const auto& info : FRecords) {
        byKey.emplace(FoldKey(info.Key), entries.size());
        entries.push_back({info, nullptr});
        alive.push_back(true);
    }
    bool replaces = false;
    for (auto& record : records) {
        const std::string folded = FoldKey(record.Info.Key);
        if (auto found = byKey.find(folded); found != byKey.end()) {
            if (!mayReplace) return Fail("the archive already holds a record with the key " + record.Info.Key);
            alive[found->second] = false;
            replaces = true;
            found->second = entries.size();
        } else {
            byKey.emplace(folded, entries.size());
        }
        entries.push_back({record.Info, &record.Payload});
        alive.push_back(true);
    }
    if (!replaces) return AppendInPlace(*archive, path, records);

    // A replacement rebuilds the file, as the removal of the older record
    // followed by the appends would leave it.
    std::vector<TNewEntry> survivors;
    survivors.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (alive[i]) survivors.push_back(std::move(entries[i]));
    return Rebuild(*archive, path, survivors);
}

bool TQrex::AppendInPlace(TFileStream& archive, const std::string& path, std::vector<TPreparedRecord>& records) {
    const std::vector<TRecordInfo> before = FRecords;
    const TArchiveHeader headerBefore = FHeader;
    std::int64_t at = FHeader.TableOffset;
    std::int64_t end = at;
    for (const auto& r : records) end += RecordHeaderSize + r.Payload.Size;
    std::int64_t tableSize = layout::TableSize(FRecords);
    for (const auto& r : records) tableSize += 8 + static_cast<std::int64_t>(r.Info.Key.size());
    if (at < ArchiveHeaderSize || end + tableSize > layout::MaxArchiveSize)
        return Fail("the archive would pass its largest size of 2 GiB");

    // The new records go over the old key table, then the new table and
    // header follow: the journal keeps the header and everything from the
    // old table on, so that any failure or crash can put them back.
    const std::int64_t fileSize = archive.Size();
    journal::TArchiveChange change(archive, path);
    if (!change.Begin({{0, ArchiveHeaderSize}, {at, std::max<std::int64_t>(fileSize - at, 0)}}))
        return Fail(change.Reason());
    const auto undo = [&](const char* reason) {
        change.RollBack();
        FRecords = before;
        FHeader = headerBefore;
        return Fail(reason);
    };
    try {
        archive.SetPosition(at);
        // Small records are gathered so that a batch of many files costs few writes.
        std::vector<std::uint8_t> pending;
        pending.reserve(WriteChunk);
        auto flush = [&] {
            archive.WriteBuffer(pending.data(), static_cast<std::int64_t>(pending.size()));
            pending.clear();
        };
        for (auto& r : records) {
            r.Info.Offset = static_cast<std::int32_t>(at);
            std::uint8_t header[RecordHeaderSize];
            layout::EncodeRecordHeader(r.Info, header);
            pending.insert(pending.end(), header, header + RecordHeaderSize);
            const auto size = static_cast<std::size_t>(r.Payload.Size);
            if (pending.size() + size > WriteChunk) {
                flush();
                archive.WriteBuffer(r.Payload.Data.get(), r.Payload.Size);
            } else {
                pending.insert(pending.end(), r.Payload.Data.get(), r.Payload.Data.get() + size);
            }
            at += RecordHeaderSize + r.Payload.Size;
        }
        flush();

        for (auto& r : records) FRecords.push_back(r.Info);
        FHeader.TableOffset = static_cast<std::int32_t>(at);
        FHeader.Count = static_cast<std::int32_t>(FRecords.size());
        layout::WriteTableAt(archive, at, FRecords);
        std::uint8_t header[ArchiveHeaderSize];
        layout::EncodeHeader(FHeader, header);
        archive.SetPosition(0);
        archive.WriteBuffer(header, ArchiveHeaderSize);
    } catch (const std::exception&) {
        return undo("cannot write to the archive (disk full?); it is unchanged");
    }
    if (!change.Commit()) return FailAndReread(archive, change.Reason());
    return true;
}

bool TQrex::DecodeRecord(TFileStream& archive, std::int64_t fileSize, const TRecordInfo& info, TBlock& stored,
                         TBlock& data, TFault& fault) const {
    const auto refuse = [&](TQrexError code, const std::string& why) {
        fault = {code, "record " + info.Key + ": " + why};
        return false;
    };
    // Sizes the file cannot back are refused before anything is allocated.
    if (info.PhysSize < 0 || info.OrigSize < 0 || info.Offset < 0)
        return refuse(TQrexError::Damaged, "its header gives a negative size or position");
    const std::int64_t payloadAt = static_cast<std::int64_t>(info.Offset) + RecordHeaderSize;
    if (payloadAt + info.PhysSize > fileSize) return refuse(TQrexError::Damaged, "its data lies past the end of the file");
    if (info.OrigSize > static_cast<std::int64_t>(info.PhysSize) * layout::MaxInflateRatio)
        return refuse(TQrexError::Damaged, "its size is more than its stored data can hold");
    // An encrypted record that does not come out right is, as far as anyone
    // can tell, read with the wrong key; a plain one is damaged.
    const auto garbled = [&](const char* what) {
        if (!info.Secure) return refuse(TQrexError::Damaged, what);
        if (FKeyLength == 0) return refuse(TQrexError::WrongPassword, "it is encrypted and no password is set");
        return refuse(TQrexError::WrongPassword, "wrong password or damaged record");
    };
    try {
        stored.Resize(info.PhysSize);
        if (archive.ReadAt(payloadAt, stored.Data.get(), info.PhysSize) != info.PhysSize)
            return refuse(TQrexError::Failed, "cannot read its data: " + archive.ErrorText());
        if (info.Secure && FKeyLength > 0)
            BlowfishDecrypt(stored.Data.get(), stored.Size, FKey, FKeyLength, info.InitVector[0], info.InitVector[1]);
        data.Resize(info.OrigSize);
        if (!InflateExact(stored.Data.get(), stored.Size, data.Data.get(), info.OrigSize))
            return garbled("its data does not decompress to its size");
        std::uint8_t digest[16];
        MD5Digest(data.Data.get(), static_cast<std::uint32_t>(data.Size), digest);
        if (std::memcmp(digest, info.Checksum, 16) != 0) return garbled("its data does not match its checksum");
        return true;
    } catch (const std::bad_alloc&) {
        return refuse(TQrexError::Failed, "not enough memory for it");
    }
}

bool TQrex::ReadRecord(const std::string& key, TBlock& data) {
    std::string path;
    auto archive = OpenArchiveFile(TFileAccess::Read, TFileShare::DenyWrite, path);
    if (!archive) return false;
    if (!ReadIndex(archive.get())) return false;
    const int index = FindRecord(key);
    if (index < 0) return Fail(TQrexError::NoRecord, "no record with the key " + key);
    TBlock stored, plain;
    TFault fault;
    if (!DecodeRecord(*archive, archive->Size(), FRecords[static_cast<std::size_t>(index)], stored, plain, fault))
        return Fail(fault.Code, std::move(fault.Text));
    data = std::move(plain);
    return true;
}

bool TQrex::ReadRecordToStream(const std::string& key, TStream& stream) {
    TBlock data;
    if (!ReadRecord(key, data)) return false;
    try {
        if (stream.Write(data.Data.get(), data.Size) == data.Size) return true;
        return Fail("cannot write the record out: " + stream.ErrorText());
    } catch (const std::exception& e) {
        return Fail(std::string("cannot write the record out: ") + e.what());
    }
}

bool TQrex::ReadRecords(const std::vector<std::string>& keys, const TRecordVisitor& visit, unsigned threads) {
    std::string path;
    auto archive = OpenArchiveFile(TFileAccess::Read, TFileShare::DenyWrite, path);
    if (!archive) return false;
    if (!ReadIndex(archive.get())) return false;
    std::vector<std::size_t> order;
    if (keys.empty()) {
        for (std::size_t i = 0; i < FRecords.size(); ++i) order.push_back(i);
    } else {
        std::unordered_map<std::string, std::size_t> byKey;
        for (std::size_t i = FRecords.size(); i-- > 0;) byKey[FoldKey(FRecords[i].Key)] = i;
        for (const auto& key : keys) {
            const auto found = byKey.find(FoldKey(key));
            if (found == byKey.end()) return Fail(TQrexError::NoRecord, "no record with the key " + key);
            order.push_back(found->second);
        }
    }
    const std::int64_t fileSize = archive->Size();
    // Each thread keeps one pair of buffers for its whole run: big records
    // do not fault in fresh memory each time.
    struct TBuffers {
        TBlock Stored, Data;
        TFault Fault;
    };
    ParallelFor<TBuffers>(order.size(), threads, [&](TBuffers& buffers, std::size_t n) {
        const TRecordInfo& info = FRecords[order[n]];
        const bool ok = DecodeRecord(*archive, fileSize, info, buffers.Stored, buffers.Data, buffers.Fault);
        return visit(info, ok ? &buffers.Data : nullptr);
    });
    return true;
}

}  // namespace vx
