// The 64-bit Mersenne Twister from which the position keys are drawn, and the key type.
// Default seed, so the keys are the same in every build and on every run. Only
// Position::initZobrist draws from it, once, on the main thread before any search.
#pragma once

#include <cstdint>
#include <random>

// A position key: board key plus hand key (sum, not exclusive or); bit 0 is the side to move.
using HashKey = uint64_t;

inline std::mt19937_64 g_mt64bit; // default seed 5489
