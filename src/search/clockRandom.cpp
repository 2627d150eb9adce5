#include "search/clockRandom.h"

#include <chrono>
#include <cstdint>

// The full tick count of the clock since its epoch, through the single-value seeding.
std::mt19937_64 g_randomTimeSeed(
    static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
