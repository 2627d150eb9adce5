// Test helpers for positions: the engine's own recomputation of everything a Position derives
// from its board and hands (board/positionCheck.h), checked here against the values tests
// write out themselves, and a full snapshot for bit-for-bit comparisons around make and unmake.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"
#include "support/engineSetup.h"

namespace position_check {

// The same as test_support::startEngine.
inline void initTablesOnce() { test_support::startEngine(); }

// The same as test_support::positionOf.
inline Position fromSFEN(std::string const& sfen) { return test_support::positionOf(sfen); }

// Recomputes every derived field of pos from its board array, hands and side to move alone
// (bitboards, king squares, both keys, material, checking pieces, the evaluation list and its
// reverse map, sideHand) and returns a description of each mismatch; empty when consistent.
// The piece values and list indexes that the recomputation takes from the engine are compared
// with the tests' own copies, so a wrong engine table cannot hide behind itself.
std::string derivedStateMismatch(Position const& pos);

// Everything observable about a position and its current state, for exact comparison.
struct Snapshot {
    std::vector<uint32_t> words;
    bool operator==(Snapshot const&) const = default;
};
Snapshot snapshot(Position const& pos);

} // namespace position_check
