// An archive file from outside: the index and every record must read back
// or be refused, never crash or read out of bounds.
#include "archive/VornexaDb.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz-archive.XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) ::close(fd);
        return std::string(pattern);
    }();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    TQrex archive;
    archive.SetFileName(path);
    archive.SetOpenMode(opReadOnly);
    archive.Open();
    std::vector<std::string> keys;
    for (int i = 0; i < archive.RecordCount(); ++i) keys.push_back(archive.RecordKey(i));
    for (const bool withKey : {false, true}) {
        if (withKey) archive.SetKey("fuzz", 4);
        for (const auto& key : keys) {
            TBlock block;
            archive.ReadRecord(key, block);
        }
    }
    return 0;
}
