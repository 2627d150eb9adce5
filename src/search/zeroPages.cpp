#include "search/zeroPages.h"

#include <sys/mman.h>

// Weak so that a test program can put its own refusing version in its place.
[[gnu::weak]] void* mapZeroPages(std::size_t bytes) {
    void* const p =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void unmapZeroPages(void* block, std::size_t bytes) {
    if (block != nullptr) munmap(block, bytes);
}
