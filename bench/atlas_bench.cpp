// Atlas packing on a fixed set of 500 generated sprites of mixed sizes:
// the packing efficiency (sprite pixels over page pixels) of every
// heuristic, and the time to pack and write the atlas against the floor of
// decoding the same PNG files and encoding each again at the level of the
// atlas pages.
// Rounds interleave the two; the figures are medians.
// usage: atlas_bench [ROUNDS]
#include "imaging/VornexaBmpLoad.hpp"
#include "imaging/VornexaPNG.hpp"
#include "io/Streams.hpp"
#include "tasks/Atlas.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vx;
namespace fs = std::filesystem;

namespace {

constexpr int SpriteCount = 500;

// Icons, tiles, characters and long bars, each with a soft transparent
// margin; the colours vary so that the PNG coder has real work.
void WriteSprites(const fs::path& folder) {
    fs::create_directories(folder);
    std::mt19937 random(2026);
    const auto between = [&](int lo, int hi) { return static_cast<std::int32_t>(lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 1))); };
    for (int i = 0; i < SpriteCount; ++i) {
        std::int32_t w, h;
        switch (i % 10) {
        case 0: case 1: case 2: case 3: w = h = between(16, 48); break;  // icons
        case 4: case 5: w = between(24, 64); h = between(24, 64); break; // tiles
        case 6: case 7: w = between(32, 96); h = between(48, 128); break; // characters
        case 8: w = between(64, 200); h = between(12, 28); break;        // bars
        default: w = between(8, 24); h = between(8, 24); break;          // particles
        }
        TBitmapEx b(w, h);
        const std::uint32_t base = static_cast<std::uint32_t>(random());
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                const std::uint32_t shade = static_cast<std::uint32_t>((x * 7 + y * 13 + static_cast<std::int32_t>(random() % 8)) & 0xFF);
                b.Scanline(y)[x] = edge ? 0u : (0xFF000000u | ((base + shade * 0x010101u) & 0xFFFFFFu));
            }
        char name[32];
        std::snprintf(name, sizeof name, "s%03d.png", i);
        if (!SavePng((folder / name).string(), b, 6)) std::exit(1);
    }
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of this process: on a machine that others share, the work
// itself without the waiting.
double CpuSeconds(std::clock_t start) { return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path work = fs::temp_directory_path() / ("atlas_bench." + std::to_string(::getpid()));
    WriteSprites(work / "sprites");
    std::vector<TAtlasSource> sources;
    if (!CollectAtlasSources({(work / "sprites").string()}, sources).empty()) return 1;
    std::int64_t spritePixels = 0;

    std::printf("%d sprites, maximum 2048x2048\n\nheuristic          rotation  pages  first page   efficiency\n", SpriteCount);
    for (const TPackHeuristic h : AllPackHeuristics)
        for (const bool rotate : {false, true}) {
            TAtlasSettings s;
            s.Heuristic = h;
            s.Rotate = rotate;
            TAtlas atlas;
            if (const std::string e = BuildAtlas(sources, s, atlas); !e.empty()) {
                std::fprintf(stderr, "%s\n", e.c_str());
                return 1;
            }
            std::printf("%-18s %-9s %5zu  %4dx%-6d %9.1f %%\n", PackHeuristicName(h), rotate ? "yes" : "no", atlas.Pages.size(),
                        atlas.Pages[0].Width(), atlas.Pages[0].Height(), 100.0 * atlas.Efficiency());
        }

    std::vector<double> floor, built, packed, floorCpu, packedCpu;
    for (int r = 0; r < rounds; ++r) {
        // The floor: every sprite decoded and encoded again, nothing else.
        auto start = std::chrono::steady_clock::now();
        std::clock_t cpu = std::clock();
        spritePixels = 0;
        for (const TAtlasSource& source : sources) {
            TBitmapEx b;
            TMemoryStream out;
            if (!LoadImageFile(source.Path, b, ifAuto) || !WritePng(out, b, AtlasPngLevel)) return 1;
            spritePixels += std::int64_t{b.Width()} * b.Height();
        }
        floor.push_back(Seconds(start));
        floorCpu.push_back(CpuSeconds(cpu));
        // The atlas: decode, pack, draw, encode the page and write the map.
        start = std::chrono::steady_clock::now();
        cpu = std::clock();
        std::vector<TAtlasSource> again;
        TAtlas atlas;
        if (!CollectAtlasSources({(work / "sprites").string()}, again).empty() || !BuildAtlas(again, {}, atlas).empty())
            return 1;
        built.push_back(Seconds(start));
        if (!WriteAtlasFiles(atlas, (work / "atlas.png").string(), (work / "atlas.json").string()).empty()) return 1;
        packed.push_back(Seconds(start));
        packedCpu.push_back(CpuSeconds(cpu));
    }
    const double f = Median(floor), p = Median(packed);
    std::printf("\n%.2f Mpixel of sprites, %d rounds, medians:\n", static_cast<double>(spritePixels) / 1e6, rounds);
    std::printf("floor: decode + encode every sprite (PNG, level %d)  %7.1f ms\n", AtlasPngLevel, f * 1000);
    std::printf("atlas: decode, pack, draw, write page + map          %7.1f ms  %.2fx floor\n", p * 1000, p / f);
    std::printf("       of which decode, pack and draw               %7.1f ms\n", Median(built) * 1000);
    const double fc = Median(floorCpu), pc = Median(packedCpu);
    std::printf("processor time: floor %.1f ms, atlas %.1f ms: %.2fx floor\n", fc * 1000, pc * 1000, pc / fc);
    fs::remove_all(work);
    return 0;
}
