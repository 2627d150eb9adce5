// Test helpers for the searches: a one-time engine start-up (tables, options, a small
// transposition table, the pool with one thread), a root set on the main thread, the main
// thread's iterative deepening run on the calling thread or the whole pool run with a timeout,
// and a prepared frame array for calling search<NT> and qsearch on one node.
// The evaluation tables stay zero, so scores are material only. Single test thread; the pool's
// threads run only inside runPool.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "board/move.h"
#include "board/position.h"
#include "search/common.h"
#include "search/rootMove.h"

namespace search_harness {

// Attack tables, keys, search tables, options, a 4 MiB table and a pool of one thread; once.
void initEngine();

// Grows or shrinks the pool through the "Threads" option.
void setThreads(int n);
// Sets an option through its table entry (its handler runs).
void setOption(std::string const& name, std::string const& value);

// Clears the table and every thread's statistics (Search::clear), the limits and the signals.
void resetSearch();

// Gives the main thread the root position and a root move for every legal move (only those in
// searchMoves when it is not empty), as the pool does for "go". Requires: a valid SFEN.
void setRoot(std::string const& sfen, std::vector<std::string> const& searchMovesUSI = {});

// What one search left on the main thread.
struct Result {
    std::vector<Search::RootMove> rootMoves; // sorted best first
    Depth finishedDepth = 0;
    uint64_t nodes = 0; // of every thread
    Move bestMove() const { return rootMoves.empty() ? NoMove : rootMoves[0].pv[0]; }
    Score score() const { return rootMoves.empty() ? -InfiniteScore : rootMoves[0].score; }
};

// The main thread's Thread::search on the calling thread (helpers not started), with the limits
// given (their goTime is set to now).
Result searchOnThisThread(Search::LimitsType limits);
Result searchToDepth(Depth depth);

// Every thread of the pool: copies the root to the helpers, wakes them, runs the main thread's
// Thread::search on its own system thread (through a wake of the main thread), and waits for
// all of them. A search that does not end within `timeout` fails the test and aborts.
Result runPool(Search::LimitsType limits, std::chrono::milliseconds timeout);

// A frame array prepared as the iterative deepening prepares it, for calling one node.
struct Frames {
    Frames();
    // The frame of a node at plyFromRoot `ply` (the root is 1); its parent frame gets
    // plyFromRoot ply - 1. Requires: 1 <= ply <= PlyLimit + 1.
    Search::Stack* at(int ply);
    Search::Stack frames[StackSize];
    Move pvBuffer[PlyLimit + 1];
};

// The legal move given as USI text in pos; NoMove when none matches.
Move moveFromUSI(Position const& pos, std::string const& usi);
std::string pvText(std::vector<Move> const& pv);
// Is m one of pos's legal moves?
bool isLegal(Position const& pos, Move m);

} // namespace search_harness
