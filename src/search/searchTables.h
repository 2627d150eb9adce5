// The fixed tables that steer the search's pruning: late-move reductions, the move counts after
// which quiet moves are dropped at shallow depth, and the razoring margins. Search::init fills
// the first two once at start-up (main, after the position keys); afterwards every search
// thread reads them without locks.
#pragma once

#include <cstdint>

#include "search/common.h"

namespace Search {

// [NodeType][improving][depth 0..63][move count 0..63]: plies a late move loses. Callers cap
// depth and move count at 63. Entries with depth 0 or move count 0 are 0.
extern int32_t Reductions[2][2][64][64];
// [improving][depth 0..15]: quiet moves from this count on are pruned.
extern int32_t FutilityMoveCounts[2][16];
// [depth 1..3]; entry 0 is never read.
inline constexpr int32_t razorMargin[4] = {0, 570, 603, 554};

// Fills Reductions and FutilityMoveCounts. Requires: called once, before any search.
void init();

} // namespace Search
