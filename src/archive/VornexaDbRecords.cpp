// Writing and reading records: checksum, compression, encryption, and the
// in-place append of the archive layout.
#include "archive/VornexaDb.hpp"

#include "archive/ArchiveJournal.hpp"
#include "archive/ArchiveLayout.hpp"
#include "archive/IndexScan.hpp"
#include "archive/KeySet.hpp"
#include "coding/Blowfish.hpp"
#include "coding/Deflater.hpp"
#include "coding/VornexaData.hpp"
#include "coding/VornexaMD5.hpp"
#include "io/AsciiFold.hpp"
#include "io/DateTime.hpp"
#include "io/ParallelFor.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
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
// The piece of a streamed record read, and of its stream written, at a time.
constexpr std::size_t StreamPiece = 1 << 20;

const char* const PastLargestSize = "the archive would pass its largest size of 2 GiB";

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

TQrex::TTableRead TQrex::ReadTableForAppend(TFileStream& archive, TKeySet& added, TKeptTable& table) {
    return ReadKeptTable(archive, table, true, [&](const TTableEntry& entry) {
        return added.Find(entry.Key, static_cast<std::size_t>(entry.KeyLength)) < 0;
    });
}

bool TQrex::CommitRecords(std::vector<TPreparedRecord>& records, bool mayReplace) {
    if (records.empty()) return true;
    // The lock is held from reading the index to the commit, and the index
    // is read under it: what another program wrote meanwhile is kept.
    std::string path;
    auto archive = OpenArchiveFile(TFileAccess::ReadWrite, TFileShare::Exclusive, path);
    if (!archive) return false; // the reason is set

    // Which records a key of the batch replaces: the first on disk under it,
    // and any earlier one of the batch. One pass over the index, with only
    // the batch's keys held: a small batch costs little on a large archive.
    struct TBatchKey {
        std::size_t Last = 0;      // the batch's last record under the key
        bool OnDisk = false;
    };
    std::unordered_map<std::string, TBatchKey> batchKeys;
    std::vector<bool> superseded(records.size(), false);
    bool replaces = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto [slot, fresh] = batchKeys.try_emplace(FoldKey(records[i].Info.Key), TBatchKey{i, false});
        if (!fresh) {
            superseded[slot->second.Last] = true;
            slot->second.Last = i;
            replaces = true;
        }
    }
    std::string folded;
    if (!FKeepIndex && !replaces) {
        // Without the index: the table's bytes show that no key is taken,
        // and the new records go after them.
        TKeySet added;
        for (const auto& record : records) added.Add(record.Info.Key);
        TKeptTable table;
        const TTableRead read = ReadTableForAppend(*archive, added, table);
        if (read == TTableRead::Failed) return false;
        if (read == TTableRead::Ready) {
            FRecords.clear();
            return AppendInPlace(*archive, path, records, &table);
        }
    }
    if (!ReadIndexLocked(*archive)) return false;
    std::vector<bool> replaced(FRecords.size(), false);
    for (std::size_t i = 0; i < FRecords.size(); ++i) {
        const std::string_view key = FRecords.Key(i);
        FoldKeyInto(folded, key.data(), key.size());
        const auto found = batchKeys.find(folded);
        if (found == batchKeys.end() || found->second.OnDisk) continue;
        found->second.OnDisk = true;
        replaced[i] = true;
        replaces = true;
    }
    if (replaces && !mayReplace) {
        // The first record of the batch that would replace another names the key.
        std::unordered_map<std::string, bool> seen;
        for (const auto& record : records) {
            const std::string key = FoldKey(record.Info.Key);
            if (batchKeys[key].OnDisk || !seen.emplace(key, true).second)
                return Fail("the archive already holds a record with the key " + record.Info.Key);
        }
    }
    if (!replaces) return AppendInPlace(*archive, path, records, nullptr);

    // A replacement rebuilds the file, as the removal of the older record
    // followed by the appends would leave it.
    FRecords.Remove(replaced);
    std::vector<TNewEntry> added;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!superseded[i]) added.push_back({records[i].Info, &records[i].Payload, nullptr});
    return Rebuild(*archive, path, added);
}

void TQrex::WriteTableAndHeader(TFileStream& archive, std::int64_t tableOffset, const std::uint8_t* kept,
                                std::size_t keptSize, std::int32_t keptCount) {
    FHeader.TableOffset = static_cast<std::int32_t>(tableOffset);
    FHeader.Count = keptCount + static_cast<std::int32_t>(FRecords.size());
    if (keptSize > 0 &&
        archive.WriteAt(tableOffset, kept, static_cast<std::int64_t>(keptSize)) != static_cast<std::int64_t>(keptSize))
        throw EStreamError("cannot write the key table: " + archive.ErrorText());
    layout::WriteTableAt(archive, tableOffset + static_cast<std::int64_t>(keptSize), FRecords);
    std::uint8_t header[ArchiveHeaderSize];
    layout::EncodeHeader(FHeader, header);
    archive.SetPosition(0);
    archive.WriteBuffer(header, ArchiveHeaderSize);
}

bool TQrex::BeginAppend(journal::TArchiveChange& change, TFileStream& archive, std::int64_t at, TKeptTable* kept) {
    const std::int64_t fileSize = archive.Size();
    bool begun = false;
    if (!kept) {
        begun = change.Begin({{0, ArchiveHeaderSize}, {at, std::max<std::int64_t>(fileSize - at, 0)}});
    } else {
        // The table's bytes, read to the end of the file, are what the
        // append overwrites from `at` on: they are saved as they are.
        std::vector<journal::TSavedRange> saved(2);
        saved[0] = {0, TByteBuffer(ArchiveHeaderSize)};
        if (archive.ReadAt(0, saved[0].Bytes.data(), ArchiveHeaderSize) != ArchiveHeaderSize)
            return Fail("cannot read the archive header: " + archive.ErrorText());
        saved[1] = {at, std::move(kept->Bytes)};
        begun = change.BeginWith(std::move(saved));
    }
    return begun || Fail(change.Reason());
}

bool TQrex::AppendInPlace(TFileStream& archive, const std::string& path, std::vector<TPreparedRecord>& records,
                          TKeptTable* kept) {
    // Records are only appended to the index: a failure cuts it back.
    const std::size_t countBefore = FRecords.size();
    const TArchiveHeader headerBefore = FHeader;
    std::int64_t at = FHeader.TableOffset;
    std::int64_t end = at;
    for (const auto& r : records) end += RecordHeaderSize + r.Payload.Size;
    std::int64_t tableSize = FRecords.TableSize() + (kept ? static_cast<std::int64_t>(kept->Used) : 0);
    for (const auto& r : records) tableSize += 8 + static_cast<std::int64_t>(r.Info.Key.size());
    if (at < ArchiveHeaderSize || end + tableSize > layout::MaxArchiveSize)
        return Fail(PastLargestSize);

    // The new records go over the old key table, then the new table and
    // header follow: the journal keeps the header and everything from the
    // old table on, so that any failure or crash can put them back.
    journal::TArchiveChange change(archive, path);
    if (!BeginAppend(change, archive, at, kept)) return false;
    const auto undo = [&](const char* reason) {
        change.RollBack();
        FRecords.CutBack(countBefore);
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

        for (const auto& r : records) FRecords.Add(r.Info);
        EndAppend(archive, at, change, kept);
    } catch (const std::exception&) {
        return undo("cannot write to the archive (disk full?); it is unchanged");
    }
    if (!change.Commit()) return FailAndReread(archive, change.Reason());
    if (kept) FRecords.clear();
    return true;
}

bool TQrex::WriteRecordFrom(const std::string& key, TStream& source, std::int64_t size, std::uint16_t type,
                            double dateTime) {
    if (FOpenMode == opReadOnly) return Fail("the archive is open for reading only");
    if (size < 0 || size > layout::MaxRecordSize)
        return Fail("a record holds less than 2 GiB; this one has " + std::to_string(size) + " bytes");
    std::string path;
    auto archive = OpenArchiveFile(TFileAccess::ReadWrite, TFileShare::Exclusive, path);
    if (!archive) return false; // the reason is set
    TRecordInfo info;
    info.Key = key;
    info.DataType = type;
    info.DateTime = dateTime;
    TRecordSource from{&source, size};
    if (!FKeepIndex) {
        // Without the index: the table's bytes show that the key is free.
        TKeySet added;
        added.Add(key);
        TKeptTable table;
        const TTableRead read = ReadTableForAppend(*archive, added, table);
        if (read == TTableRead::Failed) return false;
        if (read == TTableRead::Ready) {
            FRecords.clear();
            return AppendStreamed(*archive, path, info, from, &table);
        }
    }
    if (!ReadIndexLocked(*archive)) return false;
    const int old = FindRecord(key);
    if (old < 0) return AppendStreamed(*archive, path, info, from, nullptr);
    if (FOpenMode != opUpdate) return Fail("the archive already holds a record with the key " + key);
    // A replacement rebuilds the file with the new record last, as WriteRecord does.
    std::vector<bool> replaced(FRecords.size(), false);
    replaced[static_cast<std::size_t>(old)] = true;
    FRecords.Remove(replaced);
    std::vector<TNewEntry> added{{info, nullptr, &from}};
    return Rebuild(*archive, path, added);
}

bool TQrex::AppendStreamed(TFileStream& archive, const std::string& path, TRecordInfo& info, TRecordSource& source,
                           TKeptTable* kept) {
    const std::int64_t at = FHeader.TableOffset;
    const std::int64_t tableSize = FRecords.TableSize() + (kept ? static_cast<std::int64_t>(kept->Used) : 0) +
                                   8 + static_cast<std::int64_t>(info.Key.size());
    const std::int64_t room = layout::MaxArchiveSize - tableSize - at;
    // Certain before a byte is read: even data that deflate shrinks most
    // would not fit.
    if (at < ArchiveHeaderSize || RecordHeaderSize + source.Size / layout::MaxInflateRatio > room)
        return Fail(PastLargestSize);
    // The journal keeps the header and everything from the old table on.
    journal::TArchiveChange change(archive, path);
    if (!BeginAppend(change, archive, at, kept)) return false;
    const TArchiveHeader headerBefore = FHeader;
    const std::size_t countBefore = FRecords.size();
    try {
        if (!StreamRecordAt(archive, at, room, source, info)) {
            const std::string reason = FErrorText;
            change.RollBack();
            return Fail(reason);
        }
        FRecords.Add(info);
        EndAppend(archive, at + RecordHeaderSize + info.PhysSize, change, kept);
    } catch (const std::exception&) {
        change.RollBack();
        FRecords.CutBack(countBefore);
        FHeader = headerBefore;
        return Fail("cannot write to the archive (disk full?); it is unchanged");
    }
    if (!change.Commit()) return FailAndReread(archive, change.Reason());
    if (kept) FRecords.clear();
    return true;
}

void TQrex::EndAppend(TFileStream& archive, std::int64_t tableOffset, const journal::TArchiveChange& change,
                      const TKeptTable* kept) {
    if (!kept) {
        WriteTableAndHeader(archive, tableOffset);
        return;
    }
    // The old table's entries lie in the journal's last range, as they were read.
    const TByteBuffer& old = change.Saved().Ranges.back().Bytes;
    WriteTableAndHeader(archive, tableOffset, old.data(), kept->Used, kept->Count);
}

bool TQrex::StreamRecordAt(TFileStream& out, std::int64_t at, std::int64_t room, TRecordSource& source,
                           TRecordInfo& info) const {
    if (source.Size < 0 || source.Size > layout::MaxRecordSize) return Fail("a record holds less than 2 GiB");
    if (room < RecordHeaderSize) return Fail(PastLargestSize);
    info.OrigSize = static_cast<std::int32_t>(source.Size);
    info.Offset = static_cast<std::int32_t>(at);
    info.Secure = false;
    info.InitVector[0] = info.InitVector[1] = 0;
    std::optional<TBlowfishChain> cipher;
    if (FKeyLength > 0) {
        if (!RandomWords(info.InitVector)) return Fail("cannot draw the record's initial vector");
        cipher.emplace(FKey, FKeyLength, info.InitVector[0], info.InitVector[1]);
        info.Secure = true;
    }
    TDeflater& deflater = TDeflater::ForThisThread();
    if (!deflater.Start(plBest)) return Fail("cannot set up the compression");
    TMD5Context md5;
    MD5Init(md5);
    auto input = std::make_unique_for_overwrite<std::uint8_t[]>(StreamPiece);
    auto packed = std::make_unique_for_overwrite<std::uint8_t[]>(StreamPiece);
    const std::uint8_t* next = input.get();
    std::size_t inLeft = 0, held = 0; // `held`: stream bytes not yet written
    std::int64_t read = 0, written = 0;
    bool last = source.Size == 0;
    out.SetPosition(at + RecordHeaderSize);
    while (!deflater.Finished()) {
        if (inLeft == 0 && read < source.Size) {
            const auto want = static_cast<std::int64_t>(std::min<std::int64_t>(StreamPiece, source.Size - read));
            if (source.Stream->Read(input.get(), want) != want)
                return Fail("cannot read the record's data: " + source.Stream->ErrorText());
            MD5Update(md5, input.get(), static_cast<std::uint32_t>(want));
            read += want;
            next = input.get();
            inLeft = static_cast<std::size_t>(want);
            last = read == source.Size;
        }
        std::uint8_t* space = packed.get() + held;
        std::size_t spaceLeft = StreamPiece - held;
        if (!deflater.Run(next, inLeft, space, spaceLeft, last)) return Fail("cannot compress the record");
        held = StreamPiece - spaceLeft;
        // Past the room is past the largest size, whatever is still to come.
        if (RecordHeaderSize + static_cast<std::int64_t>(deflater.TotalOut()) > room) return Fail(PastLargestSize);
        if (held + 8 <= StreamPiece && !deflater.Finished()) continue;
        // The cipher works on whole blocks; a part of one waits for the rest,
        // and at the end stays plain, as the whole-buffer cipher leaves it.
        const std::size_t ready = deflater.Finished() ? held : held / 8 * 8;
        if (cipher) cipher->Encrypt(packed.get(), static_cast<std::int64_t>(ready));
        out.WriteBuffer(packed.get(), static_cast<std::int64_t>(ready));
        written += static_cast<std::int64_t>(ready);
        std::memmove(packed.get(), packed.get() + ready, held - ready);
        held -= ready;
    }
    MD5Final(md5, info.Checksum);
    info.PhysSize = static_cast<std::int32_t>(written);
    std::uint8_t header[RecordHeaderSize];
    layout::EncodeRecordHeader(info, header);
    out.SetPosition(at);
    out.WriteBuffer(header, RecordHeaderSize);
    out.SetPosition(at + RecordHeaderSize + written);
    return true;
}

bool TQrex::DecodeRecord(TFileStream& archive, std::int64_t fileSize, const TRecordInfo& info, TBlock& stored,
                         TBlock& data, TFault& fault) const {
    const auto refuse = [&](TQrexError code, const std::string& why) {
        fault = {code, "record " + info.Key + ": " + why};
        return false;
    };
    // Sizes the file cannot back are refused before anything is allocated.
    if (const char* why = layout::RecordSpanFault(info, fileSize)) return refuse(TQrexError::Damaged, why);
    const std::int64_t payloadAt = static_cast<std::int64_t>(info.Offset) + RecordHeaderSize;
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

bool TQrex::FindOnDisk(TFileStream& archive, const std::string& key, TRecordInfo& info) {
    // The key table alone finds the record, whose one header is read then:
    // on an archive of many records that is a fraction of the index. The
    // index held in memory is left as it is.
    std::int64_t index = -1, at = 0;
    const TArchiveHeader held = FHeader;
    try {
        ScanEntries(archive, false, [&](const TRecordInfo& entry) {
            if (!SameKey(entry.Key, key)) {
                ++at;
                return true;
            }
            info = entry;
            index = at;
            return false;
        });
    } catch (const std::bad_alloc&) {
        FHeader = held;
        return Fail("not enough memory for the key table");
    } catch (const std::exception& e) {
        FHeader = held;
        return Fail(std::string("cannot read the key table: ") + e.what());
    }
    FHeader = held;
    if (index < 0) {
        if (FErrorCode != TQrexError::None) return false; // the table could not be read
        return Fail(TQrexError::NoRecord, "no record with the key " + key);
    }
    ClearError();
    TRecordHeaderReader reader(archive, archive.Size());
    return ReadEntryHeader(archive, reader, index, info);
}

bool TQrex::ReadRecord(const std::string& key, TBlock& data) {
    std::string path;
    auto archive = OpenArchiveFile(TFileAccess::Read, TFileShare::DenyWrite, path);
    if (!archive) return false;
    TRecordInfo info;
    if (!FindOnDisk(*archive, key, info)) return false;
    TBlock stored, plain;
    TFault fault;
    if (!DecodeRecord(*archive, archive->Size(), info, stored, plain, fault))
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
        std::string folded;
        for (std::size_t i = FRecords.size(); i-- > 0;) {
            const std::string_view key = FRecords.Key(i);
            FoldKeyInto(folded, key.data(), key.size());
            byKey[folded] = i;
        }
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
        TRecordInfo Info;
        TBlock Stored, Data;
        TFault Fault;
    };
    ParallelFor<TBuffers>(order.size(), threads, [&](TBuffers& buffers, std::size_t n) {
        FRecords.CopyInfo(order[n], buffers.Info);
        const bool ok = DecodeRecord(*archive, fileSize, buffers.Info, buffers.Stored, buffers.Data, buffers.Fault);
        return visit(buffers.Info, ok ? &buffers.Data : nullptr);
    });
    return true;
}

}  // namespace vx
