// A private folder for targets that must go through real files (the
// container opens archives by name). It lies in memory when the machine
// has /dev/shm, so that no input costs a disk write, and is removed with
// everything in it when the fuzzer exits normally. A fuzzer that ends on a
// report exits without destructors: scripts/fuzz therefore names a folder
// of its own in VX_FUZZ_SCRATCH, which it removes whatever happened.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vxfuzz {

class TScratchFolder {
public:
    TScratchFolder() {
        const char* const bases[] = {std::getenv("VX_FUZZ_SCRATCH"), "/dev/shm", std::getenv("TMPDIR"), "/tmp"};
        for (const char* base : bases) {
            if (!base || ::access(base, W_OK) != 0) continue;
            std::string pattern = std::string(base) + "/vx-fuzz.XXXXXX";
            if (::mkdtemp(pattern.data())) {
                FPath = pattern;
                return;
            }
        }
        std::fprintf(stderr, "no writable folder for the fuzzer's files\n");
        std::abort();
    }
    ~TScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

// Replaces the file's whole content; false when it cannot be written.
inline bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = (size == 0 || std::fwrite(data, 1, size, file) == size);
    return std::fclose(file) == 0 && written;
}

} // namespace vxfuzz
