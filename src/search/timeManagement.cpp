#include "search/timeManagement.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>

#include "search/syncCout.h"
#include "search/thread.h"
#include "usi/options.h"

TimeManagement Time;

namespace {

constexpr int64_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t Int32Max = std::numeric_limits<int32_t>::max();

int32_t clampTo32(int64_t v) { return static_cast<int32_t>(std::clamp(v, Int32Min, Int32Max)); }

constexpr int MoveHorizon = 50;
constexpr double MaxRatio = 7.09;   // how much more than its share the maximum may take
constexpr double StealRatio = 0.35; // ... and how much of the later moves' time
constexpr double SmallestNormal = 2.2250738585072014e-308;

} // namespace

double moveImportance(int ply) {
    // Never 0, so that a share this / (this + other) is always defined.
    return std::pow(1 + std::exp((ply - 58.4) / 7.64), -0.183) + SmallestNormal;
}

TimeBudget computeTimeBudget(int32_t remaining, int32_t increment, int32_t movesLeft,
                             int32_t moveTime, int ply, TimeOptions const& opt) {
    remaining = std::max(remaining, 0); // an overdrawn clock has no time left, not less
    int32_t optimum = std::max(remaining, opt.minThink);
    int32_t maximum = optimum;
    int const horizon = movesLeft == 0 ? MoveHorizon : std::min(movesLeft, MoveHorizon);

    double const thisMove = moveImportance(ply) * opt.slowMover / 100;
    double otherMoves = 0; // the importance of the n - 1 own moves after this one
    for (int n = 1; n <= horizon; ++n) {
        if (n > 1) otherMoves += moveImportance(ply + 2 * (n - 1));
        int64_t const t64 = int64_t{remaining} + int64_t{increment} * (n - 1) -
                            int64_t{opt.overhead} * (2 + std::min(n, 40));
        double const t = static_cast<double>(std::clamp<int64_t>(t64, 0, Int32Max));
        // Both shares are at most 1, so each product fits 32 bits; the sums need not.
        double const optShare = t * thisMove / (thisMove + otherMoves);
        double const maxShare =
            t * std::min(MaxRatio * thisMove / (MaxRatio * thisMove + otherMoves),
                         (thisMove + StealRatio * otherMoves) / (thisMove + otherMoves));
        int32_t const optCandidate =
            clampTo32(int64_t{opt.minThink} + static_cast<int32_t>(optShare));
        int32_t const maxCandidate =
            clampTo32(int64_t{opt.minThink} + static_cast<int32_t>(maxShare));
        optimum = std::min(optimum, optCandidate);
        maximum = std::min(maximum, maxCandidate);
    }

    if (opt.ponder) optimum = clampTo32(int64_t{optimum} + optimum / 4);
    optimum = std::min(std::max(optimum, opt.minThink), maximum);

    if (moveTime != 0) {
        if (moveTime > optimum) optimum = std::min(remaining, moveTime);
        if (moveTime > maximum) maximum = std::min(remaining, moveTime);
        optimum = clampTo32(int64_t{optimum} + moveTime);
        maximum = clampTo32(int64_t{maximum} + moveTime);
    }
    return {optimum, maximum};
}

TimeOptions TimeOptions::fromOptions() {
    TimeOptions opt;
    opt.minThink = int(Options.at("Minimum_Thinking_Time"));
    opt.slowMover = int(Options.at("Slow_Mover"));
    opt.overhead = int(Options.at("Move_Overhead"));
    opt.nodesTime = int(Options.at("nodestime"));
    opt.ponder = int(Options.at("USI_Ponder")) != 0;
    return opt;
}

void TimeManagement::init(Search::LimitsType& limits, Color us, int ply) {
    init(limits, us, ply, TimeOptions::fromOptions());
}

void TimeManagement::init(Search::LimitsType& limits, Color us, int ply, TimeOptions const& opt) {
    // Below zero is no time left: the byoyomi, if any, then bounds the search by itself.
    limits.remainingTime[us] = std::max(limits.remainingTime[us], 0);
    if (opt.nodesTime != 0) {
        if (nodeBudget == 0) nodeBudget = int64_t{limits.remainingTime[us]} * opt.nodesTime;
        limits.remainingTime[us] = clampTo32(nodeBudget);
        limits.increment[us] = clampTo32(int64_t{limits.increment[us]} * opt.nodesTime);
        limits.nodesPerMs = opt.nodesTime;
    }
    startMs = limits.goTime;

    int32_t const moveTime = limits.moveTime.load(std::memory_order_relaxed);
    TimeBudget const b = computeTimeBudget(limits.remainingTime[us], limits.increment[us],
                                           limits.movesLeft, moveTime, ply, opt);
    optimumMs = b.optimumMs;
    maximumMs = b.maximumMs;
    // With remaining time the move time is now part of the budgets; without, it bounds the
    // search by itself. So it does under a depth, mate, node or infinite limit, which keeps the
    // search out of time control: the budgets would never be read, and folding the move time
    // into them would leave the search bound by nothing.
    if (moveTime != 0 && limits.remainingTime[us] != 0 && limits.onlyTimeLimits()) {
        int32_t expected = moveTime; // a ponderhit that lengthened it meanwhile keeps it
        limits.moveTime.compare_exchange_strong(expected, 0, std::memory_order_relaxed);
    }

    std::cout << OutputLock << "info string optimum_search_time = " << optimumMs << std::endl
              << OutputUnlock;
    std::cout << OutputLock << "info string maximum_search_time = " << maximumMs << std::endl
              << OutputUnlock;
}

int64_t steadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t TimeManagement::elapsedMs() const {
    if (Search::Limits.nodesPerMs != 0) return static_cast<int64_t>(Threads.nodes_searched());
    return steadyNowMs() - startMs;
}

void checkTime() {
    Search::LimitsType const& limits = Search::Limits;
    int64_t const elapsed = Time.elapsedMs();
    if (limits.pondering.load(std::memory_order_relaxed)) return;
    bool stop = false;
    if (limits.timeControlled()) {
        stop = elapsed >= int64_t{Time.maximumMs} - 9;
    } else {
        int32_t const moveTime = limits.moveTime.load(std::memory_order_relaxed);
        // Whichever of the two limits comes first stops the search.
        if (moveTime != 0 && elapsed >= moveTime)
            stop = true;
        else if (limits.nodeLimit != 0)
            stop = Threads.nodes_searched() >= static_cast<uint64_t>(limits.nodeLimit);
    }
    // Only the search ends here: a pondering or infinite search still waits for its answer to
    // be wanted.
    if (stop) Search::Signals.stopNow.store(true);
}
