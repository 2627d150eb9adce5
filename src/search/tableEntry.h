// A search node's reading of its transposition-table slot: every field read once, so that the
// node works on one consistent set of values even while another thread rewrites the slot.
// Scores and evaluations outside the range a search ever stores (from a colliding key, a slot
// mixed from two stores or plain garbage) read as NoScore; the move still has to be expanded
// and checked for pseudo-legality before use. Any search thread, on its own node.
#pragma once

#include "board/move.h"
#include "search/common.h"
#include "search/tt.h"

struct TableEntry {
    uint16_t packedMove = 0;
    Score score = NoScore; // still relative to the node; NoScore when unusable
    Score eval = NoScore;
    ScoreBound bound = NoBound;
    Depth depth = NoDepth;

    static TableEntry read(TTSlot const* slot) {
        // A node mated where it stands stores one below -MateScore.
        auto usable = [](Score v) { return v >= -MateScore - 1 && v <= MateScore ? v : NoScore; };
        return {slot->packedMove(), usable(slot->storedScore()), usable(slot->storedEval()),
                slot->bound(), slot->storedDepth()};
    }
};

// Whether a slot's bound lets its value stand in for the node's: a value above the mark it is
// compared with must be a lower bound, any other an upper bound.
constexpr bool boundAllows(ScoreBound bound, bool isAbove) {
    return (bound & (isAbove ? LowerBound : UpperBound)) != 0;
}
