// The static evaluation: the KPP, KKP and KK terms of every non-king piece and pair of pieces,
// plus the material balance, divided by 32, for the side to move. The sums are kept per search
// frame, updated from the parent frame and the change record of the move just made, and shared
// between threads and transpositions through the evaluation hash g_evalTable.
// Called by the searches on the searching thread's own position and frames; reads the tables
// (read-only during a search) and probes and stores the shared hash (relaxed atomic words).
#pragma once

#include <cstdint>

#include "board/position.h"
#include "evaluate/evalHash.h"
#include "evaluate/evalTables.h"
#include "evaluate/evalTerms.h"
#include "search/common.h"

// The score of a position's sums for the side to move: the board terms from Black's view,
// negated for White, plus the turn terms, divided by 32 truncating toward zero. Computed in
// 64 bits and clamped inside the non-mate range, so that any table contents give a value that
// is no mate score and fits a 16-bit table field.
constexpr Score scoreFromTerms(EvalTerms const& t, Color sideToMove) {
    int64_t const v =
        int64_t{t.blackKpp.boardTerm} - t.whiteKpp.boardTerm + t.kkpMaterial.boardTerm;
    int64_t const turn =
        int64_t{t.blackKpp.turnTerm} + t.whiteKpp.turnTerm + t.kkpMaterial.turnTerm;
    int64_t const s = ((sideToMove == White ? -v : v) + turn) / 32;
    constexpr int64_t Limit = MateBoundScore - 1;
    return static_cast<Score>(s > Limit ? Limit : s < -Limit ? -Limit : s);
}

// The sums of a position computed from scratch over its evaluation list (no frame, no hash).
EvalTerms computeEvalTerms(Position const& pos);

namespace Search {

// The static score of pos for the side to move. Takes the first that applies: the sums already
// in ss; the hash entry of the position; a full computation when (ss - 1) holds no sums; a
// recomputation of the side whose king made the last move; an update of the parent's sums
// from the last move's change record. Writes ss->evalTerms and, unless ss or the hash already
// held the sums, the position's hash entry.
// Requires: ss - 1 is a valid frame; when it holds sums they belong to the position before the
// last move, and its playedMove is that move. pos is unchanged on return.
// Null moves: a pass makes no state record and no change record, so the caller copies the
// parent frame's whole evalTerms into the child frame after doNullMove<true>; the sums of the
// board do not change and the score changes sign only through the side to move. A child frame
// left unevaluated after a pass would be updated from the previous move's change record; debug
// builds assert that the parent frame's move is the one whose change record the state holds.
Score evaluate(Position& pos, Stack* ss);

} // namespace Search
