/*
 * Marks only the whole 2 MiB pages inside a buffer for transparent huge pages.
 */
#include "io/LargeMemory.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace vx {

void PreferHugePages(void* memory, std::size_t size) {
    constexpr std::uintptr_t Huge = 2u << 20;
    // Smaller buffers gain nothing from it.
    if (!memory || size < 2 * Huge) return;
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    // Rounds inward: start 0x100000 with size 5 MiB gives first 0x200000 and last 0x600000, which
    // is two huge pages.
    const std::uintptr_t first = (start + Huge - 1) & ~(Huge - 1);
    const std::uintptr_t last = (start + size) & ~(Huge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace vx
