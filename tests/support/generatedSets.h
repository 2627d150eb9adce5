// What each generator of the not-in-check node writes, derived from the reference rules
// model's pseudo-legal moves: the move picker's tests compare whole pickers with these sets.
#pragma once

#include <cstdint>
#include <vector>

#include "board/generateMoves.h"
#include "support/referenceRules.h"

namespace generated_sets {

// The moves generateMoves<mt> writes for b, sorted, for mt = Drops, CapturesAndPawnPromotions
// or QuietsExceptPawnPromotions. Requires: the side to move is not in check.
std::vector<uint32_t> expectedFor(MoveType mt, reference::Board const& b);

} // namespace generated_sets
