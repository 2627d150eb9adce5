// Test oracle for the evaluation: random table contents with the symmetries the incremental
// evaluation relies on, written into the engine's tables only where a position needs them, and
// a naive evaluation computed straight from a reference board (squares and hands), with index
// tables of its own. It shares no code with the engine's evaluation list or evaluation.
// Single-threaded: fill tables before any thread evaluates.
#pragma once

#include <cstdint>
#include <string>

#include "evaluate/evalTerms.h"
#include "support/referenceRules.h"

namespace eval_reference {

// Table contents as functions of their indexes. KPP[k][a][b] = KPP[k][b][a] and KPP[k][a][a] =
// 0; KKP[b][w][i] and KKP[80 - w][80 - b][mirror(i)] have opposite board terms and equal turn
// terms; KK[b][w] and KK[80 - w][80 - b] likewise. `seed` changes every value; `wide` draws
// the terms from the whole int16 and int32 ranges (sums wrap) instead of a few hundred or
// thousand, which keeps most scores away from the clamp.
struct RandomTables {
    uint64_t seed = 1;
    bool wide = false;

    int16_t kpp(int k, int a, int b, int term) const;
    int32_t kkp(int bk, int wk, int i, int term) const;
    int32_t kk(int bk, int wk, int term) const;

    // Writes every element that evaluating `board` may read (the KPP planes of both kings'
    // views, the KKP rows of both king pairs, all of KK), once per plane or row and seed.
    void fillFor(reference::Board const& board) const;
    // Clears the memory of what has been filled, so that the next fillFor writes again.
    static void forget();
    // KPP planes (king squares) written so far with this seed.
    int planesFilled() const;
};

// The black-view and white-view index of the same piece, by the engine's index scheme written
// out again; 0 and the hand bases map to themselves.
int mirrorIndex(int index);

// Sums of a position computed naively: every pair of non-king pieces (board and hand, plus the
// zero entries that stand for missing pieces of a handicap set), every piece with both kings,
// and the material, all modulo 2^32.
EvalTerms naiveTerms(reference::Board const& board, RandomTables const& tables);
// The same with every table zero: material * 32 only.
EvalTerms materialOnlyTerms(reference::Board const& board);
// Material balance from Black's side.
int32_t material(reference::Board const& board);

// The board with colours swapped and rotated by 180 degrees, the other side to move.
reference::Board flipped(reference::Board const& board);

} // namespace eval_reference
