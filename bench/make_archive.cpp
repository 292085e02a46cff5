// Writes an archive of COUNT small records (keys like "set12/item12345.txt",
// a few dozen bytes each) for the huge-archive rows of bench/compare.sh.
// With `shuffled` the key table lists the records in an order of its own,
// not the order they lie in the file, as many swaps would leave it.
// usage: make_archive COUNT PATH [shuffled]
#include "archive/ArchiveLayout.hpp"
#include "archive/VornexaDb.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace vx;

namespace {

// Writes the table again over itself (it keeps its size), its entries in a
// fixed random order.
bool Shuffle(TQrex& archive) {
    if (!archive.ReadIndex()) return false;
    std::vector<int> order(static_cast<std::size_t>(archive.RecordCount()));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    TRecordIndex index;
    for (const int i : order) index.Add(*archive.RecordInfo(i));
    auto file = TFileStream::Open(archive.FileName(), TFileAccess::ReadWrite, TFileShare::Exclusive);
    if (!file) return false;
    try {
        layout::WriteTableAt(*file, archive.Header().TableOffset, index);
    } catch (const std::exception&) {
        return false;
    }
    return file->Flush();
}

} // namespace

int main(int argc, char** argv) {
    const bool shuffled = argc == 4 && std::string(argv[3]) == "shuffled";
    if (argc != 3 && !shuffled) {
        std::fprintf(stderr, "usage: make_archive COUNT PATH [shuffled]\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    TQrex archive;
    archive.SetFileName(argv[2]);
    archive.SetOpenMode(opOverwrite);
    if (!archive.Open()) return 1;
    archive.SetOpenMode(opUpdate);
    // In batches, so that the prepared records never all sit in memory.
    constexpr int Batch = 100000;
    for (int first = 0; first < count; first += Batch) {
        std::vector<TPreparedRecord> records(static_cast<std::size_t>(std::min(Batch, count - first)));
        for (std::size_t j = 0; j < records.size(); ++j) {
            const int i = first + static_cast<int>(j);
            const std::string data = "line " + std::to_string(i) + " of a small text\n";
            if (!archive.PrepareRecord("set" + std::to_string(i / 1000) + "/item" + std::to_string(i) + ".txt",
                                       data.data(), static_cast<std::int32_t>(data.size()), 2, 46000.0, records[j]))
                return 1;
        }
        if (!archive.WriteRecords(records)) return 1;
    }
    return shuffled && !Shuffle(archive) ? 1 : 0;
}
