// Time management: at the start of every search, the optimum time (whether another iteration
// is begun) and the maximum time (after which any thread stops the search), from the clock
// state of "go", the tuning options and the game ply; the elapsed measure of the running
// search; and checkTime, the rule by which a thread's periodic poll stops it. In nodes-as-time
// mode ("nodestime" not 0) every time quantity, elapsed included, is a count of nodes.
// One global `Time`. init runs on the main search thread before any helper searches; the
// helpers then only read it (checkTime from every search thread). nodeBudget is written by the
// command loop ("usinewgame") and by the main thread after a search, never during one.
// Sums and products that can pass the 32-bit range are formed in 64 bits and clamped into it.
#pragma once

#include <cstdint>

#include "board/square.h"
#include "search/common.h"

// The option values init reads, as numbers.
struct TimeOptions {
    int32_t minThink = 10;  // "Minimum_Thinking_Time"
    int32_t slowMover = 89; // "Slow_Mover", percent
    int32_t overhead = 30;  // "Move_Overhead"
    int32_t nodesTime = 0;  // "nodestime": nodes counted as one millisecond, 0 = real time
    bool ponder = false;    // "USI_Ponder"
    static TimeOptions fromOptions(); // reads the five options
};

struct TimeBudget {
    int32_t optimumMs;
    int32_t maximumMs;
};

// The importance of the move at game ply p: near 1 early in the game, falling after ply 58.
double moveImportance(int ply);

// The two budgets for a remaining time (below zero counts as zero), increment, moves to go (0:
// plan for 50), move time (0: none) and game ply. A pure function of its arguments.
TimeBudget computeTimeBudget(int32_t remaining, int32_t increment, int32_t movesLeft,
                             int32_t moveTime, int ply, TimeOptions const& opt);

class TimeManagement {
  public:
    // Sets the budgets for a search of `us` at game ply `ply`, adjusts the limits (a remaining
    // time below zero becomes zero; nodes-as-time units; a move time given with remaining time
    // folds into the budgets and is cleared) and prints the two "info string" lines.
    void init(Search::LimitsType& limits, Color us, int ply);
    void init(Search::LimitsType& limits, Color us, int ply, TimeOptions const& opt);

    // Milliseconds since the "go" line was read, or in nodes-as-time mode the 64-bit count of
    // nodes searched by all threads (so that a search past 2^31 nodes still stops).
    int64_t elapsedMs() const;

    // Nodes-as-time only: what is left of the game's budget, never below zero; 0 is unset, so a
    // spent budget is taken afresh from the next search's remaining time.
    int64_t nodeBudget = 0;
    int64_t startMs = 0; // steady-clock ms at which "go" was read
    int32_t optimumMs = 0;
    int32_t maximumMs = 0;
};

extern TimeManagement Time;

// Steady-clock milliseconds, the clock of Search::LimitsType::goTime.
int64_t steadyNowMs();

// Called by a search thread when its poll countdown runs out: raises Search::Signals.stopNow
// when the maximum time (less 9), the move time or the node limit is reached, whichever comes
// first; never while pondering. It ends the search, not the wait of an infinite one.
void checkTime();
