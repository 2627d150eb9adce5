// The main search: alpha-beta over one node, one instance per node type, with the shogi node
// tests (repetition verdicts, declaration, one-move mate), the table protocol, pruning,
// extensions, late-move reductions and the root's bookkeeping of its root moves.
#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "evaluate/evalHash.h"
#include "evaluate/evaluate.h"
#include "search/history.h"
#include "search/movePicker.h"
#include "search/pvBuffer.h"
#include "search/search.h"
#include "search/searchTables.h"
#include "search/tableEntry.h"
#include "search/thread.h"
#include "search/timeManagement.h"
#include "search/tt.h"

namespace Search {

// Indexed by the side to move at the drawn node. MainThread::search fills it from the contempt
// setting before it starts the helpers, so the searching threads read it without a lock.
Score DrawScore[ColorCount] = {0, 0};

// Clears frames 0 to 6 and returns frame 4, so a node run on the returned frame can read back to
// ss - 4 and write ahead to ss + 2. Frames 0 to 3 belong to no node and would keep a null
// replyScores without the sentinel. Frame 3's zero plyFromRoot is what makes the node on frame 4
// the root.
Stack* prepareFrames(Stack* frames, PieceSquareScores* sentinel) {
    std::memset(static_cast<void*>(frames), 0, 7 * sizeof(Stack));
    for (int i = 0; i < 4; ++i) frames[i].replyScores = sentinel;
    return frames + 4;
}

namespace {

// Neither a capture nor a pawn promotion; a non-capturing promotion of another piece is quiet.
constexpr bool isQuiet(Move m) { return !m.capturesOrPromotesPawn(); }

// Marks a single term; the other terms in the frame keep what an earlier sibling left. The null
// move copies its parent's terms instead.
constexpr void markUnevaluated(Stack* ss) { ss->evalTerms.blackKpp.boardTerm = UnevaluatedMark; }

// The poll countdown ran out: every thread restarts its own countdown, and the clock decides.
// A stop from time or nodes waits until the main thread has completed its first iteration, so
// that the answer is never a move nobody searched; "stop" from the front end acts at once.
void pollExpired() {
    for (Thread* th : Threads) th->pollResetRequested.store(true);
    if (Threads.main()->iterationDepth.load(std::memory_order_relaxed) >= 2) checkTime();
}

// Runs once per node. Without a node limit it polls about every 4095 nodes. A limit of 100000
// gives 100000 / 1024 - 1 = 96; a limit below 2048 gives 0 or less, so the clock is asked at once,
// and pollExpired requests another reset, which makes every node poll.
void pollClock(Thread* th) {
    if (th->pollResetRequested.load()) {
        th->pollResetRequested.store(false);
        int64_t const nodeLimit = Limits.nodeLimit;
        th->pollCountdown =
            nodeLimit == 0 ? 4095
                           : static_cast<int32_t>(std::min<int64_t>(nodeLimit / 1024, 4096)) - 1;
        if (th->pollCountdown <= 0) pollExpired();
    } else if (--th->pollCountdown <= 0) {
        pollExpired();
    }
}

// The from-to entry of a quiet move for the side to move in pos.
int32_t& fromToEntry(Thread* th, Position const& pos, Move m) {
    return th->fromToHistory[pos.colorToMove()][m.fromSquare()][m.toSquare()];
}

// The child search after move m (made) at child depth d: the quiescence search below depth 1.
template <NodeType NT>
Score searchChild(Position& pos, Stack* child, Score alpha, Score beta, Depth d, bool givesCheck,
                  bool cutNode) {
    // At depth 1 an unextended move has child depth 0 and goes to quiescence; with an extension it
    // gets a normal search of depth 1. The check flag selects the quiescence instance for a side
    // in check, and cutNode has no use there.
    if (d <= 0)
        return givesCheck ? qsearch<NT, true>(pos, child, alpha, beta, 0)
                          : qsearch<NT, false>(pos, child, alpha, beta, 0);
    return search<NT>(pos, child, alpha, beta, d, cutNode, false);
}

} // namespace

// Returns a score from the side to move's view, which may lie outside the window. Null-move
// verification, internal deepening and the singular test call it again on the same frame and
// position, so frame fields such as playedMove and replyScores are overwritten by them and must be
// set after such a call, just before a child is searched.
template <NodeType NT>
Score search(Position& pos, Stack* ss, Score alpha, Score beta, Depth depth, bool cutNode,
             bool skipEarlyPruning) {
    constexpr bool PvNode = NT == PrincipalNode;
    // The frame before the root has ply 0, so the root itself is ply 1 and its children are ply 2.
    bool const rootNode = PvNode && (ss - 1)->plyFromRoot == 0;
    assert(-InfiniteScore <= alpha && alpha < beta && beta <= InfiniteScore);
    assert(PvNode || beta == alpha + 1);
    assert(depth >= 1 && depth < 128);

    Thread* const th = pos.thread();
    assert(th != nullptr);

    // 1. Frame entry.
    ss->movesTried = 0;
    ss->historyScore = 0;
    ss->plyFromRoot = (ss - 1)->plyFromRoot + 1;
    int const ply = ss->plyFromRoot;
    // A node writes up to two frames ahead; the array ends behind plyFromRoot PlyLimit + 1,
    // where the height rule below returns before writing any.
    assert(ply <= PlyLimit + 1);

    // 2. Time poll.
    pollClock(th);

    // 3.
    if (PvNode) th->selDepth = std::max(th->selDepth, ply);

    Color const us = pos.colorToMove();
    if (!rootNode) {
        // 4. Repetition and height.
        switch (pos.isDraw(16)) {
        case NoRepeat:
            // The value returned on a stop carries no meaning: the move loop that receives it
            // tests stopNow after undoing its move and returns before using the score.
            if (Signals.stopNow.load() || ply > PlyLimit) return DrawScore[us];
            break;
        case RepeatDraw:
            return DrawScore[us];
        // The repetition ended the game with the move that led here, as a mate would.
        case RepeatWin:
            return -matedAt(ply);
        case RepeatLoss:
            return matedAt(ply);
        case RepeatHandAhead:
            // Directly below the root the verdict is passed over and the node is searched, so that
            // a root move gets a searched score instead of this bare bound.
            if (ply != 2) return MateBoundScore;
            break;
        case RepeatHandBehind:
            if (ply != 2) return -MateBoundScore;
            break;
        default:
            break;
        }

        // 5. Mate-distance pruning.
        alpha = std::max(alpha, matedAt(ply));
        // Being mated here is the worst result counted at this ply, and mateAt(ply), which a
        // declaration or one-move mate returns, is the best. If alpha already holds a mate at ply
        // 5, a node at ply 7 cannot improve on it and returns at once.
        beta = std::min(beta, mateAt(ply));
        if (alpha >= beta) return alpha;
    }

    // 6. Frame set-up.
    ss->replyScores = th->replyHistory.sentinel();
    (ss + 1)->skippedMove = NoMove;
    // This node's own skippedMove is left alone, since the singular test sets it right before
    // searching this same frame; only the child's is cleared. Killers are cleared two frames
    // ahead, so this node's grandchildren share them among themselves without inheriting those of
    // an earlier subtree.
    ss->playedMove = NoMove;
    (ss + 2)->killerMoves[0] = (ss + 2)->killerMoves[1] = NoMove;

    // 7. Probe. A search that skips a move keeps its results under a key of its own.
    HashKey const nodeKey = pos.positionKey() ^ static_cast<uint32_t>(ss->skippedMove.value() * 2);
    bool tableHit;
    TTSlot* slot = TT.probe(nodeKey, tableHit);
    TableEntry entry;
    Move tableMove = NoMove;
    Score tableScore = NoScore;
    if (tableHit) {
        // The node works from this copy, because other threads may rewrite the slot meanwhile.
        // From here on the slot pointer serves for storing. Mate scores are converted with ply, as
        // the table counts them from the node and the search from the root.
        entry = TableEntry::read(slot);
        tableMove = expandPackedMove(pos, entry.packedMove);
        tableScore = fromTableScore(entry.score, ply);
    }
    // The root takes the first move of the line being searched, even on a table hit, so that the
    // previous best is tried first.
    if (rootNode) tableMove = th->rootMoveList[th->multiPvIndex].pv[0];

    // 8. Table cut-off.
    if (!PvNode && tableHit && tableScore != NoScore && entry.depth >= depth &&
        boundAllows(entry.bound, tableScore >= beta)) {
        // The statistics take the move only when it is quiet and possible here (a slot may hold
        // another position's move); the quiet test goes first, as it costs nothing. The
        // parent's reply is lowered on the fail high whatever the move.
        if (tableMove != NoMove) {
            bool const quietAndPossible =
                isQuiet(tableMove) && pos.moveIsPseudoLegal(tableMove, false);
            // The move that led here is already on the board, so the piece standing on its target
            // square is the one that moved.
            Move const parentMove = (ss - 1)->playedMove;
            Square const q = parentMove.toSquare();
            if (tableScore >= beta) {
                if (quietAndPossible)
                    updateStats(pos, ss, tableMove, nullptr, 0, historyBonus(depth));
                // Lowers the parent's move when it was the first one tried and is now refuted.
                // After a null move the parent's count is still 0, so a pass is not recorded. The
                // parent was searched deeper than this node, hence depth + 1.
                if ((ss - 1)->movesTried == 1 && isQuiet(parentMove))
                    updateCMStats(ss - 1, pos.pieceAt(q), q, -historyBonus(depth + 1));
            } else if (quietAndPossible) {
                // On a fail low the table move did not reach beta, so it is lowered. The frame
                // handed to updateCMStats is that of the node where the move is played: ss here,
                // ss - 1 for the parent's move.
                int32_t& e = fromToEntry(th, pos, tableMove);
                e = historyUpdated(e, -historyBonus(depth), FromToDivisor);
                updateCMStats(ss, pos.movedPiece(tableMove), tableMove.toSquare(),
                              -historyBonus(depth));
            }
        }
        return tableScore;
    }

    // 9. Declaration.
    if (pos.ply() > 200 && nyugyoku(pos)) {
        // Search depths stay below 128, so an entry of depth 127 meets the depth test of any later
        // visit. No move is stored because a declaration is not a move on the board.
        slot->store(nodeKey, toTableScore(mateAt(ply), ply), ExactBound, 127, NoMove, NoScore);
        return mateAt(ply);
    }

    bool const inCheck = pos.underCheck();

    // 10. One-move mate.
    if (!rootNode && !inCheck) {
        // The root is left out because returning here would skip the bookkeeping of its root
        // moves.
        Move const mate = pos.mateMoveIn1Ply();
        if (mate != NoMove) {
            slot->store(nodeKey, toTableScore(mateAt(ply), ply), ExactBound, 127, mate,
                        mateAt(ply));
            return mateAt(ply);
        }
    }

    // 11. Static evaluation.
    Score refinedScore = NoScore;
    // Called in check too, although the score goes unused then: evaluate also receives the frame,
    // whose evaluation terms later nodes build on.
    Score const eval = evaluate(pos, ss);
    if (inCheck) {
        // Nodes two plies further down read NoScore as "unknown" when they decide whether the side
        // is improving.
        ss->staticScore = NoScore;
    } else {
        if (tableHit) {
            ss->staticScore = eval;
            // The table score replaces the evaluation when its bound points the right way. With an
            // evaluation of 50, a table score of 120 is taken if it is a lower bound, but not if
            // it is an upper bound.
            refinedScore = eval;
            if (tableScore != NoScore && boundAllows(entry.bound, tableScore > eval))
                refinedScore = tableScore;
        } else {
            // After a pass the board is the same with the other side to move, so the score is the
            // parent's negated plus 40: a parent at 100 gives -60. The parent's score is real,
            // because a null move is not tried in check.
            ss->staticScore = (ss - 1)->playedMove == NullMove ? 40 - (ss - 1)->staticScore : eval;
            refinedScore = ss->staticScore;
            // Records the static score before the search, without move, score or bound, so this
            // entry alone cannot cause a cut-off.
            slot->store(nodeKey, NoScore, NoBound, NoDepth, NoMove, ss->staticScore);
        }
    }

    // Callers set skipEarlyPruning for a null move's reply, its verification, internal deepening
    // and the singular test; without it two passes could follow each other, or deepening could
    // nest. In check there is no static score to compare. As an example of the futility step, at
    // depth 4 the margin is 600, so a refined score of 700 against a beta of 100 returns at once.
    if (!inCheck && !skipEarlyPruning) {
        // 12. Razoring.
        if (!PvNode && depth <= 3 && refinedScore + razorMargin[depth] <= alpha) {
            // At depth 1 the quiescence score simply becomes the node's score.
            if (depth <= 1) return qsearch<NullWindowNode, false>(pos, ss, alpha, alpha + 1, 0);
            // At depths 2 and 3 quiescence must confirm the deficit: with alpha 0 and a margin of,
            // say, 500, it has to stay at or below -500, otherwise the normal search goes on.
            Score const r = alpha - razorMargin[depth];
            Score const v = qsearch<NullWindowNode, false>(pos, ss, r, r + 1, 0);
            if (v <= r) return v;
        }

        // 13. Child-node futility.
        if (!rootNode && depth <= 6 && refinedScore - 150 * depth >= beta &&
            refinedScore < KnownWinScore)
            return refinedScore;

        // 14. Null move.
        if (!PvNode && refinedScore >= beta &&
            (ss->staticScore >= beta - 35 * (depth - 6) || depth >= 13)) {
            // Refined score is at least beta here, so the second part lies between 0 and 3. At
            // depth 10 with 200 above beta, R = 1493 / 256 + 200 / 90 = 5 + 2 = 7, and the reply
            // is searched to depth 3. At depth 1, R is at least 3 and the reply goes to
            // quiescence.
            Depth const R = (823 + 67 * depth) / 256 + std::min((refinedScore - beta) / 90, 3);
            ss->playedMove = NullMove;
            ss->replyScores = th->replyHistory.sentinel();
            StateInfo st;
            // No piece moves, so the child can take over this node's evaluation terms unchanged.
            // st must live until the matching undo.
            pos.doNullMove<true>(st);
            (ss + 1)->evalTerms = ss->evalTerms;
            Score v = depth - R <= 0
                          ? -qsearch<NullWindowNode, false>(pos, ss + 1, -beta, -beta + 1, 0)
                          : -search<NullWindowNode>(pos, ss + 1, -beta, -beta + 1, depth - R,
                                                    !cutNode, true);
            pos.doNullMove<false>(st);
            if (v >= beta) {
                // A mate that appears after passing is not a proven mate, so only beta is claimed.
                if (v >= MateBoundScore) v = beta;
                if (depth < 12 && std::abs(beta) < KnownWinScore) return v;
                // At depth 12 and above, or when beta is itself a winning score, the result must
                // be confirmed by a search of this same position with the side to move really
                // moving.
                Score const w =
                    depth - R <= 0
                        ? qsearch<NullWindowNode, false>(pos, ss, beta - 1, beta, 0)
                        : search<NullWindowNode>(pos, ss, beta - 1, beta, depth - R, false, true);
                if (w >= beta) return v;
            }
        }
    }

    // One for ProbCut and the move loop both: every node that gets this far needs it.
    CheckInfo const ci(pos);

    if (!inCheck && !skipEarlyPruning) {
        // 15. ProbCut.
        if (!PvNode && depth >= 5 && std::abs(beta) < MateBoundScore) {
            // With beta 100 the raised bound is 300; with a static score of 50 the picker then
            // offers captures whose exchange gains at least 250. If one still reaches 300 at depth
            // - 4, which is at least 1 here, the node is taken to exceed beta at full depth.
            Score const rb = std::min(beta + 200, InfiniteScore);
            MovePicker picker(pos, tableMove, rb - ss->staticScore);
            StateInfo st;
            Move m;
            while ((m = picker.nextMove(false)) != NoMove) {
                // The picker gives pseudo-legal moves, so each caller has to test legality before
                // making one.
                if (!pos.pseudoLegalMoveIsLegal<false, false>(m, ci.pinnedOwn)) continue;
                ss->playedMove = m;
                ss->replyScores = &th->replyHistory[pos.movedPiece(m)][m.toSquare()];
                pos.doMove(m, st, ci, pos.moveGivesCheck(m, ci));
                g_evalTable.prefetch(pos.positionKey() >> 1);
                markUnevaluated(ss + 1);
                Score const v =
                    -search<NullWindowNode>(pos, ss + 1, -rb, -rb + 1, depth - 4, !cutNode, false);
                pos.undoMove(m);
                if (v >= rb) return v;
            }
        }

        // 16. Internal iterative deepening.
        if (depth >= 6 && tableMove == NoMove && (PvNode || ss->staticScore + 256 >= beta)) {
            // The returned score is dropped; the search is run for the move it leaves in the
            // table. Depth 6 gives 18 / 4 - 2 = 2 and depth 10 gives 5, so the depth stays valid.
            search<NT>(pos, ss, alpha, beta, 3 * depth / 4 - 2, cutNode, true);
            bool found;
            // Probed again because the nested search may have put its result into another slot,
            // and the final store must use the current one.
            slot = TT.probe(nodeKey, found);
            if (found) {
                TableEntry const deeper = TableEntry::read(slot);
                tableMove = expandPackedMove(pos, deeper.packedMove);
                entry.bound = deeper.bound;
                entry.depth = deeper.depth;
            } else {
                tableMove = NoMove;
                entry.bound = NoBound;
                entry.depth = NoDepth;
            }
        }
    }

    // 17. Singular candidate.
    bool const singularCandidate = !rootNode && depth >= 8 && ss->skippedMove == NoMove &&
                                   tableMove != NoMove && tableHit && tableScore != NoScore &&
                                   (entry.bound & LowerBound) && entry.depth >= depth - 3;

    // 18. Move loop set-up.
    MovePicker picker(pos, tableMove, depth, ss);
    // Compares with the same side's score two plies earlier. The result selects the row in the
    // move-count and reduction tables.
    bool const improving =
        ss->staticScore >= (ss - 2)->staticScore || (ss - 2)->staticScore == NoScore;
    // Used by the singular test: a table score of 120 at depth 10 gives a bound of 100. The floor
    // keeps the bound within the score range.
    Score const singularBound = std::max(tableScore - 2 * depth, -MateScore);
    Score bestScore = -InfiniteScore;
    Move bestMove = NoMove;
    int moveCount = 0;
    // Quiet moves beyond the 64th are searched as usual but not lowered in the statistics.
    Move triedQuiets[64];
    int quietCount = 0;
    Move childPv[PvBufferLength];
    StateInfo st;

    // 19. The moves.
    Move m;
    while ((m = picker.nextMove(false)) != NoMove) {
        if (m == ss->skippedMove) continue;
        // Moves before multiPvIndex belong to lines already searched, and moves absent from the
        // list may not be played at all.
        if (rootNode && std::find(th->rootMoveList.begin() + th->multiPvIndex,
                                  th->rootMoveList.end(), m) == th->rootMoveList.end())
            continue;

        // Set before the child is searched, because the child reads it to see whether it answers
        // this node's first move.
        ss->movesTried = ++moveCount;
        if (PvNode) (ss + 1)->pv = nullptr;

        bool const givesCheck = pos.moveGivesCheck(m, ci);
        bool const quiet = isQuiet(m);
        bool const lateMoveFlag = depth < 16 && moveCount >= FutilityMoveCounts[improving][depth];
        Piece const moved = pos.movedPiece(m);
        Square const to = m.toSquare();

        int extension = 0;
        if (singularCandidate && m == tableMove &&
            pos.pseudoLegalMoveIsLegal<false, false>(m, ci.pinnedOwn)) {
            // Searches this position without the table move. At depth 10 with a table score of 120
            // the window is 99 to 100 at depth 5; a result of 95 means that no other move comes
            // close, and the table move gets one extra ply.
            ss->skippedMove = m;
            Score const v = search<NullWindowNode>(pos, ss, singularBound - 1, singularBound,
                                                   depth / 2, cutNode, true);
            // Must be cleared before the loop goes on, or this node would end as if it were itself
            // a search with a skipped move.
            ss->skippedMove = NoMove;
            extension = v < singularBound;
        } else if (givesCheck && !lateMoveFlag) {
            extension = pos.seeGe(m, 0);
        }
        Depth const childDepth = depth - 1 + extension;

        // Shallow pruning: a pruned move stays counted.
        if (!rootNode && bestScore > -MateBoundScore) {
            // The bestScore condition means that a move has already been searched without a lost
            // mate, so pruning cannot turn a playable position into a mate score.
            if (quiet && !givesCheck) {
                if (lateMoveFlag) continue;
                // The depth that the late-move reduction would leave, before its history
                // adjustments; the indexes are capped at 63.
                Depth const reducedDepth = std::max(
                    childDepth -
                        Reductions[NT][improving][std::min(depth, 63)][std::min(moveCount, 63)],
                    0);
                if (reducedDepth < 3 && (*(ss - 1)->replyScores)[moved][to] < 0 &&
                    (*(ss - 2)->replyScores)[moved][to] < 0)
                    continue;
                // At reduced depth 2 the move is skipped when the static score plus 656 still does
                // not exceed alpha.
                if (reducedDepth < 7 && !inCheck &&
                    ss->staticScore + 256 + 200 * reducedDepth <= alpha)
                    continue;
                // The tolerated loss grows with the square of the depth: 315 at reduced depth 3,
                // nothing at 0.
                if (reducedDepth < 8 && !pos.seeGe(m, -35 * reducedDepth * reducedDepth)) continue;
            } else if (depth < 7 && extension == 0 && !pos.seeGe(m, -180 * depth)) {
                // Captures, pawn promotions and checks are dropped for losing exchanges alone: at
                // depth 4, for a loss of more than 720.
                continue;
            }
        }

        // Tested late, so that pruned moves do not pay for it. An illegal move is taken out of the
        // count again; otherwise a mated side would not reach the count of 0 that yields the mate
        // score.
        if (!rootNode && !pos.pseudoLegalMoveIsLegal<false, false>(m, ci.pinnedOwn)) {
            ss->movesTried = --moveCount;
            continue;
        }

        ss->playedMove = m;
        ss->replyScores = &th->replyHistory[moved][to];
        int32_t const fromTo = th->fromToHistory[us][m.fromSquare()][to];
        pos.doMove(m, st, ci, givesCheck);
        g_evalTable.prefetch(pos.positionKey() >> 1);
        markUnevaluated(ss + 1);

        // Up to three searches follow: reduced with a null window, full depth with a null window,
        // then the full window. Each later one runs when the earlier result calls for it.
        Score v = -InfiniteScore;
        bool fullDepthSearch;
        if (depth >= 3 && moveCount > 1 && (quiet || lateMoveFlag)) {
            int r = Reductions[NT][improving][std::min(depth, 63)][std::min(moveCount, 63)];
            if (!quiet) {
                if (r > 0) --r;
            } else {
                if (cutNode) r += 2;
                // How well this move has done before, less an offset of 4000. A sum of 44000 gives
                // h = 40000 and two plies less reduction; h = -40000 gives two more.
                int32_t const h = (*(ss - 1)->replyScores)[moved][to] +
                                  (*(ss - 2)->replyScores)[moved][to] +
                                  (*(ss - 4)->replyScores)[moved][to] + fromTo - 4000;
                ss->historyScore = h;
                // The parent's historyScore rates the move that led here, so opposite signs shift
                // the reduction by one more ply.
                if (h > 0 && (ss - 1)->historyScore < 0) --r;
                if (h < 0 && (ss - 1)->historyScore > 0) ++r;
                r = std::max(r - h / 20000, 0);
            }
            // At least 1, so a reduced search does not fall into quiescence. If nothing was really
            // reduced, beating alpha needs no repeat at the same depth.
            Depth const d = std::max(childDepth - r, 1);
            v = -search<NullWindowNode>(pos, ss + 1, -(alpha + 1), -alpha, d, true, false);
            fullDepthSearch = v > alpha && d != childDepth;
        } else {
            fullDepthSearch = !PvNode || moveCount > 1;
        }

        if (fullDepthSearch)
            v = -searchChild<NullWindowNode>(pos, ss + 1, -(alpha + 1), -alpha, childDepth,
                                             givesCheck, !cutNode);

        // A null-window score above alpha is just a bound, so a PV node repeats the search with
        // the open window. Outside the root, a score at or above beta already cuts; the root
        // searches again for a real score.
        if (PvNode && (moveCount == 1 || (v > alpha && (rootNode || v < beta)))) {
            childPv[0] = NoMove;
            (ss + 1)->pv = childPv;
            v = -searchChild<PrincipalNode>(pos, ss + 1, -beta, -alpha, childDepth, givesCheck,
                                            false);
        }

        pos.undoMove(m);
        // Tested after the undo, so the position is restored on the way out, and before any
        // bookkeeping, so an unfinished score reaches neither the root moves nor the table.
        if (Signals.stopNow.load()) return 0;

        if (rootNode) {
            auto rm = std::find(th->rootMoveList.begin(), th->rootMoveList.end(), m);
            assert(rm != th->rootMoveList.end());
            if (moveCount == 1 || v > alpha) {
                rm->score = v;
                // Needs the root position, hence after undoMove.
                rm->extractPVFromTT(pos);
                if (moveCount > 1 && th == Threads.main()) Threads.main()->pvChangeWeight += 1.0;
            } else {
                // The score of a move that did not beat alpha is only an upper bound, so it must
                // not compete with exact scores.
                rm->score = -InfiniteScore;
            }
        }

        if (v > bestScore) {
            bestScore = v;
            if (v > alpha) {
                // Set only when alpha is raised, so after a fail low it stays NoMove although
                // bestScore has a value.
                bestMove = m;
                if (PvNode && !rootNode) updatePv(ss->pv, m, (ss + 1)->pv);
                if (PvNode && v < beta)
                    alpha = v;
                else
                    break;
            }
        }

        // A quiet move that raised alpha and was later replaced as best is not listed, so it is
        // not lowered either.
        if (quiet && m != bestMove && quietCount < 64) triedQuiets[quietCount++] = m;
    }

    // 20. No move counted.
    if (moveCount == 0) {
        // The skipped move was the only one. Returning alpha, one below the singular bound, makes
        // the test succeed and extends that move.
        if (ss->skippedMove != NoMove) return alpha;
        bestScore = matedAt(ply); // no legal move loses: there is no stalemate
    } else {
        // 21. Statistics.
        Move const parentMove = (ss - 1)->playedMove;
        Square const q = parentMove.toSquare();
        if (bestMove != NoMove) {
            if (isQuiet(bestMove))
                updateStats(pos, ss, bestMove, triedQuiets, quietCount, historyBonus(depth));
            if ((ss - 1)->movesTried == 1 && isQuiet(parentMove))
                updateCMStats(ss - 1, pos.pieceAt(q), q, -historyBonus(depth + 1));
        } else if (depth >= 3 && isRealMove(parentMove) && isQuiet(parentMove)) {
            // No move here beat alpha, so the quiet move that led here did well and is raised.
            updateCMStats(ss - 1, pos.pieceAt(q), q, historyBonus(depth));
        }

        // 22.
        if (ss->skippedMove != NoMove) return bestScore;
    }

    // 23. Store.
    ScoreBound const bound = bestScore >= beta              ? LowerBound
                             : PvNode && bestMove != NoMove ? ExactBound
                                                            : UpperBound;
    // A fail low stores an upper bound without a move. In a null-window node a best move implies a
    // score of at least beta, so exact bounds come from PV nodes.
    slot->store(nodeKey, toTableScore(bestScore, ply), bound, depth, bestMove, ss->staticScore);
    return bestScore;
}

// The template's body is in this file, so other files link against these two instances.
template Score search<PrincipalNode>(Position&, Stack*, Score, Score, Depth, bool, bool);
template Score search<NullWindowNode>(Position&, Stack*, Score, Score, Depth, bool, bool);

} // namespace Search
