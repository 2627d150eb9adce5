// One move at the root of a search: its value in the current and in the previous iteration and
// its principal variation. Every search thread owns a list of them (Thread::rootMoveList):
// ThreadPool::startThinking builds the main thread's list, the main thread copies it to the
// helpers, and each thread's iterative deepening sorts its own list best first.
// Intentionally copyable; a list belongs to one thread.
#pragma once

#include <vector>

#include "board/move.h"
#include "search/common.h"

class Position;

namespace Search {

struct RootMove {
    // Both scores start at -InfiniteScore: the root search has not valued the move yet.
    explicit RootMove(Move m) : pv(1, m) {}

    // Best first: the greater score comes first. Sort root lists stably, so that moves of
    // equal score keep their order.
    bool operator<(RootMove const& other) const { return score > other.score; }
    // Root moves are found by their first move.
    bool operator==(Move m) const { return pv[0] == m; }

    // Rebuilds pv from pv[0] and the transposition table; pos is returned unchanged.
    void extractPVFromTT(Position& pos);
    // Tries to give a one-move pv a second move from the transposition table.
    bool extractPonderFromTT(Position& pos);

    Score score = -InfiniteScore;
    Score priorScore = -InfiniteScore;
    std::vector<Move> pv; // pv[0] is the root move itself and is always present
};

} // namespace Search
