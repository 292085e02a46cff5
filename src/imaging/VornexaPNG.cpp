/*
 * Reads PNG from memory, a stream or a file into 32-bit pixels, and writes 8-bit RGBA PNG band by
 * band. Reading first gathers all bytes in memory. Decode then drives libpng through ReadCallback
 * over a TReadSource cursor and asks for BGRA samples, or for palette indices that ReadPngBytes
 * maps to pixels afterwards. Writing always passes through Encode with a TBandPainter that refills
 * one reused band bitmap; WritePng is the case of one-row bands copied from a whole bitmap.
 * Decode's libpng errors reach ErrorCallback, which records the message and jumps back to its
 * setjmp.
 */
#include "imaging/VornexaPNG.hpp"

#include "imaging/ImageError.hpp"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace vx {

namespace {

struct TReadSource {
    const std::uint8_t* Data;
    // At counts the bytes already handed to libpng and never exceeds Size.
    std::size_t Size, At;
};

void ReadCallback(png_structp png, png_bytep out, png_size_t count) {
    auto* src = static_cast<TReadSource*>(png_get_io_ptr(png));
    // Since At never exceeds Size, the subtraction cannot wrap; a request past the end raises
    // png_error, which does not return.
    if (count > src->Size - src->At) png_error(png, "truncated");
    std::memcpy(out, src->Data + src->At, count);
    src->At += count;
}

void WriteCallback(png_structp png, png_bytep data, png_size_t count) {
    auto* stream = static_cast<TStream*>(png_get_io_ptr(png));
    // A short write raises png_error, which jumps to Encode's setjmp and makes it return false.
    if (stream->Write(data, static_cast<std::int64_t>(count)) != static_cast<std::int64_t>(count)) png_error(png, "write");
}

// libpng needs a flush function; writes go straight to the stream, so there is nothing to flush.
void FlushCallback(png_structp) {}

// libpng's reason for a failure, kept before it unwinds to the setjmp below.
[[noreturn]] void ErrorCallback(png_structp png, png_const_charp message) {
    ImageFail(std::string("PNG: ") + message);
    png_longjmp(png, 1);
}

// libpng reports errors by longjmp; nothing with a destructor lives in the
// frames it jumps over, so the buffers are owned by the caller.
bool Decode(TReadSource& src, TBitmapEx& image, std::vector<std::uint8_t>& raw, std::vector<std::uint32_t>& palette) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, nullptr);
    if (!png) return ImageFail("PNG: not enough memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return ImageFail("PNG: not enough memory");
    }
    // Held through a raw pointer, so the frame has no destructor for the jump to skip; the error
    // path and the normal end both delete it.
    std::vector<png_bytep>* rows = new std::vector<png_bytep>();
    // Reached again after any libpng error; ImageFail has already recorded the reason, and the
    // half-filled image is discarded by the caller.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete rows;
        return false;
    }
    png_set_read_fn(png, &src, ReadCallback);
    // png_read_info rejects a width or height above MaxBitmapSide.
    png_set_user_limits(png, MaxBitmapSide, MaxBitmapSide);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const bool hasAlpha = colorType == PNG_COLOR_TYPE_RGB_ALPHA || colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    // png_error does not return; it jumps to the setjmp above.
    if (!TBitmapEx::SizeAllowed(width, height)) png_error(png, "too large");
    // Every form to 8-bit samples. Palettes are looked up here rather than
    // by libpng, whose expansion would turn a tRNS chunk into alpha.
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &entries, &count) != PNG_INFO_PLTE) png_error(png, "no palette");
        // All 256 entries start opaque black, so any index past the file's palette still finds an
        // entry; a non-empty palette also marks the index path below.
        palette.assign(256, 0xFF000000u);
        for (int i = 0; i < count && i < 256; ++i)
            palette[static_cast<std::size_t>(i)] = 0xFF000000u | (std::uint32_t{entries[i].red} << 16) |
                                                    (std::uint32_t{entries[i].green} << 8) | entries[i].blue;
    } else {
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            png_set_expand_gray_1_2_4_to_8(png);
            png_set_gray_to_rgb(png);
        }
        // For colour types without alpha, a 255 alpha byte is added after each pixel; png_set_bgr
        // then orders the bytes B, G, R, A, which is how 0xAARRGGBB pixels lie in memory on a
        // little-endian host.
        if (!hasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png);
    }
    // libpng merges the interlace passes, so png_read_image returns whole rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // Four bytes per pixel for samples, one for palette indices: width 100 must give 400 or 100;
    // any other layout is refused before a row is written.
    if (rowBytes != std::size_t{width} * (palette.empty() ? 4 : 1)) png_error(png, "unexpected row layout");
    // Samples go straight into the image; palette indices into `raw` first.
    image.Allocate(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    if (!palette.empty()) raw.resize(rowBytes * height);
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        (*rows)[y] = palette.empty() ? reinterpret_cast<png_bytep>(image.Scanline(static_cast<std::int32_t>(y)))
                                     : raw.data() + std::size_t{y} * rowBytes;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    delete rows;
    return true;
}

bool Encode(TStream& stream, std::int32_t width, std::int32_t height, std::int32_t bandHeight, int level,
            const TBandPainter& paint) {
    // One band of min(bandHeight, height) rows, reused for every band.
    TBitmapEx band;
    if (!band.SetSize(width, std::min(bandHeight, height))) return false;
    // No error function is given, so libpng's own handler reports and jumps to the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &stream, WriteCallback, FlushCallback);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    png_write_info(png, info);
    // The band's pixels lie in memory as B, G, R, A, and this swap writes them to the file as R,
    // G, B, A.
    png_set_bgr(png);
    // Example with height 10 and band height 4: bands start at 0, 4 and 8 and hold 4, 4 and 2
    // rows.
    for (std::int32_t top = 0; top < height; top += band.Height()) {
        const std::int32_t rows = std::min(band.Height(), height - top);
        // The stream keeps whatever was already written.
        if (!paint(band, top, rows)) {
            png_destroy_write_struct(&png, &info);
            return false;
        }
        for (std::int32_t y = 0; y < rows; ++y) png_write_row(png, reinterpret_cast<png_const_bytep>(band.Scanline(y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool ReadPngBytes(const std::uint8_t* data, std::size_t size, TBitmapEx& bitmap) {
    ClearImageError();
    TReadSource src{data, size, 0};
    TBitmapEx image;
    std::vector<std::uint8_t> raw;
    std::vector<std::uint32_t> palette;
    if (!Decode(src, image, raw, palette)) return false;
    // raw is filled only for palette images, one index per pixel, row after row.
    for (std::size_t i = 0; i < raw.size(); ++i) image.Pixels()[i] = palette[raw[i]];
    // The caller's bitmap is replaced only on success and stays as it was on failure.
    bitmap = std::move(image);
    return true;
}

bool ReadPng(TStream& stream, TBitmapEx& bitmap) {
    // Reads from the current position to the end of the stream.
    const std::int64_t left = stream.Size() - stream.Position();
    if (left <= 0) return ImageFail("PNG: no data");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(left));
    if (stream.Read(bytes.data(), left) != left) return ImageFail("PNG: " + stream.ErrorText());
    return ReadPngBytes(bytes.data(), bytes.size(), bitmap);
}

bool LoadPng(const std::string& path, TBitmapEx& bitmap) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return ImageFail("cannot read the file");
    return ReadPngBytes(bytes.data(), bytes.size(), bitmap);
}

bool WritePng(TStream& stream, const TBitmapEx& bitmap, int level) {
    // An empty bitmap gives false without recording a reason.
    if (bitmap.Empty()) return false;
    // One band of the bitmap's height whose rows are the bitmap's own.
    return WritePngBands(stream, bitmap.Width(), bitmap.Height(), 1, level,
                         [&](TBitmapEx& band, std::int32_t top, std::int32_t) {
                             // With a band height of 1, top is the single row to copy.
                             std::copy_n(bitmap.Scanline(top), bitmap.Width(), band.Scanline(0));
                             return true;
                         });
}

bool WritePngBands(TStream& stream, std::int32_t width, std::int32_t height, std::int32_t bandHeight, int level,
                   const TBandPainter& paint) {
    if (width <= 0 || height <= 0 || bandHeight <= 0) return false;
    return Encode(stream, width, height, bandHeight, level, paint);
}

bool SavePngBands(const std::string& path, std::int32_t width, std::int32_t height, std::int32_t bandHeight,
                  int level, const TBandPainter& paint) {
    // A null stream from Open makes the call return false.
    auto file = TFileStream::Open(path, TFileAccess::Create, TFileShare::Exclusive);
    return file && WritePngBands(*file, width, height, bandHeight, level, paint);
}

bool SavePng(const std::string& path, const TBitmapEx& bitmap, int level) {
    auto file = TFileStream::Open(path, TFileAccess::Create, TFileShare::Exclusive);
    return file && WritePng(*file, bitmap, level);
}

}  // namespace vx
