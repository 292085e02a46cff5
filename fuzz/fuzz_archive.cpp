// An archive file from outside: the index and every record must read back
// or be refused, never crash or read out of bounds.
#include "ScratchFolder.hpp"
#include "archive/RecordReader.hpp"
#include "archive/VornexaDb.hpp"

#include <cstring>
#include <string>
#include <vector>

using namespace vx;

namespace {

// Single reads open the archive and read its index again each time; a few
// of them cover that road, the batch read covers every record.
constexpr int SingleReads = 4;

// The record read a piece at a time, in pieces of uneven sizes, must give
// what the whole read gave: the same bytes when that read succeeded, and a
// failure (by the end at the latest) when it failed.
void ReadInPieces(TQrex& archive, const std::string& key, bool wholeRead, const TBlock& whole) {
    TRecordReader reader;
    if (!archive.OpenRecord(key, reader)) {
        if (wholeRead) __builtin_trap();
        return;
    }
    static std::uint8_t piece[70000];
    constexpr std::int64_t Sizes[] = {1, 3, 4096, 70000, 517};
    std::int64_t produced = 0;
    bool sound = true;
    for (std::size_t k = 0; sound && produced < reader.Info().OrigSize; ++k) {
        const std::int64_t want = Sizes[k % std::size(Sizes)];
        const std::int64_t got = reader.Read(piece, want);
        if (got < 0 || got > want) __builtin_trap();
        if (wholeRead && (produced + got > whole.Size || std::memcmp(piece, whole.begin() + produced, static_cast<std::size_t>(got)) != 0))
            __builtin_trap();
        produced += got;
        sound = got == want || produced == reader.Info().OrigSize;
    }
    sound = sound && reader.Finish();
    if (sound != wholeRead || (sound && produced != whole.Size)) __builtin_trap();
}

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
            const bool wholeRead = archive.ReadRecord(keys[i], block);
            ReadInPieces(archive, keys[i], wholeRead, block);
        }
    }
    return 0;
}
