// One record's data read a piece at a time. Its stored bytes are read,
// decrypted and inflated only as far as the reader is asked to go, so that
// a caller that needs the first rows of a huge picture pays for those
// alone, and no buffer grows with the record.
//
// Read to its end, a record is checked as ReadRecord checks it: its stream
// must end at exactly its original size and its data must match its MD5
// digest; the read that reaches the end fails otherwise. A reader left
// before the end has checked only the part of the zlib stream it inflated.
// While the reader lives it holds the archive open, other readers let in
// and writers kept out.
#pragma once

#include "archive/VornexaDb.hpp"
#include "coding/Blowfish.hpp"
#include "coding/Inflater.hpp"
#include "coding/VornexaMD5.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vx {

class TRecordReader final : public TStream {
public:
    TRecordReader();
    ~TRecordReader() override;

    // The record's key-table entry and header as the archive holds them.
    const TRecordInfo& Info() const { return FInfo; }

    // Up to `count` of the record's bytes; fewer at its end or on a
    // failure, whose reason is ErrorText() (and ErrorCode()). After a
    // failure every read fails.
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    // Forward only: a later position skips the bytes up to it (reading
    // them); an earlier one cannot be had (-1).
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return FInfo.OrigSize; }
    bool SetSize(std::int64_t size) override;

    // Reads the rest of the record, checking the whole of it; true when
    // the record is sound.
    bool Finish();
    // For a caller that reads only a part: the bytes are not hashed, and a
    // read that reaches the end checks the stream's exact end and its zlib
    // checksum but not the record's digest. Finish() then fails.
    void SkipDigest() { FDigesting = false; }
    TQrexError ErrorCode() const { return FCode; }

private:
    friend class TQrex;
    // Takes the open archive and the record found in it; the key opens an
    // encrypted record (a record read without one is inflated as stored).
    bool Begin(std::unique_ptr<TFileStream> archive, const TRecordInfo& info, const std::uint8_t* key,
               std::int32_t keyLength);
    // Reads the next piece of stored bytes, decrypted.
    bool Refill();
    // The stream must end at the record's size, with its digest.
    bool CheckEnd();
    std::int64_t Refuse(TQrexError code, const std::string& why);
    // A record that does not come out right: damaged, or read with the wrong key.
    std::int64_t Garbled(const char* why);

    std::unique_ptr<TFileStream> FArchive;
    TRecordInfo FInfo;
    std::optional<TBlowfishChain> FCipher;
    TInflater FInflater;
    TMD5Context FDigest{};
    bool FHasKey = false;
    std::unique_ptr<std::uint8_t[]> FStored; // one piece of stored bytes
    const std::uint8_t* FNext = nullptr;     // its bytes not yet inflated
    std::size_t FLeft = 0;
    std::int64_t FStoredRead = 0;            // stored bytes read from the file
    std::int64_t FProduced = 0;              // data bytes handed out
    bool FChecked = false;
    bool FDigesting = true;
    TQrexError FCode = TQrexError::None;
};

}  // namespace vx
