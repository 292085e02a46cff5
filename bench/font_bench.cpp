// Making a font record: the 95 glyphs of DejaVu Sans at 32 pixels laid
// into cells and stored as a texture set (MakeFontRecord), against the
// floor of FreeType opening the same font and rendering the same glyphs
// alone. Rounds interleave the two; the medians and their ratio are
// reported twice: first as a one-shot run pays for it, every round taking
// fresh pages from the kernel for the 0.8 MB payload and its bitmap (the
// floor makes no output and needs none), then with the allocator keeping
// freed memory, which measures the work itself.
//   font_bench [ROUNDS] [FONT_FILE] [SIZE]
#include "tasks/FontMaker.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <vector>

using namespace vx;

namespace {

using Clock = std::chrono::steady_clock;

// What FreeType does for the record on its own: open, size, render each glyph.
bool RenderAlone(const std::string& file, int size, std::size_t& inked) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    bool ok = FT_New_Face(library, file.c_str(), 0, &face) == 0 && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) == 0;
    for (FT_ULong code = 32; ok && code < 127; ++code) {
        ok = FT_Load_Char(face, code, FT_LOAD_RENDER) == 0;
        if (ok) inked += face->glyph->bitmap.rows * face->glyph->bitmap.width;
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    TFontOptions options;
    options.FontFile = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    options.Size = argc > 3 ? std::atoi(argv[3]) : 32;

    std::size_t inked = 0, bytes = 0;
    const auto measure = [&](const char* memory) {
        std::vector<double> floor, made;
        for (int round = 0; round < rounds; ++round) {
            auto start = Clock::now();
            if (!RenderAlone(options.FontFile, options.Size, inked)) {
                std::fprintf(stderr, "FreeType cannot render %s\n", options.FontFile.c_str());
                return false;
            }
            floor.push_back(std::chrono::duration<double>(Clock::now() - start).count());

            TMadeFont font;
            start = Clock::now();
            if (const std::string error = MakeFontRecord(options, font); !error.empty()) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return false;
            }
            made.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            bytes = font.Payload.size();
        }
        const double f = Median(floor), m = Median(made);
        std::printf("font record, %d px, 95 glyphs, %zu bytes, %d rounds, %s: make %.2f ms, FreeType alone %.2f ms, "
                    "ratio %.2f\n",
                    options.Size, bytes, rounds, memory, m * 1e3, f * 1e3, m / f);
        return true;
    };
    if (!measure("fresh memory")) return 1;
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    if (!measure("reused memory")) return 1;
    return 0;
}
