// Preparing many tiny records (checksum, compression, one thread) against
// the floor of deflating all their bytes as one level-9 stream. Rounds are
// interleaved, the medians compared.
// usage: prepare_bench [COUNT]   (default 1 000 000)
#include "archive/VornexaDb.hpp"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vx;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // Takes the element at index size/2: the middle of 3 rounds, and the upper of the two middle
    // values for an even count.
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    std::vector<std::string> data(static_cast<std::size_t>(count));
    std::string all;
    // Each record is kept on its own for PrepareRecord and also appended to all, the single stream
    // the floor compresses.
    for (int i = 0; i < count; ++i) {
        data[static_cast<std::size_t>(i)] = "record " + std::to_string(i) + " of the preparing benchmark";
        all += data[static_cast<std::size_t>(i)];
    }
    TQrex archive;
    std::vector<double> prepare, floor;
    std::size_t sink = 0;
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        z_stream zs{};
        // Level 9, a 15-bit window with the zlib wrapper, and memory level 8.
        deflateInit2(&zs, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        // deflateBound gives room for the worst case, so one deflate call with Z_FINISH compresses
        // everything.
        std::vector<unsigned char> out(deflateBound(&zs, all.size()));
        zs.next_in = reinterpret_cast<Bytef*>(all.data());
        zs.avail_in = static_cast<uInt>(all.size());
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        deflate(&zs, Z_FINISH);
        // Output sizes are summed into sink and printed to stderr, so neither timed loop's result
        // goes unused.
        sink += zs.total_out;
        deflateEnd(&zs);
        floor.push_back(Seconds(start));

        start = Clock::now();
        // One record object is reused for every call. Each PrepareRecord fills it again.
        TPreparedRecord record;
        for (int i = 0; i < count; ++i) {
            const std::string& d = data[static_cast<std::size_t>(i)];
            // Every record gets the same key "k".
            if (!archive.PrepareRecord("k", d.data(), static_cast<std::int32_t>(d.size()), 2, 46000.0, record))
                return 1;
            sink += static_cast<std::size_t>(record.Payload.Size);
        }
        prepare.push_back(Seconds(start));
    }
    // With three rounds, each median is the middle value.
    const double p = Median(prepare), f = Median(floor);
    std::printf("records %d  prepare %.2f s  one-stream deflate %.3f s  ratio %.2f\n", count, p, f, p / f);
    std::fprintf(stderr, "(%zu)\n", sink);
    return 0;
}
