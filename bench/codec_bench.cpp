// PNG load and save, JPEG load: our loaders beside minimal programs that
// call libpng and libjpeg-turbo directly on the same bytes (the floors).
#include "io/Streams.hpp"
#include "imaging/VornexaJPG.hpp"
#include "imaging/VornexaPNG.hpp"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <vector>

using namespace vx;

namespace {

// 1024 x 1024 gives 1 Mpixel, so each picture is 4 MiB of 32-bit pixels. PNG and JPEG use the same
// picture.
constexpr std::int32_t Side = 1024;

// A picture with smooth areas and edges, as sprites have.
const TBitmapEx& Picture() {
    // The function-local static is built on the first call only; every later call, including those
    // inside timed loops, returns the same bitmap.
    static const TBitmapEx picture = [] {
        TBitmapEx b(Side, Side);
        for (std::int32_t y = 0; y < Side; ++y)
            for (std::int32_t x = 0; x < Side; ++x) {
                // sin*cos lies in [-1, 1], so v runs from 1 to 255. At x = 0 the sine is 0, so v =
                // 128.
                const auto v = static_cast<std::uint32_t>(128 + 127 * std::sin(x * 0.05) * std::cos(y * 0.03));
                // Alpha is 0x40 in 64-pixel blocks where (x/64 + y/64) % 3 == 0 and 0xFF
                // elsewhere. Red is v, green the low byte of x^y, and blue the low byte of y. At
                // (0,0) the pixel is 0x40800000.
                b.Scanline(y)[x] = (((x / 64 + y / 64) % 3 == 0 ? 0x40u : 0xFFu) << 24) | (v << 16) | ((x ^ y) & 0xFF) << 8 | (y & 0xFF);
            }
        return b;
    }();
    return picture;
}

// Encoded once at level 6 by our own writer. Both PNG load benchmarks then decode identical bytes.
const std::vector<std::uint8_t>& PngBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        TMemoryStream s;
        WritePng(s, Picture(), 6);
        return s.TakeBytes();
    }();
    return bytes;
}

// Encoded once at quality 90 by libjpeg-turbo itself, so both JPEG loaders read the same stream.
const std::vector<std::uint8_t>& JpegBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&c, &out, &size);
        c.image_width = Side;
        c.image_height = Side;
        c.input_components = 4;
        // With 4 components in JCS_EXT_BGRA order, libjpeg reads each 32-bit pixel as blue, green,
        // red, alpha. On a little-endian machine that is how an alpha<<24|...|blue word lies in
        // memory. JPEG keeps no alpha.
        c.in_color_space = JCS_EXT_BGRA;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < c.image_height) {
            // libjpeg's row type is non-const, so the const is cast away; compression only reads
            // the row.
            JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(Picture().Scanline(static_cast<std::int32_t>(c.next_scanline))));
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        // jpeg_mem_dest allocated the buffer with malloc, so the bytes are copied out before the
        // buffer is released with free.
        std::vector<std::uint8_t> encoded(out, out + size);
        jpeg_destroy_compress(&c);
        free(out);
        return encoded;
    }();
    return bytes;
}

// The floor: libpng's simplified API decodes into a buffer allocated once, outside the loop, so no
// allocation is timed.
void BM_PngLoadDirect(benchmark::State& state) {
    std::vector<std::uint8_t> pixels(std::size_t{Side} * Side * 4);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, PngBytes().data(), PngBytes().size());
        image.format = PNG_FORMAT_BGRA;
        // A row stride of 0 lets libpng use the minimal stride, Side * 4 bytes here.
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// Each iteration decodes into a fresh bitmap, so its allocation is part of the measured time.
void BM_PngLoad(benchmark::State& state) {
    for (auto _ : state) {
        TBitmapEx b;
        ReadPngBytes(PngBytes().data(), PngBytes().size(), b);
        benchmark::DoNotOptimize(b.Pixels());
    }
}

void BM_PngSaveDirect(benchmark::State& state) {
    for (auto _ : state) {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        std::vector<std::uint8_t> out;
        // The captureless lambda converts to the plain function pointer libpng expects. It appends
        // each chunk to the vector passed as the io pointer.
        png_set_write_fn(png, &out, [](png_structp p, png_bytep d, png_size_t n) {
            auto* o = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), d, d + n);
        }, nullptr);
        png_set_IHDR(png, info, Side, Side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // Level 9 here matches BM_PngSave, so both saves do the same compression work.
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        // Swaps red and blue so the BGRA bytes in memory are written as RGBA. The swap is set
        // after png_write_info and takes effect on the rows that follow.
        png_set_bgr(png);
        for (std::int32_t y = 0; y < Side; ++y) png_write_row(png, reinterpret_cast<png_const_bytep>(Picture().Scanline(y)));
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_PngSave(benchmark::State& state) {
    for (auto _ : state) {
        TMemoryStream s;
        WritePng(s, Picture(), 9);
        benchmark::DoNotOptimize(s.Memory());
    }
}

void BM_JpegLoadDirect(benchmark::State& state) {
    std::vector<std::uint8_t> pixels(std::size_t{Side} * Side * 4);
    for (auto _ : state) {
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, JpegBytes().data(), JpegBytes().size());
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&d);
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = pixels.data() + std::size_t{d.output_scanline} * Side * 4;
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_JpegLoad(benchmark::State& state) {
    for (auto _ : state) {
        TBitmapEx b;
        ReadJpegBytes(JpegBytes().data(), JpegBytes().size(), b);
        benchmark::DoNotOptimize(b.Pixels());
    }
}

} // namespace

// Each benchmark runs in the order registered, with times reported in milliseconds.
BENCHMARK(BM_PngLoadDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSaveDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoadDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoad)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
