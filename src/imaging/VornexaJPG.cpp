#include "imaging/VornexaJPG.hpp"

#include "imaging/ImageError.hpp"
#include "io/Streams.hpp"

#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace vx {

namespace {

struct TErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
};

// libjpeg's reason for a failure, kept before the jump out of it.
void OnError(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    ImageFail(std::string("JPEG: ") + message);
    std::longjmp(reinterpret_cast<TErrorManager*>(info->err)->Jump, 1);
}
void OnMessage(j_common_ptr, int) {} // warnings are not shown

std::uint32_t InkProduct(std::uint32_t a, std::uint32_t b) { return (a * b + 127) / 255; }

// Converts a row of C, M, Y, K bytes into opaque pixels where it lies. Files with an
// Adobe marker store the inks inverted (0 is full ink), as the tools that write them do.
void InksToPixels(std::uint32_t* row, std::int32_t width, bool inverted) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(row);
    for (std::int32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = bytes + 4 * x;
        std::uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
        }
        row[x] = 0xFF000000u | (InkProduct(c, k) << 16) | (InkProduct(m, k) << 8) | InkProduct(y, k);
    }
}

// Decodes into `pixels`; the caller owns every buffer, so that the jump
// out of libjpeg skips no destructor.
bool Decode(const std::uint8_t* data, std::size_t size, TBitmapEx& image) {
    jpeg_decompress_struct cinfo;
    TErrorManager err;
    cinfo.err = jpeg_std_error(&err.Base);
    err.Base.error_exit = OnError;
    err.Base.emit_message = OnMessage;
    if (setjmp(err.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // Four-component files (CMYK, or YCCK that libjpeg turns into CMYK) come out as ink
    // values that we turn into RGB ourselves; everything else libjpeg-turbo writes in our
    // pixel order directly.
    const bool inks = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = inks ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(&cinfo);
    if (!TBitmapEx::SizeAllowed(cinfo.output_width, cinfo.output_height) ||
        // A JPEG cannot code more than a few thousand pixels per byte.
        std::uint64_t{cinfo.output_width} * cinfo.output_height > std::uint64_t{size} * 4096 + 65536) {
        jpeg_destroy_decompress(&cinfo);
        return ImageFail("JPEG of " + std::to_string(cinfo.output_width) + "x" + std::to_string(cinfo.output_height) +
                         " pixels is too large for its data");
    }
    jpeg_start_decompress(&cinfo);
    image.Allocate(static_cast<std::int32_t>(cinfo.output_width), static_cast<std::int32_t>(cinfo.output_height));
    // Ink values are four bytes a pixel as well, so each row is decoded in place and
    // converted where it lies.
    while (cinfo.output_scanline < cinfo.output_height) {
        const auto row = static_cast<std::int32_t>(cinfo.output_scanline);
        JSAMPROW target = reinterpret_cast<JSAMPROW>(image.Scanline(row));
        jpeg_read_scanlines(&cinfo, &target, 1);
        if (inks) InksToPixels(image.Scanline(row), image.Width(), cinfo.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

bool ReadJpegBytes(const std::uint8_t* data, std::size_t size, TBitmapEx& bitmap) {
    ClearImageError();
    if (size == 0) return ImageFail("JPEG: no data");
    TBitmapEx image;
    if (!Decode(data, size, image)) return false;
    bitmap = std::move(image); // BGRA output: the fourth byte is already 255
    return true;
}

bool LoadJpeg(const std::string& path, TBitmapEx& bitmap) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return ImageFail("cannot read the file");
    return ReadJpegBytes(bytes.data(), bytes.size(), bitmap);
}

}  // namespace vx
