// Writes a WIDTHxHEIGHT PNG with an alpha channel for the picture rows of
// bench/picture.sh: smooth gradients with a little noise and soft-edged
// transparent blots, compressing about as a painted texture does. With
// --raw it writes the same pixels as the bytes a COLOR_A8R8G8B8 texture set
// stores them (no header), the floor of adding them.
// usage: make_picture WIDTH HEIGHT PATH [--raw]
#include "imaging/VornexaPNG.hpp"
#include "io/Streams.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vx;

namespace {

std::uint32_t PixelAt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    const std::uint32_t noise = h & 7;
    const auto r = static_cast<std::uint32_t>(std::int64_t{x} * 255 / width);
    const auto g = static_cast<std::uint32_t>(std::int64_t{y} * 255 / height);
    const std::uint32_t b = ((static_cast<std::uint32_t>(x + y) >> 4) & 0xFF) ^ noise;
    // Blots: a soft disc of transparency every 512 pixels.
    const std::int32_t dx = (x & 511) - 256, dy = (y & 511) - 256;
    const std::int64_t d = std::int64_t{dx} * dx + std::int64_t{dy} * dy;
    const std::uint32_t a = d < 100 * 100 ? 0 : d < 160 * 160 ? static_cast<std::uint32_t>((d - 10000) * 255 / 15600) : 255;
    return a << 24 | ((r ^ noise) & 0xFF) << 16 | g << 8 | (b & 0xFF);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_picture WIDTH HEIGHT PATH [--raw]\n");
        return 2;
    }
    const std::int32_t width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    if (width < 1 || height < 1) return 2;
    const bool raw = argc > 4 && std::strcmp(argv[4], "--raw") == 0;
    const auto paint = [&](TBitmapEx& band, std::int32_t top, std::int32_t rows) {
        for (std::int32_t j = 0; j < rows; ++j)
            for (std::int32_t x = 0; x < width; ++x) band.Scanline(j)[x] = PixelAt(x, top + j, width, height);
        return true;
    };
    if (!raw) return SavePngBands(argv[3], width, height, 64, 1, paint) ? 0 : 1;
    auto file = TFileStream::Open(argv[3], TFileAccess::Create, TFileShare::Exclusive);
    if (!file) return 1;
    TBitmapEx band(width, 1);
    for (std::int32_t y = 0; y < height; ++y) {
        paint(band, y, 1);
        if (file->Write(band.Pixels(), std::int64_t{width} * 4) != std::int64_t{width} * 4) return 1;
    }
    return 0;
}
