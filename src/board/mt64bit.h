// The 64-bit Mersenne Twister from which the position keys are drawn.
// Default seed, so the keys are the same in every build and on every run. Only
// Position::initZobrist draws from it, once, on the main thread before any search.
#pragma once

#include <random>

#include "board/hashKey.h"

inline std::mt19937_64 g_mt64bit; // default seed 5489
