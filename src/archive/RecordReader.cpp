#include "archive/RecordReader.hpp"

#include "archive/ArchiveLayout.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace vx {

namespace {
// Stored bytes read at a time: a whole number of cipher blocks, so that
// every piece but the last decrypts whole.
constexpr std::int64_t StoredPiece = 256 * 1024;
static_assert(StoredPiece % 8 == 0);
} // namespace

bool TQrex::OpenRecord(const std::string& key, TRecordReader& reader) {
    std::string path;
    auto archive = OpenArchiveFile(TFileAccess::Read, TFileShare::DenyWrite, path);
    if (!archive) return false;
    TRecordInfo info;
    if (!FindOnDisk(*archive, key, info)) return false;
    if (const char* why = layout::RecordSpanFault(info, archive->Size()))
        return Fail(TQrexError::Damaged, "record " + info.Key + ": " + why);
    if (!reader.Begin(std::move(archive), info, FKey, FKeyLength)) return Fail(reader.ErrorCode(), reader.ErrorText());
    return true;
}

TRecordReader::TRecordReader() = default;
TRecordReader::~TRecordReader() = default;

bool TRecordReader::Begin(std::unique_ptr<TFileStream> archive, const TRecordInfo& info, const std::uint8_t* key,
                          std::int32_t keyLength) {
    FArchive = std::move(archive);
    FInfo = info;
    FCipher.reset();
    FHasKey = keyLength > 0;
    if (info.Secure && keyLength > 0) FCipher.emplace(key, keyLength, info.InitVector[0], info.InitVector[1]);
    MD5Init(FDigest);
    FNext = nullptr;
    FLeft = 0;
    FStoredRead = FProduced = 0;
    FChecked = false;
    FDigesting = true;
    FCode = TQrexError::None;
    ClearError();
    try {
        if (!FStored) FStored = std::make_unique_for_overwrite<std::uint8_t[]>(StoredPiece);
    } catch (const std::bad_alloc&) {
        Refuse(TQrexError::Failed, "not enough memory for it");
        return false;
    }
    if (!FInflater.Start()) {
        Refuse(TQrexError::Failed, "cannot set up the decompression");
        return false;
    }
    return true;
}

std::int64_t TRecordReader::Refuse(TQrexError code, const std::string& why) {
    if (FCode == TQrexError::None) {
        FCode = code;
        FArchive.reset(); // nothing more is read: the lock goes now
        return ShortTransfer(0, "record " + FInfo.Key + ": " + why);
    }
    return ShortTransfer(0, ErrorText());
}

std::int64_t TRecordReader::Garbled(const char* why) {
    // As ReadRecord tells them apart: a plain record that does not come
    // out right is damaged; an encrypted one was, as far as anyone can
    // tell, read with the wrong key.
    if (!FInfo.Secure) return Refuse(TQrexError::Damaged, why);
    if (!FHasKey) return Refuse(TQrexError::WrongPassword, "it is encrypted and no password is set");
    return Refuse(TQrexError::WrongPassword, "wrong password or damaged record");
}

bool TRecordReader::Refill() {
    const std::int64_t want = std::min<std::int64_t>(StoredPiece, FInfo.PhysSize - FStoredRead);
    const std::int64_t at = std::int64_t{FInfo.Offset} + RecordHeaderSize + FStoredRead;
    if (FArchive->ReadAt(at, FStored.get(), want) != want) {
        Refuse(TQrexError::Failed, "cannot read its data: " + FArchive->ErrorText());
        return false;
    }
    // Whole blocks only: the last part of a block at the end stays plain.
    if (FCipher) FCipher->Decrypt(FStored.get(), want);
    FStoredRead += want;
    FNext = FStored.get();
    FLeft = static_cast<std::size_t>(want);
    return true;
}

std::int64_t TRecordReader::Read(void* buffer, std::int64_t count) {
    if (FCode != TQrexError::None) return Refuse(FCode, {});
    count = std::clamp<std::int64_t>(count, 0, FInfo.OrigSize - FProduced);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t outLeft = static_cast<std::size_t>(count);
    while (outLeft > 0) {
        if (FLeft == 0 && FStoredRead < FInfo.PhysSize && !Refill()) return ShortTransfer(0, ErrorText());
        std::uint8_t* const from = out;
        const std::size_t inBefore = FLeft;
        if (!FInflater.Run(FNext, FLeft, out, outLeft)) return Garbled("its data does not decompress to its size");
        const auto made = static_cast<std::size_t>(out - from);
        // MD5 counts in 32 bits; a piece of output never comes near that.
        if (FDigesting) MD5Update(FDigest, from, static_cast<std::uint32_t>(made));
        if (outLeft == 0) break;
        // Short of the record's size: the stream ended, or its bytes ran out
        // (no step forward with no stored bytes left to read).
        if (FInflater.Finished() || (made == 0 && inBefore == FLeft && (FLeft > 0 || FStoredRead == FInfo.PhysSize)))
            return Garbled("its data does not decompress to its size");
    }
    FProduced += count;
    if (FProduced == FInfo.OrigSize && !FChecked && !CheckEnd()) return ShortTransfer(0, ErrorText());
    ClearError();
    return count;
}

bool TRecordReader::CheckEnd() {
    FChecked = true;
    // Whatever still comes out of the stream is one byte too many.
    std::uint8_t spare[1];
    while (!FInflater.Finished()) {
        if (FLeft == 0 && FStoredRead < FInfo.PhysSize && !Refill()) return false;
        std::uint8_t* out = spare;
        std::size_t outLeft = 1;
        const std::size_t inBefore = FLeft;
        if (!FInflater.Run(FNext, FLeft, out, outLeft) || outLeft == 0 ||
            (!FInflater.Finished() && inBefore == FLeft && (FLeft > 0 || FStoredRead == FInfo.PhysSize))) {
            Garbled("its data does not decompress to its size");
            return false;
        }
    }
    if (!FDigesting) return true;
    std::uint8_t digest[16];
    MD5Final(FDigest, digest);
    if (std::memcmp(digest, FInfo.Checksum, 16) != 0) {
        Garbled("its data does not match its checksum");
        return false;
    }
    return true;
}

bool TRecordReader::Finish() {
    if (FCode != TQrexError::None || !FDigesting) return false;
    std::uint8_t scratch[16384];
    while (FProduced < FInfo.OrigSize)
        if (Read(scratch, sizeof scratch) <= 0) return false;
    return FChecked || CheckEnd();
}

std::int64_t TRecordReader::Write(const void*, std::int64_t) { return ShortTransfer(0, "a record is read, not written, here"); }

std::int64_t TRecordReader::Seek(std::int64_t offset, TSeekOrigin origin) {
    const std::int64_t base = origin == TSeekOrigin::Beginning ? 0 : origin == TSeekOrigin::Current ? FProduced : Size();
    const std::int64_t target = base + offset;
    if (target < FProduced || target > Size()) return -1;
    std::uint8_t scratch[16384];
    while (FProduced < target)
        if (Read(scratch, std::min<std::int64_t>(sizeof scratch, target - FProduced)) <= 0) return -1;
    return FProduced;
}

bool TRecordReader::SetSize(std::int64_t) { return false; }

}  // namespace vx
