/*
 * Reads true-colour TGA images of 24 or 32 bits, plain or run-length coded, into 32-bit pixels.
 * ReadTarga parses the 18-byte header and refuses other types. It checks that the rest of the
 * stream could back the pixel buffer, then reads the raw bytes directly or through ReadTargaRle.
 * Each B, G, R and optional A group is widened into one pixel, and the orientation is then fixed
 * from the descriptor bits with MirrorHorizontal and FlipVertical.
 */
#include "imaging/VornexaTGA.hpp"

#include "imaging/ImageError.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vx {

bool LoadTarga(const std::string& path, TBitmapEx& bitmap) {
    ClearImageError();
    TFileError error;
    auto file = TFileStream::Open(path, TFileAccess::Read, TFileShare::DenyWrite, &error);
    if (!file) return ImageFail("cannot open the file: " + error.Text);
    return ReadTarga(*file, bitmap);
}

bool ReadTargaRle(TStream& stream, std::uint8_t* buffer, std::int64_t byteCount, int bytesPerPixel) {
    std::int64_t at = 0;
    std::uint8_t pixel[4];
    while (at < byteCount) {
        std::uint8_t head;
        if (stream.Read(&head, 1) != 1) return false;
        // The low seven bits hold the packet length minus one, so a packet holds 1 to 128 pixels;
        // the high bit marks one pixel repeated rather than literal pixels.
        const std::int64_t count = (head & 127) + 1;
        // Pixels that still fit: with byteCount 9, 3 bytes per pixel and at = 6, room is 1
        // whatever the count.
        const std::int64_t room = std::min(count, (byteCount - at) / bytesPerPixel);
        if (head & 128) {
            if (stream.Read(pixel, bytesPerPixel) != bytesPerPixel) return false;
            for (std::int64_t i = 0; i < room; ++i, at += bytesPerPixel)
                std::memcpy(buffer + at, pixel, static_cast<std::size_t>(bytesPerPixel));
        } else {
            if (stream.Read(buffer + at, room * bytesPerPixel) != room * bytesPerPixel) return false;
            at += room * bytesPerPixel;
            // Pixels of a packet that would overfill the buffer are read and dropped.
            for (std::int64_t i = room; i < count; ++i)
                if (stream.Read(pixel, bytesPerPixel) != bytesPerPixel) return false;
        }
        if (room == 0) break; // less than one pixel of room left
    }
    return true;
}

bool ReadTarga(TStream& stream, TBitmapEx& bitmap) {
    ClearImageError();
    std::uint8_t h[18];
    if (stream.Read(h, 18) != 18) return ImageFail("too short for a TGA header");
    const int idLength = h[0], mapType = h[1], imageType = h[2];
    // Width and height are 16-bit little-endian, so each is at most 65535.
    const std::int32_t width = h[12] | (h[13] << 8), height = h[14] | (h[15] << 8);
    const int depth = h[16], descriptor = h[17];
    if (mapType != 0 || (imageType != 2 && imageType != 10))
        return ImageFail("TGA of image type " + std::to_string(imageType) + (mapType != 0 ? " with a colour map" : "") +
                         " is not read (only true-colour, plain or run-length)");
    if (depth != 24 && depth != 32) return ImageFail("TGA of depth " + std::to_string(depth) + " is not read (only 24 and 32)");
    if (stream.Seek(idLength, TSeekOrigin::Current) < 0) return ImageFail("TGA ends inside its ID field");

    const int bpp = depth / 8;
    const std::int64_t pixels = std::int64_t{width} * height;
    const std::int64_t bytes = pixels * bpp;
    const std::int64_t left = stream.Size() - stream.Position();
    // The file must be able to back the pixel buffer: all of it when plain,
    // at 128 pixels per packet when packed.
    if (!TBitmapEx::SizeAllowed(width, height))
        return ImageFail("TGA of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is too large or empty");
    // A packet of at most 128 pixels takes at least one byte, so a packed 256x256 image needs at
    // least 512 bytes left; a plain one needs every byte.
    if (imageType == 2 ? bytes > left : pixels > left * 128) return ImageFail("TGA pixel data is cut short");
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes), 0);
    const bool read = imageType == 2 ? stream.Read(buffer.data(), bytes) == bytes
                                     : ReadTargaRle(stream, buffer.data(), bytes, bpp);
    if (!read) return ImageFail("TGA pixel data is cut short");

    bitmap.Allocate(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint32_t* row = bitmap.Scanline(y);
        const std::uint8_t* p = buffer.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp);
        // Bytes B, G, R and optional A become 0xAARRGGBB; 24-bit images get alpha 255.
        for (std::int32_t x = 0; x < width; ++x, p += bpp)
            row[x] = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                     (bpp == 4 ? std::uint32_t{p[3]} << 24 : 0xFF000000u);
    }
    // Bit 4 marks rows stored right to left; without bit 5 rows are stored bottom up, so the image
    // is flipped.
    if (descriptor & 0x10) MirrorHorizontal(bitmap);
    if (!(descriptor & 0x20)) FlipVertical(bitmap);
    return true;
}

void FlipVertical(TBitmapEx& bitmap) {
    // Swaps each row with its mirror row; the middle row of an odd height stays where it is.
    for (std::int32_t r = 0; r < bitmap.Height() / 2; ++r)
        std::swap_ranges(bitmap.Scanline(r), bitmap.Scanline(r) + bitmap.Width(), bitmap.Scanline(bitmap.Height() - 1 - r));
}

void MirrorHorizontal(TBitmapEx& bitmap) {
    for (std::int32_t r = 0; r < bitmap.Height(); ++r) std::reverse(bitmap.Scanline(r), bitmap.Scanline(r) + bitmap.Width());
}

}  // namespace vx
