/*
 * Zeroes bytes one at a time through a volatile pointer; the string form then also clears the
 * string's length.
 */
#include "io/SecureWipe.hpp"

#include <cstdint>

namespace vx {

void SecureWipe(void* memory, std::size_t size) {
    volatile auto* bytes = static_cast<volatile std::uint8_t*>(memory);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

void SecureWipe(std::string& text) {
    SecureWipe(text.data(), text.size());
    text.clear();
}

}  // namespace vx
