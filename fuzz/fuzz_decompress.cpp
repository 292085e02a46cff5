/*
 * Decompresses any bytes into a capacity the first byte picks; any output that fits must pass
 * InflateExact at exactly that length.
 */
#include "coding/VornexaData.hpp"

#include <vector>

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1 << 16) return 0;
    // The first byte picks a destination capacity, small ones included.
    const std::int32_t capacity = data[0] * 37;
    // One byte spare: a first byte of 2 gives capacity 74 and 75 bytes.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(capacity) + 1);
    const std::int32_t total = DecompressBuffer(data + 1, out.data(), static_cast<std::int32_t>(size - 1), capacity);
    if (total > 0 && total <= capacity && !InflateExact(data + 1, static_cast<std::int32_t>(size - 1), out.data(), total))
        __builtin_trap();
    return 0;
}
