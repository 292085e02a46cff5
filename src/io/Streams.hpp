// Byte streams of the archive store: an abstract stream, a growable memory
// stream and a file stream whose sharing modes are advisory locks.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx {

// Raised by a stream that cannot move the bytes it was asked to move. The
// container catches it around every group of stream calls and reports false.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Move up to count bytes; the result is how many moved (never raises).
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // The new position, or -1 when the position cannot be taken.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size() = 0;
    // Cuts or extends the stream to `size` bytes; false when it cannot.
    virtual bool SetSize(std::int64_t size) = 0;

    std::int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(std::int64_t position);

    // Exactly count bytes or EStreamError.
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);

    // Why the last transfer or seek moved fewer bytes than asked ("No space
    // left on device", "the stream ends at byte 12"); empty when it moved all.
    const std::string& ErrorText() const { return FErrorText; }

protected:
    // Keeps the reason of a short transfer; `done` is what did move.
    std::int64_t ShortTransfer(std::int64_t done, std::string reason) {
        FErrorText = std::move(reason);
        return done;
    }
    void ClearError() { FErrorText.clear(); }

private:
    std::string FErrorText;
};

class TMemoryStream final : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes) : FBytes(std::move(bytes)) {}

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(FBytes.size()); }
    bool SetSize(std::int64_t size) override;

    const std::vector<std::uint8_t>& Bytes() const { return FBytes; }
    std::vector<std::uint8_t> TakeBytes();
    const std::uint8_t* Memory() const { return FBytes.data(); }

private:
    std::vector<std::uint8_t> FBytes;
    std::size_t FPosition = 0;
};

enum class TFileAccess {
    Read,            // an existing file, read only
    ReadWrite,       // an existing file, read and write, never truncated
    Create,          // create or replace (truncate), read and write
};

// What other openers of the same file may do while this stream is open.
// Any opener that may write takes an exclusive lock, so two writers never
// interleave and no reader sees a half-written table; a reader that lets
// other readers in takes a shared lock.
enum class TFileShare { DenyNone, DenyWrite, Exclusive };

// Why a file could not be opened, with the one case that callers report in
// their own words (a lock someone else holds) told apart by value.
enum class TFileFault { None, Missing, Locked, Other };
struct TFileError {
    TFileFault Fault = TFileFault::None;
    std::string Text; // "No such file or directory", "the file is in use by another program"
};

class TFileStream;
// A fresh, unique, exclusively locked file ".NAME.XXXXXX" in the folder of
// `besides` (NAME its file name), for a file that is put in place by
// RenameOver or PlaceNew. The path is written to *path.
std::unique_ptr<TFileStream> CreateTempBeside(const std::string& besides, std::string* path);
// Whether `name` is one that CreateTempBeside gives for a file named `besidesName`.
bool IsTempNameFor(const std::string& name, const std::string& besidesName);
// Removes the temp files beside `besides` that nobody holds any more: those
// of a process killed before it could put its file in place.
void RemoveAbandonedTemps(const std::string& besides);

class TFileStream final : public TStream {
public:
    // Opens a file; nullptr with the reason in *error when the file cannot be
    // opened or its lock cannot be had within the lock wait.
    static std::unique_ptr<TFileStream> Open(const std::string& path, TFileAccess access, TFileShare share,
                                             TFileError* error = nullptr);
    ~TFileStream() override;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;
    bool SetSize(std::int64_t size) override;

    // Positioned transfers that leave the stream position alone.
    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::int64_t count);
    std::int64_t WriteAt(std::int64_t offset, const void* buffer, std::int64_t count);
    bool Flush();          // data on stable storage
    // Starts writing the bytes written so far to the disk without waiting
    // for them, so that work still to come overlaps the disk's and a
    // Flush later has less to wait for. A hint only: nothing is made
    // durable by it and nothing fails when the system does not take it.
    void StartWriteback();
    // Copies `count` bytes of `source` from `offset` to this stream's
    // position, which moves on by what was copied: within the kernel where
    // the file system offers it, else through a large buffer. Returns the
    // bytes copied; fewer than `count` with the reason in ErrorText().
    std::int64_t CopyFrom(TFileStream& source, std::int64_t offset, std::int64_t count);

    // How long an open waits for a lock held by someone else, in milliseconds.
    static void SetLockWait(int milliseconds);
    static int LockWait();

private:
    friend std::unique_ptr<TFileStream> CreateTempBeside(const std::string&, std::string*);
    explicit TFileStream(int handle) : FHandle(handle) {}
    // One loop for sequential and positioned transfers: `offset` < 0 moves
    // the bytes at the stream position, otherwise at `offset`.
    std::int64_t ReadFrom(std::int64_t offset, void* buffer, std::int64_t count);
    std::int64_t WriteFrom(std::int64_t offset, const void* buffer, std::int64_t count);
    int FHandle = -1;
};

// Atomically puts `from` at `to`, keeping the permission bits and, where
// the system lets us, the owner that `to` had.
bool RenameOver(const std::string& from, const std::string& to);
// Puts `from` at `to` only when nothing is there yet; false (errno EEXIST)
// when something is, leaving both alone.
bool PlaceNew(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
// Makes the entries of the folder holding `path` (a rename, a new or removed
// file) survive a power cut.
bool SyncFolderOf(const std::string& path);
// The path with every symbolic link resolved, so that a change replaces the
// file a link points at and not the link; the path itself when it names
// nothing yet.
std::string ResolvedPath(const std::string& path);
bool FileExists(const std::string& path);
// A whole file, read while other writers are kept out; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

}  // namespace vx
