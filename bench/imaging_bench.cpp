// Imaging throughput on 16 Mpixel, each beside memcpy of the same bytes
// (the floor): every forward converter, ConvertLineTo32, TileImage with
// and without a mask, and the two blending lines.
#include "imaging/ImageFx.hpp"
#include "imaging/VornexaConv.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace vx;

namespace {

// 4096 * 4096 = 16,777,216 pixels, or 64 MiB at 4 bytes each.
constexpr std::int32_t Side = 4096; // 16 Mpixel
constexpr std::int64_t Pixels = std::int64_t{Side} * Side;

const std::vector<std::uint32_t>& Source() {
    // A linear congruential sequence from a fixed seed fills the buffer, so every run converts
    // identical pixels.
    static const std::vector<std::uint32_t> pixels = [] {
        std::vector<std::uint32_t> p(static_cast<std::size_t>(Pixels));
        std::uint32_t x = 12345;
        for (auto& v : p) v = (x = x * 1664525u + 1013904223u);
        return p;
    }();
    return pixels;
}

// Both counts are scaled by the iteration count. It is only known once the timed loop has ended,
// so this is called afterwards.
void SetPixels(benchmark::State& state, std::int64_t bytesPerIteration) {
    state.SetItemsProcessed(state.iterations() * Pixels);
    state.SetBytesProcessed(state.iterations() * bytesPerIteration);
}

// The floors: memcpy of the same bytes, whole, and row by row into one row
// (the access pattern of the line converters).
void BM_MemcpyPixels(benchmark::State& state) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(Pixels));
    for (auto _ : state) {
        std::memcpy(out.data(), Source().data(), static_cast<std::size_t>(Pixels) * 4);
        benchmark::DoNotOptimize(out.data());
    }
    SetPixels(state, Pixels * 4);
}

void BM_MemcpyRows(benchmark::State& state) {
    // The destination is a single row. Every source row is copied over the same row, so the
    // destination stays in cache.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(Side));
    for (auto _ : state) {
        for (std::int32_t y = 0; y < Side; ++y)
            std::memcpy(out.data(), Source().data() + std::int64_t{y} * Side, static_cast<std::size_t>(Side) * 4);
        benchmark::DoNotOptimize(out.data());
    }
    SetPixels(state, Pixels * 4);
}

void BM_Convert(benchmark::State& state) {
    // The argument is a format id from 0 to 10, one benchmark for each (see the DenseRange
    // registration).
    const auto format = static_cast<TColorFormatId>(state.range(0));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(Side) * 4);
    const TLineConverter convert = LineConverterFor(format);
    for (auto _ : state) {
        // Row y starts y * Side pixels into the source. The product is taken in 64 bits.
        for (std::int32_t y = 0; y < Side; ++y) convert(Source().data() + std::int64_t{y} * Side, out.data(), Side);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(FormatName(format));
    // Bytes are counted as 4 per source pixel whatever the output format, so rates compare
    // directly with the memcpy floors.
    SetPixels(state, Pixels * 4);
}

void BM_ConvertTo32(benchmark::State& state) {
    const auto format = static_cast<TColorFormatId>(state.range(0));
    // For a format of 2 bytes a pixel, a row would be 8192 bytes.
    const auto rowBytes = static_cast<std::size_t>(Side * FormatBytes[format]);
    std::vector<std::uint8_t> stored(rowBytes * Side);
    // The whole source is converted once, untimed. The timed loop then only reads bytes already in
    // the stored format.
    for (std::int32_t y = 0; y < Side; ++y)
        LineConverterFor(format)(Source().data() + std::int64_t{y} * Side, stored.data() + rowBytes * static_cast<std::size_t>(y), Side);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(Side));
    for (auto _ : state) {
        for (std::int32_t y = 0; y < Side; ++y)
            ConvertLineTo32(stored.data() + rowBytes * static_cast<std::size_t>(y), out.data(), Side, format);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(FormatName(format));
    SetPixels(state, Pixels * 4);
}

void BM_TileImage(benchmark::State& state) {
    TBitmapEx source(Side, Side);
    std::memcpy(source.Pixels(), Source().data(), static_cast<std::size_t>(Pixels) * 4);
    // dest is declared outside the loop, so after the first iteration TileImage can work on the
    // existing bitmap.
    TBitmapEx dest;
    const bool masked = state.range(0) != 0;
    for (auto _ : state) {
        TileImage(dest, source, {256, 256}, {64, 64}, {64, 64}, masked, 0xFF000000u, 10);
        benchmark::DoNotOptimize(dest.Pixels());
    }
    state.SetLabel(masked ? "masked" : "plain");
    SetPixels(state, Pixels * 4);
}

void BM_BlendLine(benchmark::State& state) {
    // One destination row, pre-filled opaque grey. Every source row is blended onto it, so it
    // accumulates all 4096 blends.
    std::vector<std::uint32_t> dest(static_cast<std::size_t>(Side), 0xFF202020u);
    const bool modulated = state.range(0) != 0;
    for (auto _ : state) {
        for (std::int32_t y = 0; y < Side; ++y) {
            const std::uint32_t* row = Source().data() + std::int64_t{y} * Side;
            if (modulated)
                BlendLineModulated(row, dest.data(), Side, 0xC080FF40u);
            else
                BlendLine(row, dest.data(), Side, 200);
        }
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetLabel(modulated ? "BlendLineModulated" : "BlendLine");
    SetPixels(state, Pixels * 4);
}

} // namespace

BENCHMARK(BM_MemcpyPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertTo32)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);
// Argument 0 runs the plain tiling, 1 the masked one.
BENCHMARK(BM_TileImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
