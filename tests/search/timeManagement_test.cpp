// Time management: the optimum and maximum times against values worked out by hand and against
// a transcription of the budget rule written here from its description (64-bit sums clamped
// into the 32-bit range); the printed lines and the changes to the limits; nodes-as-time; the
// stop rule of the periodic poll.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "search/common.h"
#include "search/thread.h"
#include "search/timeManagement.h"
#include "support/bookFiles.h"
#include "support/positionCheck.h"
#include "support/searchRun.h"
#include "support/testPositions.h"
#include "usi/options.h"

namespace {

// Checks the search's time budget in three stages, each resting on the one before. The budget
// tests compare computeTimeBudget() with fixed numbers and with reference(), a second calculation
// of the same rule. The init tests run Time.init() with stdout captured, then compare the printed
// lines, the stored times and the rewritten limits. The poll test sets those times and limits
// directly and calls checkTime() to see whether the stop flag rises. Time, Options, Threads,
// Search::Limits and Search::Signals are globals that outlive a test, so a test must set the parts
// it depends on.
constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();

// --- The rule, transcribed independently: every step recomputed from scratch, in 64 bits.

int64_t clamp32(int64_t v) {
    // Both bounds are given as int64_t, so a sum beyond 32 bits is compared at full width and then
    // saturates instead of wrapping when reference() narrows its results.
    return std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), Max32);
}

// The weight of a move at ply p falls as the game goes on: nearly 1 at ply 0, about 0.59 at ply
// 80. For a huge p the power reaches 0, and DBL_MIN keeps the weight positive so that the
// divisions in reference() never become 0 / 0.
double importance(int p) { return std::pow(1 + std::exp((p - 58.4) / 7.64), -0.183) + DBL_MIN; }

// Tries 50 horizons, keeps the smallest optimum and maximum among them, then applies pondering,
// the minimum and the move time in that order. It expects a clock that is not negative; callers
// pass 0 for an overdrawn one.
TimeBudget reference(int64_t remaining, int64_t increment, int ply, int64_t moveTime,
                     TimeOptions const& o) {
    // The loop can only lower these starting values, so before the pondering and move time steps
    // neither exceeds the remaining time, unless the minimum thinking time is larger.
    int64_t optimum = std::max<int64_t>(remaining, o.minThink);
    int64_t maximum = optimum;
    // Horizon n shares the time among n moves, this one included. With 60000 ms, an increment of
    // Max32 and the defaults, n = 1 gives t = 60000 - 90 = 59910, and adding the minimum of 10
    // gives 59920. Longer horizons include the increment and come out far larger, so n = 1
    // decides.
    for (int n = 1; n <= 50; ++n) {
        int64_t t = remaining + increment * (n - 1) - int64_t{o.overhead} * (2 + std::min(n, 40));
        // When the overhead eats the whole clock the share is 0 and the candidate is just the
        // minimum: 90 ms with an overhead of 30 leaves 90 - 30 * 3 = 0 at n = 1, hence 10.
        t = std::clamp<int64_t>(t, 0, Max32);
        double const thisMove = importance(ply) * o.slowMover / 100;
        double other = 0;
        // The side to move plays every second ply, so its later moves lie at ply + 2, ply + 4 and
        // so on. At n = 1 the loop adds nothing and this move takes all of t.
        for (int i = 1; i <= n - 1; ++i) other += importance(ply + 2 * i);
        int64_t const optCand =
            clamp32(o.minThink +
                    static_cast<int64_t>(static_cast<double>(t) * thisMove / (thisMove + other)));
        // The first ratio counts this move 7.09 times over; the second lets it take 35 percent of
        // the later moves' weight. The lower one applies. At n = 1 both are 1, so the maximum may
        // use all of t.
        double const maxRatio = std::min(7.09 * thisMove / (7.09 * thisMove + other),
                                         (thisMove + 0.35 * other) / (thisMove + other));
        int64_t const maxCand =
            clamp32(o.minThink + static_cast<int64_t>(static_cast<double>(t) * maxRatio));
        optimum = std::min(optimum, optCand);
        maximum = std::min(maximum, maxCand);
    }
    // The quarter is an integer division: 1267 + 316 = 1583. It comes after the loop, so it
    // applies once to the smallest candidate.
    if (o.ponder) optimum = clamp32(optimum + optimum / 4);
    // The cap by the maximum comes last and therefore wins. With 90 ms and pondering, 10 + 2 = 12
    // is cut back to the maximum of 10.
    optimum = std::min(std::max<int64_t>(optimum, o.minThink), maximum);
    if (moveTime != 0) {
        // A budget below the move time is first raised towards it, but not past the clock, and the
        // move time is then added on top. With 1000 ms left and a move time of 2000, both values
        // become 1000 and end at 3000. With an empty clock and 9000, they drop to 0 and end at
        // 9000.
        if (moveTime > optimum) optimum = std::min(remaining, moveTime);
        if (moveTime > maximum) maximum = std::min(remaining, moveTime);
        optimum = clamp32(optimum + moveTime);
        maximum = clamp32(maximum + moveTime);
    }
    return {static_cast<int32_t>(optimum), static_cast<int32_t>(maximum)};
}

// Leaves nodesTime as TimeOptions initialises it; the tests that count time in nodes set it on
// their own copy.
TimeOptions options(int32_t minThink, int32_t slowMover, int32_t overhead, bool ponder) {
    TimeOptions o;
    o.minThink = minThink;
    o.slowMover = slowMover;
    o.overhead = overhead;
    o.ponder = ponder;
    return o;
}

// The option defaults: "Minimum_Thinking_Time" 10, "Slow_Mover" 89, "Move_Overhead" 30.
TimeOptions const Defaults = options(10, 89, 30, false);

// The expected numbers are literals and do not pass through reference(), so a mistake in that
// transcription cannot hide a matching one in computeTimeBudget().
TEST(TimeBudget, HandWorkedCases) {
    struct Case {
        int32_t remaining, increment, moveTime;
        int ply;
        TimeOptions opt;
        int32_t optimum, maximum;
        char const* what;
    } const cases[] = {
        {60000, 0, 0, 0, Defaults, 1267, 7899, "one minute at the start"},
        {60000, 0, 0, 80, Defaults, 2693, 14892, "one minute late in the game"},
        {0, 0, 9000, 0, Defaults, 9000, 9000, "byoyomi alone"},
        {60000, 0, 0, 0, options(10, 89, 30, true), 1583, 7899, "pondering adds a quarter"},
        {90, 0, 0, 0, Defaults, 10, 10, "at most 3 x overhead: the minimum"},
        {90, 0, 0, 0, options(10, 89, 30, true), 10, 10, "... capped by the maximum"},
        {60000, 1000, 5000, 40, Defaults, 10000, 25165, "move time added to both"},
        // Sums beyond 32 bits, clamped instead of wrapping negative:
        {60000, Max32, 0, 0, Defaults, 59920, 59920, "increment x moves"},
        {Max32, 0, Max32, 0, Defaults, Max32, Max32, "budget + move time"},
        {60000, 0, 0, 0, options(Max32, 89, 30, false), Max32, Max32, "minimum + share"},
        {60000, 0, 0, 0, options(Max32, 89, 30, true), Max32, Max32, "optimum + a quarter"},
        // Time below zero counts as none: the byoyomi is the budget, or else the minimum.
        {-5000, 0, 1000, 0, Defaults, 1000, 1000, "overdrawn clock with a byoyomi"},
        {-1, 0, 9000, 0, Defaults, 9000, 9000, "one millisecond overdrawn"},
        {-5000, 0, 0, 0, Defaults, 10, 10, "overdrawn clock alone"},
        {std::numeric_limits<int32_t>::min(), 0, 1000, 0, Defaults, 1000, 1000, "the lowest"},
    };
    for (Case const& c : cases) {
        // The third argument is the number of moves to go. Zero means none was given, which leaves
        // the full horizon of 50 that reference() assumes.
        TimeBudget const b =
            computeTimeBudget(c.remaining, c.increment, 0, c.moveTime, c.ply, c.opt);
        EXPECT_EQ(b.optimumMs, c.optimum) << c.what;
        EXPECT_EQ(b.maximumMs, c.maximum) << c.what;
    }
}

TEST(TimeBudget, MatchesTheRuleOverAGridOfClockStates) {
    int32_t const remainings[] = {0, 90, 1000, 60000, 900000, 7200000, Max32};
    int32_t const increments[] = {0, 5000, Max32 / 2};
    int const plies[] = {0, 58, 80};
    int32_t const moveTimes[] = {0, 500, 9000, Max32};
    // The second setting has neither minimum nor overhead. The third has an overhead of 5000,
    // which takes 15000 ms at n = 1 alone and so empties the small clocks without an increment.
    TimeOptions const settings[] = {Defaults, options(0, 10, 0, false),
                                    options(1000, 1000, 5000, false)};
    int cases = 0;
    for (int32_t r : remainings)
        for (int32_t inc : increments)
            for (int ply : plies)
                for (int32_t mt : moveTimes)
                    for (bool ponder : {false, true})
                        for (TimeOptions o : settings) {
                            // The loop variable is a copy, so switching ponder here leaves the
                            // settings array unchanged for the next round.
                            o.ponder = ponder;
                            TimeBudget const want = reference(r, inc, ply, mt, o);
                            TimeBudget const got = computeTimeBudget(r, inc, 0, mt, ply, o);
                            ASSERT_EQ(got.optimumMs, want.optimumMs)
                                << r << " " << inc << " ply " << ply << " mt " << mt;
                            ASSERT_EQ(got.maximumMs, want.maximumMs)
                                << r << " " << inc << " ply " << ply << " mt " << mt;
                            ++cases;
                        }
    // Proves that the whole grid of 1512 combinations was compared, so a loop that ran short would
    // not pass unnoticed.
    EXPECT_EQ(cases, 7 * 3 * 3 * 4 * 2 * 3);
}

TEST(TimeBudget, TimeBelowZeroGivesTheBudgetsOfNone) {
    int32_t const negatives[] = {-1, -90, -5000, -7200000, std::numeric_limits<int32_t>::min()};
    int32_t const increments[] = {0, 5000, Max32 / 2};
    int32_t const moveTimes[] = {0, 500, 9000, Max32};
    for (int32_t r : negatives)
        for (int32_t inc : increments)
            for (int32_t mt : moveTimes)
                for (int ply : {0, 80}) {
                    // The rule gets 0, not r. With r = -5000 and a move time of 1000, its
                    // min(remaining, moveTime) would bring in the negative clock and give -4000
                    // instead of 1000.
                    TimeBudget const want = reference(0, inc, ply, mt, Defaults);
                    TimeBudget const got = computeTimeBudget(r, inc, 0, mt, ply, Defaults);
                    EXPECT_EQ(got.optimumMs, want.optimumMs) << r << " " << inc << " mt " << mt;
                    EXPECT_EQ(got.maximumMs, want.maximumMs) << r << " " << inc << " mt " << mt;
                    EXPECT_GE(got.optimumMs, 0);
                }
}

TEST(TimeBudget, MovesToGoShortenTheHorizon) {
    // With 10 moves to go only 10 moves share the time: more for this one than with 50.
    TimeBudget const ten = computeTimeBudget(60000, 0, 10, 0, 0, Defaults);
    TimeBudget const fifty = computeTimeBudget(60000, 0, 0, 0, 0, Defaults);
    EXPECT_GT(ten.optimumMs, fifty.optimumMs);
    // Asking for 80 moves to go changes nothing against the default, so the horizon stays capped
    // at 50.
    EXPECT_EQ(computeTimeBudget(60000, 0, 80, 0, 0, Defaults).optimumMs, fifty.optimumMs);
}

// --- init: what it prints and what it changes.

std::string runInit(Search::LimitsType& limits, Color us, int ply, TimeOptions const& o) {
    // The capture spans init() alone, so the returned text is exactly what init() printed. The
    // limits are passed by reference, and callers inspect afterwards what init() changed in them.
    testing::internal::CaptureStdout();
    Time.init(limits, us, ply, o);
    return testing::internal::GetCapturedStdout();
}

std::string lines(int32_t optimum, int32_t maximum) {
    return "info string optimum_search_time = " + std::to_string(optimum) +
           "\ninfo string maximum_search_time = " + std::to_string(maximum) + "\n";
}

TEST(TimeInit, PrintsTheBudgetsOfTheSideToMove) {
    struct Case {
        int32_t remaining, increment, moveTime;
        int ply;
        bool ponder;
    } const cases[] = {
        {60000, 0, 0, 0, false},      {60000, 0, 0, 80, false},    {0, 0, 9000, 0, false},
        {300000, 10000, 0, 30, true}, {1000, 0, 2000, 100, false}, {Max32, Max32, Max32, 0, true},
    };
    for (Case const& c : cases)
        for (Color us : {Black, White}) {
            // Fresh limits for each side, because init() rewrites them: a move time folded away
            // for Black would be missing for White.
            Search::LimitsType limits;
            limits.remainingTime[us] = c.remaining;
            limits.increment[us] = c.increment;
            limits.remainingTime[opposite(us)] = 1; // must not be read
            limits.increment[opposite(us)] = 777777;
            limits.moveTime = c.moveTime;
            limits.goTime = 12345;
            TimeOptions o = Defaults;
            o.ponder = c.ponder;
            TimeBudget const want = reference(c.remaining, c.increment, c.ply, c.moveTime, o);
            EXPECT_EQ(runInit(limits, us, c.ply, o), lines(want.optimumMs, want.maximumMs));
            EXPECT_EQ(Time.optimumMs, want.optimumMs);
            EXPECT_EQ(Time.maximumMs, want.maximumMs);
            EXPECT_EQ(Time.startMs, 12345);
            // A move time with remaining time is folded into the budgets; alone it stays.
            EXPECT_EQ(limits.moveTime.load(), c.remaining != 0 ? 0 : c.moveTime);
            EXPECT_EQ(limits.nodesPerMs, 0);
        }
}

TEST(TimeInit, NodesAsTimeCountsTheBudgetInNodesWithoutWrapping) {
    TimeOptions o = Defaults;
    o.nodesTime = 10000;
    // A budget of 0 marks the start of a game and makes init() take it from the clock. Time is
    // shared by the tests, so the value is cleared again at the end.
    Time.nodeBudget = 0;
    Search::LimitsType limits;
    limits.remainingTime[White] = 1000000; // x 10000 = 10^10 nodes
    limits.increment[White] = 300000;      // x 10000 = 3 x 10^9 nodes
    std::string const out = runInit(limits, White, 0, o);
    EXPECT_EQ(Time.nodeBudget, 10000000000LL);
    // The 64-bit node budget keeps all 10^10 nodes, while the 32-bit clock fields saturate at
    // Max32.
    EXPECT_EQ(limits.remainingTime[White], Max32);
    EXPECT_EQ(limits.increment[White], Max32);
    EXPECT_EQ(limits.nodesPerMs, 10000);
    TimeBudget const want = reference(Max32, Max32, 0, 0, o);
    EXPECT_EQ(out, lines(want.optimumMs, want.maximumMs));

    // A later search of the game keeps the budget the main thread corrected.
    Time.nodeBudget = 5000000;
    Search::LimitsType next;
    // Converted afresh, this clock would give 999 * 10000 = 9990000 nodes. The expected 5000000
    // shows that a nonzero budget takes precedence over the clock.
    next.remainingTime[White] = 999;
    runInit(next, White, 2, o);
    EXPECT_EQ(next.remainingTime[White], 5000000);
    Time.nodeBudget = 0;
}

TEST(TimeInit, AnOverdrawnClockLeavesTheByoyomiToBoundTheSearch) {
    for (Color us : {Black, White}) {
        Search::LimitsType limits;
        limits.remainingTime[us] = -5000;
        limits.remainingTime[opposite(us)] = -5000;
        limits.moveTime = 1000;
        EXPECT_EQ(runInit(limits, us, 0, Defaults), lines(1000, 1000));
        EXPECT_EQ(limits.remainingTime[us], 0);
        // No time left: the move time stays and stops the search by itself.
        EXPECT_EQ(limits.moveTime.load(), 1000);
    }
}

TEST(TimeInit, AMoveTimeOutsideTimeControlIsKeptBesideTheClock) {
    // Under these limits the budgets are never read; the move time is what ends the search.
    struct Case {
        // A lambda without captures converts to a plain function pointer, so each row can set a
        // different field of the limits.
        void (*set)(Search::LimitsType&);
        char const* what;
    } const cases[] = {
        {[](Search::LimitsType& l) { l.depthLimit = 10; }, "depth"},
        {[](Search::LimitsType& l) { l.mateLimit = 3; }, "mate"},
        {[](Search::LimitsType& l) { l.nodeLimit = 100000; }, "nodes"},
        {[](Search::LimitsType& l) { l.infiniteSearch = 1; }, "infinite"},
    };
    for (Case const& c : cases) {
        Search::LimitsType limits;
        limits.remainingTime[Black] = 60000;
        limits.moveTime = 1000;
        c.set(limits);
        runInit(limits, Black, 0, Defaults);
        // With the same clock but none of these limits, init() would have folded the move time
        // into the budgets and left 0 here.
        EXPECT_EQ(limits.moveTime.load(), 1000) << c.what;
    }
}

TEST(TimeInit, NodesAsTimeNeverStartsFromABudgetBelowZero) {
    TimeOptions o = Defaults;
    o.nodesTime = 1000;
    struct Case {
        // The budget before and after init(). The clock field must end up equal to the latter,
        // since init() copies the budget into it.
        int64_t budgetBefore;
        int32_t remaining;
        int64_t budgetAfter;
        char const* what;
    } const cases[] = {
        {0, -5000, 0, "an overdrawn clock sets no budget"},
        {5000000, -5000, 5000000, "the game's budget is kept"},
    };
    for (Case const& c : cases) {
        Time.nodeBudget = c.budgetBefore;
        Search::LimitsType limits;
        limits.remainingTime[Black] = c.remaining;
        limits.moveTime = 1000;
        std::string const out = runInit(limits, Black, 0, o);
        EXPECT_EQ(Time.nodeBudget, c.budgetAfter) << c.what;
        EXPECT_EQ(limits.remainingTime[Black], c.budgetAfter) << c.what;
        TimeBudget const want = reference(c.budgetAfter, 0, 0, 1000, o);
        EXPECT_EQ(out, lines(want.optimumMs, want.maximumMs)) << c.what;
    }
    Time.nodeBudget = 0;
}

TEST(TimeInit, ReadsTheFiveOptions) {
    // The option table is global and another test may already have filled it, so it is registered
    // only when empty. The checks on fresh values need options still at their defaults.
    if (Options.empty()) USI::init(Options);
    TimeOptions const fresh = TimeOptions::fromOptions();
    EXPECT_EQ(fresh.minThink, Defaults.minThink);
    EXPECT_EQ(fresh.slowMover, Defaults.slowMover);
    EXPECT_EQ(fresh.overhead, Defaults.overhead);
    EXPECT_EQ(fresh.nodesTime, 0);
    EXPECT_FALSE(fresh.ponder);
    Options.at("Minimum_Thinking_Time") = std::string("20");
    Options.at("Slow_Mover") = std::string("120");
    Options.at("Move_Overhead") = std::string("50");
    Options.at("nodestime") = std::string("0");
    Options.at("USI_Ponder") = std::string("true");
    TimeOptions const o = TimeOptions::fromOptions();
    EXPECT_EQ(o.minThink, 20);
    EXPECT_EQ(o.slowMover, 120);
    EXPECT_EQ(o.overhead, 50);
    EXPECT_EQ(o.nodesTime, 0);
    EXPECT_TRUE(o.ponder);
    Search::LimitsType limits;
    limits.remainingTime[Black] = 60000;
    testing::internal::CaptureStdout();
    // Without a TimeOptions argument init() reads the option table itself, so the printed budgets
    // must follow the values just set.
    Time.init(limits, Black, 0);
    TimeBudget const want = reference(60000, 0, 0, 0, o);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), lines(want.optimumMs, want.maximumMs));
    Options.at("USI_Ponder") = std::string("false");
    EXPECT_FALSE(TimeOptions::fromOptions().ponder);
}

// --- checkTime: which limit stops the search. The pool holds the main thread alone; its root
// position counts the nodes the pool has "searched".

struct PollCase {
    // Produced by moving Time.startMs into the past, so no test has to wait. When nodesPerMs is
    // not 0, the poll measures elapsed time in nodes and this value has no effect.
    int64_t elapsedMs; // of the clock
    int32_t maximumMs;
    int32_t moveTime;
    int64_t nodeLimit;
    int32_t depthLimit;
    bool pondering;
    int32_t nodesPerMs;
    int nodesSearched;
    bool stops;
    char const* what;
};

// The main thread's root counts exactly `nodes` nodes.
void countNodes(int nodes) {
    Position& root = Threads.main()->rootPosition;
    root = position_check::fromSFEN(test_positions::Start); // the count restarts at 0
    Move const m = book_files::legalMove(root, "7g7f");
    // Making a move adds one to the count and undoing it does not take it back, so the position
    // stays at the start while the count climbs to `nodes`.
    for (int i = 0; i < nodes; ++i) {
        StateInfo st;
        root.doMove(m, st);
        root.undoMove(m);
    }
}

TEST(CheckTime, StopsAtTheLimitThatGovernsTheSearch) {
    // With a single thread the pool's node sum equals the main thread's count, which countNodes()
    // controls.
    search_run::initEngine(1);
    PollCase const cases[] = {
        {1000, 1009, 0, 0, 0, false, 0, 0, true, "time-controlled: maximum - 9 reached"},
        {1000, 100000, 0, 0, 0, false, 0, 0, false, "time-controlled: before the maximum"},
        {0, 9, 0, 0, 0, false, 0, 0, true, "a maximum of 9 stops at the first poll"},
        {5000, 1000, 0, 0, 0, true, 0, 0, false, "never while pondering"},
        {1500, 100, 1000, 0, 0, false, 0, 0, true, "move time reached"},
        {500, 100, 100000, 0, 0, false, 0, 0, false, "move time ahead (the maximum is not used)"},
        {5000, 100, 0, 1, 0, false, 0, 0, false, "node limit: no node searched yet"},
        {5000, 100, 0, 0, 5, false, 0, 0, false, "a depth limit alone never stops"},
        {100000, 100, 0, 0, 0, false, 1, 0, false, "nodes as time: elapsed is the node count 0"},
        {100000, 5, 0, 0, 0, false, 1, 0, true, "nodes as time: 0 >= 5 - 9"},
        {0, 100, 0, 300, 0, false, 0, 300, true, "node limit reached"},
        {0, 100, 0, 301, 0, false, 0, 300, false, "node limit one node ahead"},
        {500, 100, 100000, 300, 0, false, 0, 300, true, "node limit reached, move time ahead"},
        {500, 100, 100000, 301, 0, false, 0, 300, false, "both limits ahead"},
        {1500, 100, 1000, 301, 0, false, 0, 300, true, "move time reached, node limit ahead"},
        {5000, 100, 0, 300, 0, true, 0, 300, false, "node limit reached while pondering"},
    };
    for (PollCase const& c : cases) {
        countNodes(c.nodesSearched);
        ASSERT_EQ(Threads.nodes_searched(), static_cast<uint64_t>(c.nodesSearched)) << c.what;
        // A stop left over from the previous row would make the rows that expect no stop fail and
        // the others pass without being tested.
        Search::Signals.stopNow = false;
        Search::LimitsType limits;
        limits.moveTime = c.moveTime;
        limits.nodeLimit = c.nodeLimit;
        limits.depthLimit = c.depthLimit;
        limits.pondering = c.pondering ? 1 : 0;
        limits.nodesPerMs = c.nodesPerMs;
        Search::Limits = limits;
        // Set just before the poll. Any delay only adds to the elapsed time, so rows that sit
        // exactly on a limit, such as 1000 against 1009 - 9, still stop, and the rows where the
        // clock must not stop the search leave a wide margin.
        Time.startMs = steadyNowMs() - c.elapsedMs;
        Time.maximumMs = c.maximumMs;
        checkTime();
        EXPECT_EQ(Search::Signals.stopNow.load(), c.stops) << c.what;
    }
    // Puts the node count, the stop flag and the limits back for whatever test runs next in the
    // same program.
    countNodes(0);
    Search::Signals.stopNow = false;
    Search::Limits = Search::LimitsType();
}

} // namespace
