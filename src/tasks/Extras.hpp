// The archive tasks that the windows and the command-line tool run: record
// texts, file records in and out, and batches of them. Tasks that can fail
// return an error text: empty on success, else one sentence for the user.
#pragma once

#include "archive/VornexaDb.hpp"
#include "io/PathName.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx {

enum TRecordTypeCode : std::uint16_t { rtNone = 0, rtImage = 1, rtFile = 2, rtFont = 3 };

std::string RecordTypeText(std::uint32_t type);
std::string SizeText(std::int32_t count);
// The size of a disk file; 0 when it cannot be opened.
std::int64_t FileSizeOf(const std::string& path);
std::string AddFileRecord(TQrex& archive, const std::string& path);

// Where a record is extracted: the folder followed by the key. False when
// the key would lead out of the folder (a drive, a root, a parent step).
bool RecordOutputPath(const std::string& folder, const std::string& key, std::string& path);
bool FolderExists(const std::string& path);

// Reads a whole disk file for a file record; the error texts of AddFileRecord.
std::string ReadFileData(const std::string& path, TBlock& data);

// The messages of the file tasks.
extern const char* const ExtractFileFailedText;
std::string OpenForWritingText(const std::string& path); // "Failed to open file NAME for writing."
std::string WriteFailedText(const std::string& name);    // "Failed writing to Qrex: NAME!"

// Adding many files at once: files are read and compressed on several
// threads, and the archive is opened once per batch of up to BatchBytes
// of input. The archive ends byte for byte as adding the files one by one
// in the given order would leave it. Empty files are skipped. Stops at the
// first file that fails, after storing the files before it.
struct TAddFilesOptions {
    unsigned Threads = 0;                      // 0: one per processor
    std::int64_t BatchBytes = 256ll << 20;
    // Files from this size on are read, compressed and written a piece at a
    // time, each on its own: memory stays small, and the time is the
    // compression's. Same bytes either way.
    std::int64_t StreamFromBytes = 32ll << 20;
    // The record type the files are stored under; image and font files must
    // hold payloads that read back as such (PayloadError).
    std::uint16_t Type = rtFile;
    std::function<void(std::size_t done, std::size_t total, const std::string& name)> Progress;
};
struct TAddFilesResult {
    std::string Error;   // empty on success
    std::size_t Added = 0;
    std::size_t Skipped = 0;
};
TAddFilesResult AddFileRecords(TQrex& archive, const std::vector<std::string>& paths,
                               const TAddFilesOptions& options = {});
// The same for inputs with keys of their own (see AssetInputs.hpp); records
// are dated by the archive's NewRecordDate.
struct TFileInput;
TAddFilesResult AddFileRecords(TQrex& archive, const std::vector<TFileInput>& inputs,
                               const TAddFilesOptions& options = {});

// Passwords as the security dialog takes them: the text's own bytes (one
// per character) or the bytes its Base64 decodes to. The count may pass
// 56, in which case the key is refused. Texts are at most 76 characters.
constexpr int MaxKeyBytes = 56;
constexpr int MaxKeyTextLength = 76;
struct TKeyBuffer {
    std::uint8_t Bytes[64] = {};
    int Count = 0;
    TKeyBuffer() = default;
    TKeyBuffer(const TKeyBuffer&) = delete;
    TKeyBuffer& operator=(const TKeyBuffer&) = delete;
    ~TKeyBuffer() { Wipe(); }
    void Wipe();
};
// Turns a password text into key bytes. UTF-8 text whose characters all lie
// in Latin-1 takes one byte per character, as the single-byte code page of
// the original platform would give; other text keeps its bytes.
void KeyFromText(const std::string& text, bool base64, TKeyBuffer& key);
std::string KeyLengthText(int count);
// Hands the key to the archive: SetKey for 1 to 56 bytes, ResetKey for none.
// False (the archive's key untouched) for a key that is too long.
bool ApplyKey(TQrex& archive, const TKeyBuffer& key);
// A string of one byte per character when every character of the UTF-8
// text lies in Latin-1; otherwise the text unchanged.
std::string ToSingleByteText(const std::string& utf8);
// Keys are 8-bit text; shown as UTF-8, a key that is not valid UTF-8 is
// read as Latin-1.
std::string KeyToUtf8(const std::string& key);

}  // namespace vx
