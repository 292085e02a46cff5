// Floors for the archive benchmarks, on the files named on the command line:
//   deflate  each file read, then raw zlib level 9 of it, one thread (what
//            adding must do at least)
//   inflate  inflate + MD5 of each file's level-9 stream (what extraction must do at least)
// Prints the seconds of the measured part: reading and deflating for
// deflate; inflating and checksumming, the streams made first, for inflate.
#include "coding/VornexaMD5.hpp"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <string>
#include <vector>

using namespace vx;

namespace {

// One read of the whole file into a buffer of its size, as fast as reading goes.
std::vector<unsigned char> Load(const char* path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto size = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
    std::vector<unsigned char> bytes(size);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

std::vector<unsigned char> Deflate9(const std::vector<unsigned char>& data) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> out(deflateBound(&zs, data.size()));
    zs.next_in = const_cast<unsigned char*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zlib_floor deflate|inflate FILE...\n");
        return 2;
    }
    const bool inflateMode = std::strcmp(argv[1], "inflate") == 0;
    std::size_t checksum = 0;
    if (!inflateMode) {
        // Each file is read as a packer must read it, then deflated.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 2; i < argc; ++i) checksum += Deflate9(Load(argv[i])).size();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%.4f\n", seconds);
        std::fprintf(stderr, "(%zu)\n", checksum);
        return 0;
    }
    std::vector<std::vector<unsigned char>> files;
    for (int i = 2; i < argc; ++i) files.push_back(Load(argv[i]));
    std::vector<std::vector<unsigned char>> streams;
    for (const auto& f : files) streams.push_back(Deflate9(f));

    const auto start = std::chrono::steady_clock::now();
    {
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::vector<unsigned char> out(files[i].size());
            uLongf size = out.size();
            uncompress(out.data(), &size, streams[i].data(), streams[i].size());
            std::uint8_t digest[16];
            MD5Digest(out.data(), static_cast<std::uint32_t>(size), digest);
            checksum += digest[0];
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.4f\n", seconds);
    std::fprintf(stderr, "(%zu)\n", checksum);
    return 0;
}
