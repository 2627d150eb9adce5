// g_randomTimeSeed: a 64-bit Mersenne Twister seeded from the system clock before main, so that
// the random book depth differs from run to run (the position keys use a fixed seed instead).
// Drawn from only by the main search thread, one search at a time.
#pragma once

#include <random>

extern std::mt19937_64 g_randomTimeSeed;
