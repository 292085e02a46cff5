// Memory for buffers of many megabytes (a key table of a million entries,
// the index). On the virtual machines we run on, the first touch of each
// 4 KiB page costs the kernel a fault of tens of microseconds, which makes
// filling a fresh 30 MB buffer cost more than reading the file into it.
// Asking for transparent huge pages makes that one fault per 2 MiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace vx {

// Leaves the elements a vector grows by uninitialised, as `new T` would:
// a buffer of many megabytes that a read fills at once is not cleared first.
template <typename T> struct TUninitialised : std::allocator<T> {
    template <typename U> struct rebind {
        using other = TUninitialised<U>;
    };
    TUninitialised() = default;
    template <typename U> TUninitialised(const TUninitialised<U>&) noexcept {}
    template <typename U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <typename U, typename... Args> void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// Bytes that are filled from a file before they are read.
using TByteBuffer = std::vector<std::uint8_t, TUninitialised<std::uint8_t>>;

// Asks that the whole 2 MiB pages inside [memory, memory + size) be backed
// by huge pages once touched; a hint only, ignored where it cannot be had.
void PreferHugePages(void* memory, std::size_t size);

// Gives `buffer` room for `count` elements, untouched, with huge pages
// preferred when that room is large.
template <typename T, typename A> void ReserveLarge(std::vector<T, A>& buffer, std::size_t count) {
    buffer.reserve(count);
    PreferHugePages(buffer.data(), buffer.capacity() * sizeof(T));
}

}  // namespace vx
