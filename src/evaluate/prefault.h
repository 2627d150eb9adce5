// Platform layer: maps every page of a large region that is about to be overwritten in one
// system call, instead of one page fault per 4 KiB page while a bulk read fills it (measured:
// the first table load drops from about 0.55 s to about 0.4 s). A hint only: where the system
// cannot do it, nothing happens and the read faults the pages in as usual. The region's
// contents never change. Any thread; no state.
#pragma once

#include <cstddef>

void prefaultForWriting(void* begin, std::size_t size);
