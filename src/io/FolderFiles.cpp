/*
 * Writes a file below a folder through directory descriptors. The relative path is split into
 * steps and any ".." step is refused. Each folder step is created if needed and opened from the
 * one before it without following links. The bytes go to an exclusive temp in the last folder, and
 * a rename inside that folder puts them in place. On failure the temp is unlinked and `why`
 * carries the reason. THandle closes each descriptor as the walk moves on or returns.
 */
#include "io/FolderFiles.hpp"

#include "io/DiskSteps.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

// A descriptor that closes itself.
class THandle {
public:
    explicit THandle(int fd = -1) : FFd(fd) {}
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    ~THandle() { Reset(); }
    void Reset(int fd = -1) {
        if (FFd >= 0) ::close(FFd);
        FFd = fd;
    }
    int Get() const { return FFd; }

private:
    int FFd;
};

// Empty steps and "." are dropped, so "a//./b/" yields {"a", "b"}; ".." is kept so the caller can
// reject it.
std::vector<std::string> Split(const std::string& relative) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t end = relative.find('/', start);
        const std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// Loops until every byte is written, asking the disk gate before each call and retrying on EINTR;
// a write that moves nothing counts as failure.
bool WriteAll(int fd, const void* data, std::int64_t size) {
    const auto* in = static_cast<const char*>(data);
    std::int64_t done = 0;
    while (done < size) {
        if (!DiskStepAllowed(TDiskStep::Write)) return false;
        const ssize_t n = ::write(fd, in + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

} // namespace

bool WriteFileBelow(const std::string& folder, const std::string& relative, const void* data, std::int64_t size,
                    std::string& why) {
    const std::vector<std::string> parts = Split(relative);
    if (parts.empty()) {
        why = "no file name";
        return false;
    }
    for (const auto& part : parts) {
        if (part == "..") {
            why = "the name leads out of the folder";
            return false;
        }
    }
    // The folder itself is the user's choice and may well be a link.
    THandle dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) {
        why = std::strerror(errno);
        return false;
    }
    // Each folder step is made if it is missing, then opened with O_NOFOLLOW relative to the
    // previous one, so a link at any step fails with ELOOP or ENOTDIR instead of being followed.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (::mkdirat(dir.Get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
            why = std::strerror(errno);
            return false;
        }
        const int next = ::openat(dir.Get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            why = errno == ELOOP || errno == ENOTDIR ? parts[i] + " is a link or a file, not a folder"
                                                      : std::string(std::strerror(errno));
            return false;
        }
        dir.Reset(next);
    }

    const std::string& name = parts.back();
    std::string temp;
    THandle file;
    // Up to 100 random names of the form ".name.1a2b3c4d" are tried with O_EXCL; only a name that
    // is already taken moves on to another try, and any other error stops at once.
    for (int attempt = 0; attempt < 100 && file.Get() < 0; ++attempt) {
        std::uint32_t random = 0;
        if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) break;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", random);
        temp = "." + name + suffix;
        file.Reset(::openat(dir.Get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.Get() < 0 && errno != EEXIST) break;
    }
    if (file.Get() < 0) {
        why = std::strerror(errno);
        return false;
    }
    const bool written = WriteAll(file.Get(), data, size);
    // errno is saved here because the close could overwrite it.
    const int writeErrno = errno;
    file.Reset();
    // The rename replaces whatever entry has the name, a link included,
    // without following it.
    if (!written || !DiskStepAllowed(TDiskStep::Rename) ||
        ::renameat(dir.Get(), temp.c_str(), dir.Get(), name.c_str()) != 0) {
        // Reports the errno of whichever step failed; the temp is then unlinked, so a failed write
        // leaves no stray file.
        why = std::strerror(written ? errno : writeErrno);
        ::unlinkat(dir.Get(), temp.c_str(), 0);
        return false;
    }
    return true;
}

}  // namespace vx
