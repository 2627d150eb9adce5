// Test helpers for positions: a one-time table set-up for test executables, a from-scratch
// recomputation of everything a Position derives from its board and hands, and a full snapshot
// for bit-for-bit comparisons around make and unmake.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"

namespace position_check {

// Fills the attack tables and the key tables once per executable.
void initTablesOnce();

// The position the SFEN text describes; a failed test when the text is refused.
Position fromSFEN(std::string const& sfen);

// Recomputes every derived field of pos from its board array, hands and side to move alone
// (bitboards, king squares, both keys, material, checking pieces, the evaluation list and its
// reverse map, sideHand) and returns a description of each mismatch; empty when consistent.
std::string derivedStateMismatch(Position const& pos);

// Everything observable about a position and its current state, for exact comparison.
struct Snapshot {
    std::vector<uint32_t> words;
    bool operator==(Snapshot const&) const = default;
};
Snapshot snapshot(Position const& pos);

} // namespace position_check
