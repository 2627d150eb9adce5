// The pool: growing and shrinking through the "Threads" option, the node count sum, the root
// moves that startThinking builds from "searchmoves", and many fast go/stop cycles with one,
// two and four threads (also run under ThreadSanitizer). Every wait has a deadline.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/generateMoves.h"
#include "board/position.h"
#include "search/common.h"
#include "search/mainThread.h"
#include "search/thread.h"
#include "search/tt.h"
#include "support/deadline.h"
#include "support/engineLists.h"
#include "support/testPositions.h"
#include "support/testThread.h"
#include "usi/moveParse.h"
#include "usi/options.h"

namespace {

void setThreads(int n) {
    std::istringstream is("name Threads value " + std::to_string(n));
    setOption(is);
}

bool parked(Thread* th) {
    std::lock_guard<WinMutex> lock(th->sleepMutex);
    return !th->isSearching && !th->exitRequested;
}

class PoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_lists::initEngine();
        TT.resize(1);
        test_thread::registerOptionsWithThreads(1);
        Threads.init();
        ASSERT_TRUE(game.set(test_positions::Start, Threads.main()));
    }
    void TearDown() override {
        deadline::run("pool exit", [] { Threads.exit(); });
    }

    // A search that runs until "stop" once it has done its depth-1 work.
    static Search::LimitsType infiniteDepth1() {
        Search::LimitsType limits;
        limits.infiniteSearch = 1;
        limits.depthLimit = 1;
        return limits;
    }
    // The command loop's stop: raise the flags and wake a main thread that waits for it.
    static void stop() { Search::requestStop(); }
    // pv[0] of every root move of the main thread, sorted by move word.
    static std::vector<uint32_t> rootMoveWords() {
        std::vector<uint32_t> words;
        for (Search::RootMove const& rm : Threads.main()->rootMoveList)
            words.push_back(rm.pv[0].value());
        std::sort(words.begin(), words.end());
        return words;
    }

    Position game;
};

TEST_F(PoolTest, GrowingAndShrinkingCreatesInIndexOrderAndDeletesFromTheEnd) {
    deadline::run("resize", [] {
        ASSERT_EQ(Threads.size(), 1u);
        Thread* const first = Threads.main();
        EXPECT_EQ(first->threadIndex, 0u);
        EXPECT_EQ(Threads[0], first);
        for (int round = 0; round < 3; ++round) {
            setThreads(4);
            ASSERT_EQ(Threads.size(), 4u);
            std::vector<Thread*> made(Threads.begin(), Threads.end());
            for (std::size_t i = 0; i < 4; ++i) {
                EXPECT_EQ(made[i]->threadIndex, i);
                EXPECT_TRUE(parked(made[i])) << i;
            }
            EXPECT_EQ(made[0], first);
            setThreads(2);
            ASSERT_EQ(Threads.size(), 2u);
            EXPECT_EQ(Threads[0], made[0]);
            EXPECT_EQ(Threads[1], made[1]);
            setThreads(1);
            ASSERT_EQ(Threads.size(), 1u);
            EXPECT_EQ(Threads.main(), first);
        }
    });
}

TEST_F(PoolTest, MainThrowsOnAnEmptyPool) {
    deadline::run("exit", [] { Threads.exit(); });
    EXPECT_TRUE(Threads.empty());
    EXPECT_THROW(Threads.main(), std::out_of_range);
    EXPECT_EQ(Threads.nodes_searched(), 0u);
}

TEST_F(PoolTest, NodesSearchedAddsUpEveryThreadsCount) {
    setThreads(3);
    ASSERT_EQ(Threads.size(), 3u);
    EXPECT_EQ(Threads.nodes_searched(), 0u);
    // Thread i makes i + 1 moves on its own root position; each made move counts one node.
    std::vector<StateInfo> states(6);
    std::size_t next = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        Position& pos = Threads[i]->rootPosition;
        ASSERT_TRUE(pos.set(test_positions::Start, Threads[i]));
        for (std::size_t k = 0; k <= i; ++k) {
            ExtMove list[MoveListCapacity];
            ASSERT_NE(generateMoves<AllLegal>(list, pos), list);
            pos.doMove(list[0].move, states[next++]);
        }
    }
    EXPECT_EQ(Threads.nodes_searched(), 6u);
}

TEST_F(PoolTest, RootMovesAreTheLegalMovesThatSearchmovesNames) {
    setThreads(2);
    Move const p76 = usiToMoveBody(game, "7g7f");
    Move const p26 = usiToMoveBody(game, "2g2f");
    ASSERT_NE(p76, NoMove);
    ASSERT_NE(p26, NoMove);
    // Black's pawn cannot step two squares; the second is White's move.
    Move const twoSteps = makeBoardMove(6 * 9 + 6, 6 * 9 + 4, Pawn, NoPieceType, false);
    Move const whites = makeBoardMove(2 * 9 + 2, 2 * 9 + 3, Pawn, NoPieceType, false);
    ExtMove list[MoveListCapacity];
    std::vector<uint32_t> all = engine_lists::words(list, generateMoves<AllLegal>(list, game));
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 30u); // the start position's legal moves
    std::vector<uint32_t> twoLegal{p76.value(), p26.value()};
    std::sort(twoLegal.begin(), twoLegal.end());
    struct Case {
        std::vector<Move> searchMoves;
        std::vector<uint32_t> expected;
    };
    Case const cases[] = {
        {{}, all},
        {{p76, twoSteps}, {p76.value()}},
        {{twoSteps, whites}, {}},
        {{p26, p76}, twoLegal},
        {{p76, p76}, {p76.value()}},
    };
    for (Case const& c : cases) {
        Search::LimitsType limits;
        limits.depthLimit = 1;
        limits.nodeLimit = 12345;
        deadline::run("go", [&] {
            Threads.startThinking(game, limits, c.searchMoves);
            Threads.main()->wait_for_search_finished();
        });
        // An empty root list gets one NoMove root move from the main thread's search.
        std::vector<uint32_t> got = rootMoveWords();
        if (c.expected.empty() && got == std::vector<uint32_t>{NoMove.value()}) got.clear();
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(Search::Limits.depthLimit, 1);
        EXPECT_EQ(Search::Limits.nodeLimit, 12345);
        EXPECT_EQ(Threads.main()->rootPosition.positionKey(), game.positionKey());
    }
}

TEST_F(PoolTest, ManyFastGoAndStopCyclesEnd) {
    for (int n : {1, 2, 4}) {
        SCOPED_TRACE(n);
        setThreads(n);
        ASSERT_EQ(Threads.size(), static_cast<std::size_t>(n));
        deadline::run("go and stop", [&] {
            for (int cycle = 0; cycle < 60; ++cycle) {
                Threads.startThinking(game, infiniteDepth1(), {});
                // Every third stop comes as soon as "go" returns, the others once the search
                // has done its work and waits for the stop.
                if (cycle % 3 != 0) {
                    ASSERT_TRUE(
                        deadline::until([] { return Search::Signals.stopAtPonderhit.load(); }));
                }
                stop();
                Threads.main()->wait_for_search_finished();
                for (Thread* th : Threads) EXPECT_TRUE(parked(th));
            }
        });
    }
}

TEST_F(PoolTest, GoRightAfterStopWaitsForThePreviousSearchBeforeClearingTheSignals) {
    setThreads(2);
    deadline::run("stop then go", [&] {
        Threads.startThinking(game, infiniteDepth1(), {});
        for (int cycle = 0; cycle < 30; ++cycle) {
            ASSERT_TRUE(deadline::until([] { return Search::Signals.stopAtPonderhit.load(); }));
            stop();
            Threads.startThinking(game, infiniteDepth1(), {});
            // The new search must not see the old stop: it does its work and then waits.
            ASSERT_TRUE(deadline::until([] { return Search::Signals.stopAtPonderhit.load(); }));
            EXPECT_FALSE(Search::Signals.stopNow.load());
            EXPECT_FALSE(parked(Threads.main()));
        }
        stop();
        Threads.main()->wait_for_search_finished();
    });
}

} // namespace
