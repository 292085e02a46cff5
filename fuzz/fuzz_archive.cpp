// An archive file from outside: the index and every record must read back
// or be refused, never crash or read out of bounds.
#include "ScratchFolder.hpp"
#include "archive/VornexaDb.hpp"

#include <string>
#include <vector>

using namespace vx;

namespace {

// Single reads open the archive and read its index again each time; a few
// of them cover that road, the batch read covers every record.
constexpr int SingleReads = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vxfuzz::TScratchFolder folder;
    static const std::string path = folder.File("input.qrex");
    if (!vxfuzz::WriteWholeFile(path, data, size)) __builtin_trap();

    TQrex archive;
    archive.SetFileName(path);
    archive.SetOpenMode(opReadOnly);
    if (!archive.Open()) return 0;
    std::vector<std::string> keys;
    for (int i = 0; i < archive.RecordCount(); ++i) keys.push_back(archive.RecordKey(i));
    for (const bool withKey : {false, true}) {
        if (withKey) archive.SetKey("fuzz", 4);
        std::size_t visited = 0;
        const bool read = archive.ReadRecords({}, [&](const TRecordInfo& info, const TBlock* block) {
            ++visited;
            // A record handed out holds what its index entry promises.
            if (block && block->Size != info.OrigSize) __builtin_trap();
            return true;
        });
        // The file did not change since it was opened: the same index, every entry visited.
        if (read && visited != keys.size()) __builtin_trap();
        for (std::size_t i = 0; i < keys.size() && i < SingleReads; ++i) {
            TBlock block;
            archive.ReadRecord(keys[i], block);
        }
    }
    return 0;
}
