// Listing a large archive: builds one of N records (default 100 000) with
// one batch, then times Open (header, key table, every record header) and
// reports the time beside reading the whole file once, the floor.
#include "archive/VornexaDb.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace vx;

int main(int argc, char** argv) {
    // The record count and archive path come from the command line. The defaults are 100,000
    // records and a file under /tmp.
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string path = argc > 2 ? argv[2] : "/tmp/index-bench.qrex";
    TQrex archive;
    archive.SetFileName(path);
    archive.SetOpenMode(opOverwrite);
    if (!archive.Open()) return 1;
    archive.SetOpenMode(opUpdate);
    // All records are prepared first and then written by one WriteRecords call, so the archive
    // holds them as a single batch.
    std::vector<TPreparedRecord> records(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string data = "record " + std::to_string(i) + " of the listing benchmark";
        // Keys put 100 records in each level folder, so record 250 becomes
        // "textures/level2/item250.dat".
        archive.PrepareRecord("textures/level" + std::to_string(i / 100) + "/item" + std::to_string(i) + ".dat",
                              data.data(), static_cast<std::int32_t>(data.size()), 2, 46000.0, records[static_cast<std::size_t>(i)]);
    }
    if (!archive.WriteRecords(records)) return 1;

    using Clock = std::chrono::steady_clock;
    // Both figures keep the fastest of five rounds, not a median.
    double best = 1e9, floor = 1e9;
    for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        std::ifstream in(path, std::ios::binary);
        // The floor reads every byte of the file into memory in one pass.
        std::vector<char> all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        floor = std::min(floor, std::chrono::duration<double>(Clock::now() - start).count());

        TQrex reader;
        reader.SetFileName(path);
        reader.SetOpenMode(opReadOnly);
        start = Clock::now();
        // Timing stops after Open. A failed open or a record count other than count ends the run
        // with 1.
        if (!reader.Open() || reader.RecordCount() != count) return 1;
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::printf("records %d  open+index %.1f ms  read whole file %.1f ms  ratio %.2f\n", count, best * 1e3,
                floor * 1e3, best / floor);
    std::remove(path.c_str());
    return 0;
}
