// The helper threads' depth schedule: helper i (i >= 1) skips the iterations at which
// (depth + game ply + skipPhase[j]) / skipSize[j] is odd, j = (i - 1) mod 20, so that the
// threads spread over several depths. Constant tables; any thread.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "search/common.h"

// The deepest iteration: depths fit the table's signed-byte field.
constexpr Depth MaxSearchDepth = 127;

inline constexpr int32_t skipSize[20] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                         3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
inline constexpr int32_t skipPhase[20] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3,
                                          4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

// Requires: threadIndex >= 1 (the main thread never skips).
constexpr bool helperSkipsDepth(std::size_t threadIndex, Depth depth, int gamePly) {
    assert(threadIndex >= 1);
    std::size_t const j = (threadIndex - 1) % 20;
    return ((depth + gamePly + skipPhase[j]) / skipSize[j]) % 2 != 0;
}
