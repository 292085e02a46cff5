/*
 * Implements the stream types. TStream's throwing helpers sit over the virtual Read, Write and
 * Seek, each of which gives a fault text through ShortTransfer when it moves less than asked.
 * TMemoryStream keeps a byte vector and a position that may lie past its end. TFileStream wraps a
 * descriptor, takes an optional flock that is rechecked against the path, and passes every write,
 * sync and truncation through the disk gate. The folder helpers create locked temps beside a
 * target, clear unlocked ones, and rename or link them into place.
 */
#include "io/Streams.hpp"

#include "io/DiskSteps.hpp"
#include "io/PathName.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <climits>
#include <dirent.h>
#include <cstdlib>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {
std::string EndsAtText(std::int64_t size) { return "the stream ends at byte " + std::to_string(size); }
std::string Why(const std::string& what, const std::string& reason) {
    return reason.empty() ? what : what + ": " + reason;
}
} // namespace

// Any result other than the exact target, including -1 from a failed seek, throws with the
// stream's last fault text.
void TStream::SetPosition(std::int64_t position) {
    if (Seek(position, TSeekOrigin::Beginning) != position)
        throw EStreamError(Why("Stream position out of range", ErrorText()));
}

// A negative count throws before Read is called; a short read throws with the fault text, such as
// the byte where the stream ends.
void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    if (count < 0 || Read(buffer, count) != count) throw EStreamError(Why("Stream read error", ErrorText()));
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count < 0 || Write(buffer, count) != count) throw EStreamError(Why("Stream write error", ErrorText()));
}

// ---------------------------------------------------------------- memory

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    ClearError();
    if (count <= 0) return 0;
    // The position may lie past the end after a seek, so the bytes left are clamped at zero: with
    // 10 bytes and position 12, n is 0 and the end is reported.
    const auto n = std::min(static_cast<std::size_t>(count), FBytes.size() - std::min(FPosition, FBytes.size()));
    if (n > 0) std::memcpy(buffer, FBytes.data() + FPosition, n);
    FPosition += n;
    if (n < static_cast<std::size_t>(count))
        return ShortTransfer(static_cast<std::int64_t>(n), EndsAtText(static_cast<std::int64_t>(FBytes.size())));
    return static_cast<std::int64_t>(n);
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    const auto n = static_cast<std::size_t>(count);
    // Writing past the end grows the vector and zero-fills any gap left by a seek beyond it.
    if (FPosition + n > FBytes.size()) FBytes.resize(FPosition + n);
    std::memcpy(FBytes.data() + FPosition, buffer, n);
    FPosition += n;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    ClearError();
    std::int64_t base = 0;
    if (origin == TSeekOrigin::Current) base = static_cast<std::int64_t>(FPosition);
    if (origin == TSeekOrigin::End) base = static_cast<std::int64_t>(FBytes.size());
    const std::int64_t target = base + offset;
    // Only positions before the start fail; a position past the end is accepted, and reads there
    // return nothing.
    if (target < 0) return ShortTransfer(-1, "a position before the start");
    FPosition = static_cast<std::size_t>(target);
    return target;
}

bool TMemoryStream::SetSize(std::int64_t size) {
    if (size < 0) return false;
    FBytes.resize(static_cast<std::size_t>(size));
    return true;
}

// Hands over the bytes without a copy, leaving the stream empty at position 0.
std::vector<std::uint8_t> TMemoryStream::TakeBytes() {
    FPosition = 0;
    return std::exchange(FBytes, {});
}

// ---------------------------------------------------------------- file

namespace {

// The lock wait in milliseconds, shared by every Open in the process.
std::atomic<int> GLockWaitMs{2000};

// Compares device and inode, so a path that was renamed over after the handle was opened counts as
// a different file.
bool SameFile(int handle, const std::string& path) {
    struct stat byHandle {}, byPath {};
    if (fstat(handle, &byHandle) != 0 || stat(path.c_str(), &byPath) != 0) return false;
    return byHandle.st_dev == byPath.st_dev && byHandle.st_ino == byPath.st_ino;
}

// Takes the lock, polling while another process holds it, up to the lock wait.
bool TakeLock(int handle, int operation) {
    // Makes non-blocking attempts every 10 ms until the deadline, about 200 tries at the default
    // 2000 ms; EINTR retries like a busy lock, and any other error fails at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(GLockWaitMs.load());
    for (;;) {
        if (flock(handle, operation | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SetError(TFileError* error, TFileFault fault, const std::string& text) {
    if (error) *error = {fault, text};
}

std::string ErrnoText(int code) { return std::strerror(code); }

} // namespace

// A negative wait becomes 0, which leaves a single non-blocking attempt.
void TFileStream::SetLockWait(int milliseconds) { GLockWaitMs = std::max(0, milliseconds); }
int TFileStream::LockWait() { return GLockWaitMs.load(); }

std::unique_ptr<TFileStream> TFileStream::Open(const std::string& path, TFileAccess access, TFileShare share,
                                               TFileError* error) {
    int flags = O_CLOEXEC;
    switch (access) {
    case TFileAccess::Read: flags |= O_RDONLY; break;
    case TFileAccess::ReadWrite: flags |= O_RDWR; break;
    case TFileAccess::Create: flags |= O_RDWR | O_CREAT; break;
    }
    // Exclusive always locks exclusively; DenyWrite takes a shared lock for Read and an exclusive
    // lock for any access that can write; any other share takes no lock.
    int lock = 0;
    if (share == TFileShare::Exclusive || (share == TFileShare::DenyWrite && access != TFileAccess::Read))
        lock = LOCK_EX;
    else if (share == TFileShare::DenyWrite)
        lock = LOCK_SH;

    // A file that is replaced by a rename while we wait for its lock is
    // opened again, so that nobody writes into an unlinked file.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Without O_EXCL, O_CREAT opens an existing file as well as making a new one; Create's
        // truncation waits for the lock below.
        const int handle = ::open(path.c_str(), flags, 0666);
        if (handle < 0) {
            SetError(error, errno == ENOENT ? TFileFault::Missing : TFileFault::Other, ErrnoText(errno));
            return nullptr;
        }
        struct stat info {};
        // Only regular files are accepted, so a FIFO or device named by the path is refused.
        if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
            SetError(error, TFileFault::Other, "not a regular file");
            ::close(handle);
            return nullptr;
        }
        if (lock != 0 && !TakeLock(handle, lock)) {
            SetError(error, TFileFault::Locked, "the file is in use by another program");
            ::close(handle);
            return nullptr;
        }
        // While it waited for the lock, the path may have come to name another file; that handle
        // is dropped and the open tried again, up to 8 times in all.
        if (lock != 0 && !SameFile(handle, path)) {
            ::close(handle);
            continue;
        }
        // Truncate only once the lock is ours: a reader never sees a file
        // emptied under it.
        if (access == TFileAccess::Create && info.st_size != 0 &&
            (!DiskStepAllowed(TDiskStep::Truncate) || ftruncate(handle, 0) != 0)) {
            SetError(error, TFileFault::Other, ErrnoText(errno));
            ::close(handle);
            return nullptr;
        }
        return std::unique_ptr<TFileStream>(new TFileStream(handle));
    }
    SetError(error, TFileFault::Other, "the file keeps being replaced");
    return nullptr;
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) { return ReadFrom(-1, buffer, count); }

std::int64_t TFileStream::ReadAt(std::int64_t offset, void* buffer, std::int64_t count) {
    return ReadFrom(offset, buffer, count);
}

// A negative offset reads at the descriptor's position with read; otherwise pread reads at offset
// plus progress and leaves the position alone. The loop spans partial reads, and at end of file or
// on an error it returns the bytes read so far.
std::int64_t TFileStream::ReadFrom(std::int64_t offset, void* buffer, std::int64_t count) {
    ClearError();
    std::int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        const auto size = static_cast<std::size_t>(count - done);
        const ssize_t n = offset < 0 ? ::read(FHandle, out + done, size) : ::pread(FHandle, out + done, size, offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ShortTransfer(done, ErrnoText(errno));
        if (n == 0) return ShortTransfer(done, EndsAtText(Size()));
        done += n;
    }
    return done;
}

namespace {

// A write that the disk gate refuses moves half of its bytes, as a disk that
// fills up, or a process killed in the middle, would leave them.
std::int64_t GatedCount(std::int64_t count) {
    return DiskStepAllowed(TDiskStep::Write) ? count : count / 2;
}

} // namespace

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) { return WriteFrom(-1, buffer, count); }

std::int64_t TFileStream::WriteAt(std::int64_t offset, const void* buffer, std::int64_t count) {
    return WriteFrom(offset, buffer, count);
}

// Uses the same offset rule as ReadFrom: a negative offset writes at the position and advances it,
// otherwise pwrite is used.
std::int64_t TFileStream::WriteFrom(std::int64_t offset, const void* buffer, std::int64_t count) {
    ClearError();
    if (count <= 0) return 0;
    const std::int64_t allowed = GatedCount(count);
    std::int64_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < allowed) {
        const auto size = static_cast<std::size_t>(allowed - done);
        const ssize_t n = offset < 0 ? ::write(FHandle, in + done, size) : ::pwrite(FHandle, in + done, size, offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ShortTransfer(done, ErrnoText(errno));
        if (n == 0) return ShortTransfer(done, "nothing more could be written");
        done += n;
    }
    // When the gate has halved the count, the short result is reported with EIO: 1000 asked, 500
    // written, 500 returned.
    if (done < count) return ShortTransfer(done, ErrnoText(EIO));
    return done;
}

// Copies `count` bytes from `source` at `offset` to this stream's position and leaves the position
// after them; the source's own position is not used.
std::int64_t TFileStream::CopyFrom(TFileStream& source, std::int64_t offset, std::int64_t count) {
    ClearError();
    if (count <= 0) return 0;
    // The destination offset is read once and advanced by hand, because both copy_file_range with
    // offset pointers and pwrite leave the descriptor's position unchanged.
    std::int64_t at = Position();
    if (at < 0) return ShortTransfer(0, ErrorText());
    const std::int64_t allowed = GatedCount(count);
    std::int64_t done = 0;
    // The kernel copies first; a file system or kernel that cannot (another
    // device, no support) makes the rest go through a buffer.
    bool kernel = true;
    std::unique_ptr<char[]> buffer;
    // Pieces of 4 MiB are used for the buffered path; the kernel is asked for up to 256 of them, 1
    // GiB, per call.
    constexpr std::int64_t Piece = 4 << 20;
    while (done < allowed) {
        if (kernel) {
            loff_t in = offset + done, out = at + done;
            const ssize_t n = ::copy_file_range(source.FHandle, &in, FHandle, &out,
                                                static_cast<std::size_t>(std::min(allowed - done, Piece * 256)), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                done += n;
                continue;
            }
            if (n == 0) return ShortTransfer(done, EndsAtText(source.Size()));
            // These errors mean the kernel will not copy between these two files; the rest goes
            // through the buffer, resuming at `done`.
            if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL && errno != EPERM)
                return ShortTransfer(done, ErrnoText(errno));
            kernel = false;
        }
        // The buffer is uninitialised and is allocated only once the kernel path is given up.
        if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(Piece));
        const std::int64_t step = std::min(allowed - done, Piece);
        const std::int64_t got = source.ReadAt(offset + done, buffer.get(), step);
        if (got != step) return ShortTransfer(done, source.ErrorText());
        std::int64_t put = 0;
        while (put < step) {
            const ssize_t n = ::pwrite(FHandle, buffer.get() + put, static_cast<std::size_t>(step - put), at + done + put);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return ShortTransfer(done + put, n < 0 ? ErrnoText(errno) : "nothing more could be written");
            put += n;
        }
        done += step;
    }
    // Moves the position past the copied bytes, as a Write of them would.
    if (::lseek(FHandle, at + done, SEEK_SET) < 0) return ShortTransfer(done, ErrnoText(errno));
    if (done < count) return ShortTransfer(done, ErrnoText(EIO));
    return done;
}

// A refused or failing truncation both report errno's text; the gate sets errno to EIO when it
// refuses.
bool TFileStream::SetSize(std::int64_t size) {
    ClearError();
    if (size >= 0 && DiskStepAllowed(TDiskStep::Truncate) && ::ftruncate(FHandle, size) == 0) return true;
    ShortTransfer(0, ErrnoText(errno));
    return false;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    ClearError();
    const int whence = origin == TSeekOrigin::Beginning ? SEEK_SET : origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
    const std::int64_t at = ::lseek(FHandle, offset, whence);
    if (at < 0) return ShortTransfer(-1, ErrnoText(errno));
    return at;
}

// Comes from fstat each time, so it follows writes made through any handle; -1 when fstat fails.
std::int64_t TFileStream::Size() {
    struct stat info {};
    return fstat(FHandle, &info) == 0 ? info.st_size : -1;
}

// Starts writing dirty pages out without waiting for them and reports nothing; Flush's fsync is
// the step that waits for the data.
void TFileStream::StartWriteback() {
    if (DiskStepAllowed(TDiskStep::Sync)) ::sync_file_range(FHandle, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool TFileStream::Flush() {
    ClearError();
    if (DiskStepAllowed(TDiskStep::Sync) && ::fsync(FHandle) == 0) return true;
    ShortTransfer(0, ErrnoText(errno));
    return false;
}

// ---------------------------------------------------------------- folder helpers

namespace {

// The characters of temp suffixes; a random byte picks one by its remainder modulo 62.
constexpr char TempAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t TempSuffixLength = 6;

} // namespace

// Names the temp "folder/.name.XXXXXX" in the target's own folder; O_EXCL makes each name new, and
// a taken name tries another, up to 100 times.
std::unique_ptr<TFileStream> CreateTempBeside(const std::string& besides, std::string* path) {
    std::string stem = FolderOf(besides);
    stem.append(1, '.').append(BareFileName(besides)).append(1, '.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint8_t random[TempSuffixLength];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return nullptr;
        std::string candidate = stem;
        for (const std::uint8_t r : random) candidate += TempAlphabet[r % (sizeof TempAlphabet - 1)];
        // 0666 under the umask, as any new file of the user's: a new archive
        // gets the mode the user expects, and RenameOver copies the old one's.
        const int handle = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (handle < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        // The temp is locked at once so that RemoveAbandonedTemps leaves it alone; if the lock
        // fails, the file is removed again.
        if (flock(handle, LOCK_EX | LOCK_NB) != 0) {
            ::close(handle);
            ::unlink(candidate.c_str());
            return nullptr;
        }
        *path = candidate;
        return std::unique_ptr<TFileStream>(new TFileStream(handle));
    }
    return nullptr;
}

// Matches only ".name." followed by exactly six alphabet characters: for "a.vx", ".a.vx.Q7zk2P"
// matches and ".a.vx.tmp" does not.
bool IsTempNameFor(const std::string& name, const std::string& besidesName) {
    std::string stem(1, '.');
    stem.append(besidesName).append(1, '.');
    if (name.size() != stem.size() + TempSuffixLength || name.compare(0, stem.size(), stem) != 0) return false;
    for (std::size_t i = stem.size(); i < name.size(); ++i)
        if (std::strchr(TempAlphabet, name[i]) == nullptr || name[i] == '\0') return false;
    return true;
}

// Deletes the temps of `besides` whose lock it can take at once, so a temp still held by its
// writer stays; the paths are collected and unlinked only after the listing is closed.
void RemoveAbandonedTemps(const std::string& besides) {
    const std::string folder = FolderOf(besides);
    const std::string name = BareFileName(besides);
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return;
    std::vector<std::string> abandoned;
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTempNameFor(entry->d_name, name)) continue;
        const std::string path = folder + entry->d_name;
        // A temp file still being written is locked by its writer.
        const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (handle < 0) continue;
        struct stat info {};
        if (fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && flock(handle, LOCK_EX | LOCK_NB) == 0)
            abandoned.push_back(path);
        ::close(handle);
    }
    ::closedir(listing);
    for (const auto& path : abandoned) ::unlink(path.c_str());
}

// Before an existing target is replaced, the temp takes its permission bits and, where allowed,
// its owner and group; a missing target leaves the temp's own mode, and only the rename decides
// the result.
bool RenameOver(const std::string& from, const std::string& to) {
    struct stat info {};
    if (stat(to.c_str(), &info) == 0) {
        ::chmod(from.c_str(), info.st_mode & 07777);
        // Only the superuser may give a file away; anyone else keeps the
        // group at least when they belong to it.
        if (::chown(from.c_str(), info.st_uid, info.st_gid) != 0)
            (void)::chown(from.c_str(), static_cast<uid_t>(-1), info.st_gid);
    }
    return DiskStepAllowed(TDiskStep::Rename) && ::rename(from.c_str(), to.c_str()) == 0;
}

// Puts `from` at `to` only if `to` does not exist: renameat2 with RENAME_NOREPLACE, or, where the
// flag is not supported, a hard link and then an unlink of `from`.
bool PlaceNew(const std::string& from, const std::string& to) {
    if (!DiskStepAllowed(TDiskStep::Rename)) return false;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a hard link fails just
    // the same when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

bool RemoveFile(const std::string& path) {
    return DiskStepAllowed(TDiskStep::Remove) && ::unlink(path.c_str()) == 0;
}

// Syncs the folder holding `path` so that a rename or new entry there reaches the disk; a bare
// file name syncs the current folder.
bool SyncFolderOf(const std::string& path) {
    const std::string folder = FolderOf(path);
    if (!DiskStepAllowed(TDiskStep::Sync)) return false;
    const int handle = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return false;
    const bool synced = ::fsync(handle) == 0;
    ::close(handle);
    return synced;
}

// Follows links to the real path; when realpath fails, for a target that does not exist yet for
// example, the path is returned as given.
std::string ResolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Reads under a shared lock, which Opens with DenyWrite or Exclusive for writing cannot take
// meanwhile; a file that shrinks between Size and Read gives false.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    auto file = TFileStream::Open(path, TFileAccess::Read, TFileShare::DenyWrite);
    if (!file) return false;
    const std::int64_t size = file->Size();
    if (size < 0) return false;
    bytes.resize(static_cast<std::size_t>(size));
    return file->Read(bytes.data(), size) == size;
}

}  // namespace vx
