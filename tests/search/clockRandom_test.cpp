// The clock-seeded generator is seeded before main, not left at the default seed.
#include <random>

#include <gtest/gtest.h>

#include "search/clockRandom.h"

namespace {

TEST(ClockRandom, IsNotTheDefaultSeededSequence) {
    std::mt19937_64 defaultSeeded;
    std::mt19937_64 copy = g_randomTimeSeed; // leaves the global's state alone
    EXPECT_NE(copy(), defaultSeeded());
}

} // namespace
