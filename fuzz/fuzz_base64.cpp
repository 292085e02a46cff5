/*
 * Decodes any bytes as Base64 text and encodes them as data, checking only sizes: at most three
 * bytes per four characters out.
 */
#include "coding/VornexaBase64.hpp"

#include <vector>

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    const int count = static_cast<int>(size);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(3 * (count / 4)) + 1);
    const int written = Base64Decode(reinterpret_cast<const char*>(data), out.data(), count);
    if (written > 3 * (count / 4)) __builtin_trap();
    const std::string text = Base64EncodeString(data, count);
    // Four characters per three bytes, rounded up: 4 bytes give 8.
    if (text.size() != static_cast<std::size_t>((count + 2) / 3 * 4)) __builtin_trap();
    return 0;
}
