#include "search/history.h"

#include <algorithm>
#include <cassert>

#include "search/thread.h"
#include "search/tt.h"

void PieceSquareScores::fill(int32_t v) {
    std::fill(&values[0][0], &values[0][0] + sizeof values / sizeof(int32_t), v);
}

void FromToHistory::clear() {
    std::fill(&values[0][0][0], &values[0][0][0] + sizeof values / sizeof(int32_t), 0);
}

void CounterMoveTable::clear() {
    std::fill(&values[0][0], &values[0][0] + sizeof values / sizeof(Move), NoMove);
}

void ReplyHistory::clear() {
    for (auto& row : slices)
        for (PieceSquareScores& slice : row) slice.fill(0);
    // Read as the contribution of a frame that holds no real move.
    sentinel()->fill(-1);
}

namespace {

// The reply entry [pc][to] of the frames 1, 2 and 4 plies above ss that hold a real move.
inline void updateReplies(Search::Stack* ss, Piece pc, Square to, int bonus) {
    for (int back : {1, 2, 4}) {
        Search::Stack* const frame = ss - back;
        if (isRealMove(frame->playedMove)) {
            int32_t& v = (*frame->replyScores)[pc][to];
            v = historyUpdated(v, bonus, ReplyDivisor);
        }
    }
}

} // namespace

void updateCMStats(Search::Stack* ss, Piece piece, Square square, int bonus) {
    updateReplies(ss, piece, square, bonus);
}

void updateStats(Position const& pos, Search::Stack* ss, Move move, Move* quiets, int quietCount,
                 int bonus) {
    assert(quietCount >= 0);
    assert(pos.thread() != nullptr);
    // The killers stay distinct: a move already first is not copied into the second place.
    if (ss->killerMoves[0] != move) {
        ss->killerMoves[1] = ss->killerMoves[0];
        ss->killerMoves[0] = move;
    }

    Thread& th = *pos.thread();
    const Color us = pos.colorToMove();
    int32_t& fromTo = th.fromToHistory.of(us, move);
    fromTo = historyUpdated(fromTo, bonus, FromToDivisor);
    updateReplies(ss, pos.movedPiece(move), move.toSquare(), bonus);

    const Move previous = (ss - 1)->playedMove;
    if (isRealMove(previous)) {
        const Square q = previous.toSquare();
        th.counterMoveTable[pos.pieceAt(q)][q] = move;
    }

    for (int i = 0; i < quietCount; ++i) {
        const Move x = quiets[i];
        int32_t& v = th.fromToHistory.of(us, x);
        v = historyUpdated(v, -bonus, FromToDivisor);
        updateReplies(ss, pos.movedPiece(x), x.toSquare(), -bonus);
    }
}

namespace Search {

void clear() {
    // The table's generation stays: entries of earlier searches are gone anyway.
    TT.clear();
    for (Thread* th : Threads) {
        th->fromToHistory.clear();
        th->counterMoveTable.clear();
        th->replyHistory.clear();
        // Its next search node restarts the time-poll countdown.
        th->pollResetRequested.store(true);
    }
    // The next time decision has no earlier score to compare with. (The pool is empty only
    // before start-up has made it.)
    if (!Threads.empty()) Threads.main()->lastSearchScore = InfiniteScore;
}

} // namespace Search
