// Platform layer: asks the operating system to back a large, not yet touched static region with
// huge pages, so that filling it takes a few hundred page faults instead of hundreds of
// thousands. A hint only: where the system has no such thing it does nothing, and the region's
// contents and meaning never change. Any thread; no state.
#pragma once

#include <cstddef>

void adviseHugePages(void* begin, std::size_t size);
