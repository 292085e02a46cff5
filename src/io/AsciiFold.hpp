// Letter case as the archive and the file tasks fold it: A to Z become a to
// z and nothing else changes (no locale rule: À and à stay different).
#pragma once

#include <string>

namespace vx {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string AsciiLower(std::string text);

}  // namespace vx
