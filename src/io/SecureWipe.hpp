// Overwriting secrets (keys, passwords, cipher and digest state) before
// their memory is released or reused: the stores go through a volatile
// pointer, so that the compiler cannot drop them as dead.
#pragma once

#include <cstddef>
#include <string>

namespace vx {

void SecureWipe(void* memory, std::size_t size);
// Overwrites the string's characters, then empties it.
void SecureWipe(std::string& text);

}  // namespace vx
