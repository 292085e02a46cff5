/*
 * Compresses and decompresses whole record payloads as single zlib streams and reports the full
 * result size even when the caller's buffer is smaller. Compression reuses the calling thread's
 * TDeflater, while decompression sets up and ends its own inflate state on each call. Output
 * beyond the capacity goes into a 64 KiB scratch buffer that is overwritten again and again, so
 * only its length counts.
 */
#include "coding/VornexaData.hpp"

#include "coding/Deflater.hpp"

#include <zlib.h>

#include <memory>

namespace vx {

namespace {

constexpr uInt ScratchSize = 64 * 1024;

} // namespace

std::int32_t CompressBuffer(const void* source, void* dest, std::int32_t sourceSize, std::int32_t destCapacity,
                            TPackLevel level) {
    // Negative sizes give 0, the same value as any other failure.
    if (sourceSize < 0 || destCapacity < 0) return 0;
    // The thread's own deflater: a fresh state per call would cost more
    // than compressing a small record.
    TDeflater& deflater = TDeflater::ForThisThread();
    if (!deflater.Start(level)) return 0;
    const auto* in = static_cast<const std::uint8_t*>(source);
    std::size_t inLeft = static_cast<std::size_t>(sourceSize);
    // Straight into the caller's buffer; what does not fit only gets counted.
    auto* out = static_cast<std::uint8_t*>(dest);
    std::size_t outLeft = static_cast<std::size_t>(destCapacity);
    std::unique_ptr<std::uint8_t[]> scratch;
    // Empty input still yields a nonzero size, since a zlib stream always carries a header and a
    // checksum.
    while (!deflater.Finished()) {
        // With capacity 100 and a 150-byte stream, the first 100 bytes land in dest, the last 50
        // in scratch, and 150 is returned.
        if (outLeft == 0) {
            if (!scratch) scratch = std::make_unique_for_overwrite<std::uint8_t[]>(ScratchSize);
            out = scratch.get();
            outLeft = ScratchSize;
        }
        if (!deflater.Run(in, inLeft, out, outLeft, true)) return 0;
        // A stream past the int32 range fails instead of returning a wrapped size.
        if (deflater.TotalOut() > 0x7FFFFFFFu) return 0;
    }
    return static_cast<std::int32_t>(deflater.TotalOut());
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
        // Leaves on stream end, on damage, and on Z_BUF_ERROR when the input runs out before the
        // end; only the first counts as success below.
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
    // For an expected size of 0 the one-byte spare still gives inflate room to write, so a stream
    // that has any content is caught.
    zs.next_out = expectedSize > 0 ? static_cast<Bytef*>(dest) : spare;
    zs.avail_out = expectedSize > 0 ? static_cast<uInt>(expectedSize) : 1;
    int status = inflate(&zs, Z_FINISH);
    if (status == Z_BUF_ERROR && zs.avail_out == 0) {
        // Full, but not yet at the end: one byte more means the stream is too long.
        zs.next_out = spare;
        zs.avail_out = 1;
        status = inflate(&zs, Z_FINISH);
    }
    // Bytes after the end of the stream are not examined, so trailing data does not change the
    // result.
    const bool exact = status == Z_STREAM_END && zs.total_out == static_cast<uLong>(expectedSize);
    inflateEnd(&zs);
    return exact;
}

}  // namespace vx
