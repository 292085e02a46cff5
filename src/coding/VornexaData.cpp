#include "coding/VornexaData.hpp"

#include <zlib.h>

#include <memory>

namespace vx {

namespace {

int ZlibLevel(TPackLevel level) {
    switch (level) {
    case plFast: return 1;
    case plNormal: return Z_DEFAULT_COMPRESSION;
    default: return 9;
    }
}

constexpr uInt ScratchSize = 64 * 1024;

} // namespace

std::int32_t CompressBuffer(const void* source, void* dest, std::int32_t sourceSize, std::int32_t destCapacity,
                            TPackLevel level) {
    if (sourceSize < 0 || destCapacity < 0) return 0;
    z_stream zs{};
    if (deflateInit2(&zs, ZlibLevel(level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    zs.avail_in = static_cast<uInt>(sourceSize);
    // Straight into the caller's buffer; what does not fit only gets counted.
    zs.next_out = static_cast<Bytef*>(dest);
    zs.avail_out = static_cast<uInt>(destCapacity);
    std::unique_ptr<Bytef[]> scratch;
    int status = Z_OK;
    while (status == Z_OK || status == Z_BUF_ERROR) {
        if (zs.avail_out == 0) {
            if (!scratch) scratch = std::make_unique_for_overwrite<Bytef[]>(ScratchSize);
            zs.next_out = scratch.get();
            zs.avail_out = ScratchSize;
        }
        status = deflate(&zs, Z_FINISH);
        if (status == Z_BUF_ERROR && zs.avail_out != 0) break;
    }
    const uLong total = zs.total_out;
    deflateEnd(&zs);
    if (status != Z_STREAM_END || total > 0x7FFFFFFFul) return 0;
    return static_cast<std::int32_t>(total);
}

std::int32_t DecompressBuffer(const void* source, void* dest, std::int32_t sourceSize, std::int32_t destCapacity) {
    if (sourceSize < 0 || destCapacity < 0) return 0;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return 0;
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    zs.avail_in = static_cast<uInt>(sourceSize);
    zs.next_out = static_cast<Bytef*>(dest);
    zs.avail_out = static_cast<uInt>(destCapacity);
    std::unique_ptr<Bytef[]> scratch;
    int status = Z_OK;
    for (;;) {
        if (zs.avail_out == 0) {
            if (!scratch) scratch = std::make_unique_for_overwrite<Bytef[]>(ScratchSize);
            zs.next_out = scratch.get();
            zs.avail_out = ScratchSize;
        }
        status = inflate(&zs, Z_NO_FLUSH);
        if (status != Z_OK) break;
        if (zs.total_out > 0x7FFFFFFFul) break;
    }
    const uLong total = zs.total_out;
    inflateEnd(&zs);
    if (status != Z_STREAM_END || total == 0 || total > 0x7FFFFFFFul) return 0;
    return static_cast<std::int32_t>(total);
}

bool InflateExact(const void* source, std::int32_t sourceSize, void* dest, std::int32_t expectedSize) {
    if (sourceSize < 0 || expectedSize < 0) return false;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    zs.avail_in = static_cast<uInt>(sourceSize);
    Bytef spare[1];
    zs.next_out = expectedSize > 0 ? static_cast<Bytef*>(dest) : spare;
    zs.avail_out = expectedSize > 0 ? static_cast<uInt>(expectedSize) : 1;
    int status = inflate(&zs, Z_FINISH);
    if (status == Z_BUF_ERROR && zs.avail_out == 0) {
        // Full, but not yet at the end: one byte more means the stream is too long.
        zs.next_out = spare;
        zs.avail_out = 1;
        status = inflate(&zs, Z_FINISH);
    }
    const bool exact = status == Z_STREAM_END && zs.total_out == static_cast<uLong>(expectedSize);
    inflateEnd(&zs);
    return exact;
}

}  // namespace vx
