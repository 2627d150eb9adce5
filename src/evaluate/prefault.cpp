#include "evaluate/prefault.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void prefaultForWriting(void* begin, std::size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Only whole pages inside the region: the neighbours' pages are not ours to touch.
    constexpr std::uintptr_t Page = 4096;
    std::uintptr_t const first = (reinterpret_cast<std::uintptr_t>(begin) + Page - 1) & ~(Page - 1);
    std::uintptr_t const last = (reinterpret_cast<std::uintptr_t>(begin) + size) & ~(Page - 1);
    // Failure (an older kernel) only means the read will fault the pages in itself.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)size;
#endif
}
