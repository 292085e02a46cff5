// Throughput of the record coding: Blowfish CBC and MD5 on 64 MiB, and
// memcpy of the same bytes as the floor.
#include "coding/Blowfish.hpp"
#include "coding/VornexaMD5.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace vx;

namespace {

// 64 << 20 = 67,108,864 bytes. This still fits the uint32 length passed to MD5Digest.
constexpr std::int64_t Size = 64 << 20;

std::vector<std::uint8_t>& Buffer() {
    static std::vector<std::uint8_t> buffer = [] {
        std::vector<std::uint8_t> b(static_cast<std::size_t>(Size));
        // The bytes follow a fixed function of their index, so every run hashes and encrypts the
        // same data.
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
        return b;
    }();
    return buffer;
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(Size));
    for (auto _ : state) {
        std::memcpy(out.data(), Buffer().data(), Buffer().size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * Size);
}

void BM_BlowfishEncrypt(benchmark::State& state) {
    // The key text has 25 characters, the count passed below without its terminating zero.
    const std::uint8_t key[] = "a password of some length";
    for (auto _ : state) {
        // Encrypts the shared buffer in place, so each pass works on the previous pass's output.
        // MD5, run after this, digests whatever bytes encryption left.
        BlowfishEncrypt(Buffer().data(), Size, key, 25, 1, 2);
        benchmark::DoNotOptimize(Buffer().data());
    }
    state.SetBytesProcessed(state.iterations() * Size);
}

void BM_MD5Digest(benchmark::State& state) {
    std::uint8_t digest[16];
    for (auto _ : state) {
        MD5Digest(Buffer().data(), static_cast<std::uint32_t>(Size), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * Size);
}

} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlowfishEncrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MD5Digest)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
