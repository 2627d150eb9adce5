// The quiescence search: captures and pawn promotions (every evasion in check) from a leaf of
// the main search until the position is quiet. Four instances: node type x in check.
#include <algorithm>
#include <cassert>

#include "evaluate/evalHash.h"
#include "evaluate/evaluate.h"
#include "search/movePicker.h"
#include "search/pvBuffer.h"
#include "search/search.h"
#include "search/tableEntry.h"
#include "search/tt.h"

namespace Search {

// Fail-soft: the result may lie outside (alpha, beta). Cheap answers come first (ply limit, table,
// mate in one, standing pat), and moves are searched only when none of them settles the node.
template <NodeType NT, bool InCheck>
Score qsearch(Position& pos, Stack* ss, Score alpha, Score beta, Depth depth) {
    constexpr bool PvNode = NT == PrincipalNode;
    assert(-InfiniteScore <= alpha && alpha < beta && beta <= InfiniteScore);
    assert(PvNode || beta == alpha + 1);
    assert(depth <= 0);
    assert(InCheck == pos.underCheck());

    Move childPv[PvBufferLength];
    if (PvNode) {
        assert(ss->pv != nullptr);
        // Emptied before any return, so a node that finds no better move hands its parent an empty
        // variation, not stale moves.
        ss->pv[0] = NoMove;
        (ss + 1)->pv = childPv;
    }
    ss->playedMove = NoMove;
    ss->plyFromRoot = (ss - 1)->plyFromRoot + 1;
    int const ply = ss->plyFromRoot;
    // The frame array ends two frames behind a node at plyFromRoot PlyLimit + 1.
    assert(ply <= PlyLimit + 1);
    if (ply >= PlyLimit) return DrawScore[pos.colorToMove()];

    // Table entries know only two depths here: 0 for checks and for depth 0, -1 for everything
    // deeper. A node at depth -3 can thus use what one at -1 stored.
    Depth const tableDepth = InCheck || depth >= 0 ? 0 : -1;
    HashKey const key = pos.positionKey();
    bool tableHit;
    TTSlot* const slot = TT.probe(key, tableHit);
    TableEntry entry;
    Move tableMove = NoMove;
    Score tableScore = NoScore;
    if (tableHit) {
        entry = TableEntry::read(slot);
        tableMove = expandPackedMove(pos, entry.packedMove);
        tableScore = fromTableScore(entry.score, ply);
    }

    // Principal nodes never return here, so their variation comes from searched moves.
    if (!PvNode && tableHit && entry.depth >= tableDepth && tableScore != NoScore &&
        boundAllows(entry.bound, tableScore >= beta))
        return tableScore;

    if (!InCheck && pos.mateMoveIn1Ply() != NoMove) return mateAt(ply);

    // alpha may rise below; the bound stored at the end is judged against the original value.
    Score const oldAlpha = alpha;
    Score best;
    Score futilityBase;
    if (InCheck) {
        evaluate(pos, ss);
        ss->staticScore = NoScore;
        // In check there is no standing pat: -InfiniteScore marks that no evasion has been
        // searched yet.
        best = futilityBase = -InfiniteScore;
    } else {
        if (tableHit) {
            ss->staticScore = entry.eval != NoScore ? entry.eval : evaluate(pos, ss);
            best = ss->staticScore;
            if (tableScore != NoScore && boundAllows(entry.bound, tableScore > best))
                best = tableScore;
        } else {
            // After a null move the board is unchanged, so the parent's score is negated and 40
            // added: a parent at 100 gives -60 here.
            ss->staticScore =
                (ss - 1)->playedMove == NullMove ? 40 - (ss - 1)->staticScore : evaluate(pos, ss);
            best = ss->staticScore;
        }
        // Standing pat already reaches beta. The store is limited to a table miss, so an entry
        // found by the probe is not replaced by this unsearched value.
        if (best >= beta) {
            if (!tableHit)
                slot->store(key, toTableScore(best, ply), LowerBound, NoDepth, NoMove,
                            ss->staticScore);
            return best;
        }
        if (PvNode && best > alpha) alpha = best;
        futilityBase = best + 128;
        // Leaves the frame's sums computed for the children (after a table hit or a null
        // move nothing has computed them yet).
        evaluate(pos, ss);
    }

    MovePicker picker(pos, tableMove, depth, (ss - 1)->playedMove.toSquare());
    CheckInfo const ci(pos);
    StateInfo st;
    Move bestMove = NoMove;
    Move m;
    while ((m = picker.nextMove(false)) != NoMove) {
        bool const givesCheck = pos.moveGivesCheck(m, ci);

        if (!InCheck && !givesCheck && futilityBase > -KnownWinScore) {
            // An upper estimate of the move's worth. With best 100 the base is 228; a capture
            // worth 90 makes 318, and with alpha at 400 the move is skipped. best still rises to
            // 318, so the returned bound covers the skipped move.
            Score const optimistic = futilityBase + CapturePieceScore[pos.pieceAt(m.toSquare())] +
                                     (m.promotes() ? PromotePieceScore[m.movedPieceType()] : 0);
            if (optimistic <= alpha) {
                best = std::max(best, optimistic);
                continue;
            }
            // The base alone doesn't reach alpha and the exchange wins nothing, so the base serves
            // as the bound.
            if (futilityBase <= alpha && !pos.seeGe(m, 1)) {
                best = std::max(best, futilityBase);
                continue;
            }
        }

        if (!InCheck) {
            bool const pawnPromotion = m.promotes() && m.movedPieceType() == Pawn;
            if (!pawnPromotion && !pos.seeGe(m, 0)) continue;
        } else if (best > -MateBoundScore && !m.capturesOrPromotesPawn() && !pos.seeGe(m, 0)) {
            continue;
        }

        // The picker's moves are only pseudo-legal, so this must precede doMove; it follows the
        // pruning tests, which discard many moves without it.
        if (!pos.pseudoLegalMoveIsLegal<false, false>(m, ci.pinnedOwn)) continue;

        // The child reads this through its ss - 1, for the recapture square and the null-move
        // test.
        ss->playedMove = m;
        pos.doMove(m, st, ci, givesCheck);
        g_evalTable.prefetch(pos.positionKey() >> 1);
        (ss + 1)->evalTerms.blackKpp.boardTerm = UnevaluatedMark;
        // The window is negated and swapped for the opponent, and givesCheck selects the instance
        // matching the child's check state.
        Score const v = givesCheck ? -qsearch<NT, true>(pos, ss + 1, -beta, -alpha, depth - 1)
                                   : -qsearch<NT, false>(pos, ss + 1, -beta, -alpha, depth - 1);
        pos.undoMove(m);

        if (v > best) {
            best = v;
            if (v > alpha) {
                if (PvNode) updatePv(ss->pv, m, (ss + 1)->pv);
                if (PvNode && v < beta) {
                    alpha = v;
                    bestMove = m;
                } else {
                    // Reached on v >= beta; in a null window v > alpha already means that, as beta
                    // is alpha + 1.
                    slot->store(key, toTableScore(v, ply), LowerBound, tableDepth, m,
                                ss->staticScore);
                    return v;
                }
            }
        }
    }

    // No legal evasion was searched: mated (there is no stalemate in shogi).
    if (InCheck && best == -InfiniteScore) return matedAt(ply);

    // Only a principal node that rose above its original alpha, by a move or by standing pat, has
    // an exact value. Otherwise nothing beat alpha, and best is an upper bound.
    slot->store(key, toTableScore(best, ply), PvNode && best > oldAlpha ? ExactBound : UpperBound,
                tableDepth, bestMove, ss->staticScore);
    return best;
}

template Score qsearch<PrincipalNode, false>(Position&, Stack*, Score, Score, Depth);
template Score qsearch<PrincipalNode, true>(Position&, Stack*, Score, Score, Depth);
template Score qsearch<NullWindowNode, false>(Position&, Stack*, Score, Score, Depth);
template Score qsearch<NullWindowNode, true>(Position&, Stack*, Score, Score, Depth);

} // namespace Search
