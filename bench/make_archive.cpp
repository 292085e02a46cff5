// Writes an archive of COUNT small records (keys like "set12/item12345.txt",
// a few dozen bytes each) for the huge-archive rows of bench/compare.sh.
// usage: make_archive COUNT PATH
#include "archive/VornexaDb.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vx;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_archive COUNT PATH\n");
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
    return 0;
}
