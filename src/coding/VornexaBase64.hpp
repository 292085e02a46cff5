// Base64 text (RFC 4648 alphabet): checksums shown to the user and keys
// typed as text. The decoder accepts any input by fixed rules.
#pragma once

#include <cstdint>
#include <string>

namespace vx {

int Base64Encode(const std::uint8_t* source, char* dest, int count);
std::string Base64EncodeString(const std::uint8_t* source, int count);
// Writes at most 3 * (count / 4) bytes.
int Base64Decode(const char* source, std::uint8_t* dest, int count);

}  // namespace vx
