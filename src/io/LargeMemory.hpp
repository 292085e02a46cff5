// Memory for buffers of many megabytes (a key table of a million entries,
// the index). On the virtual machines we run on, the first touch of each
// 4 KiB page costs the kernel a fault of tens of microseconds, which makes
// filling a fresh 30 MB buffer cost more than reading the file into it.
// Asking for transparent huge pages makes that one fault per 2 MiB.
#pragma once

#include <cstddef>
#include <vector>

namespace vx {

// Asks that the whole 2 MiB pages inside [memory, memory + size) be backed
// by huge pages once touched; a hint only, ignored where it cannot be had.
void PreferHugePages(void* memory, std::size_t size);

// Gives `buffer` room for `count` elements, untouched, with huge pages
// preferred when that room is large.
template <typename T> void ReserveLarge(std::vector<T>& buffer, std::size_t count) {
    buffer.reserve(count);
    PreferHugePages(buffer.data(), buffer.capacity() * sizeof(T));
}

}  // namespace vx
