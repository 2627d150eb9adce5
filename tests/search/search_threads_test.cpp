// Searches on the whole pool: four threads to a fixed depth, a table full of random bytes
// followed by many short searches on one and on four threads, and a stop at a random moment.
// Every search has a timeout; a hung one aborts the test program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "search/mainThread.h"
#include "search/thread.h"
#include "search/tt.h"
#include "support/engineLists.h"
#include "support/positionCheck.h"
#include "support/searchHarness.h"
#include "support/testPositions.h"

namespace {

using namespace search_harness;
using namespace std::chrono_literals;

class PoolSearch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { initEngine(); }
    void SetUp() override {
        setOption("MultiPV", "1");
        setOption("Skill_Level", "20");
        resetSearch();
    }
    void TearDown() override { setThreads(1); }

    static Search::LimitsType depth(Depth d) {
        Search::LimitsType limits;
        limits.depthLimit = d;
        return limits;
    }
    // The main thread's root is as it was, and every helper's copy is that position again.
    static void expectRootsRestored(position_check::Snapshot const& before) {
        Position const& root = Threads.main()->rootPosition;
        EXPECT_EQ(position_check::snapshot(root), before);
        for (Thread* th : Threads) {
            EXPECT_EQ(th->rootPosition.toSFEN(), root.toSFEN()) << th->threadIndex;
            EXPECT_EQ(th->rootPosition.positionKey(), root.positionKey()) << th->threadIndex;
            EXPECT_EQ(th->rootPosition.state()->prev, root.state()->prev) << th->threadIndex;
            EXPECT_EQ(position_check::derivedStateMismatch(th->rootPosition), "")
                << th->threadIndex;
        }
    }
};

void poisonTable(std::mt19937_64& rng) {
    auto* bytes = reinterpret_cast<unsigned char*>(TT.clusters());
    std::size_t const n = TT.numClusters() * sizeof(TTBucket);
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        uint64_t const w = rng();
        std::memcpy(bytes + i, &w, 8);
    }
}

TEST_F(PoolSearch, FourThreadsToAFixedDepthGiveALegalMove) {
    setThreads(4);
    ASSERT_EQ(Threads.size(), 4u);
    for (int round = 0; round < 2; ++round)
        for (const char* sfen : {test_positions::MiddleGame, test_positions::Opening}) {
            resetSearch();
            setRoot(sfen);
            position_check::Snapshot const before =
                position_check::snapshot(Threads.main()->rootPosition);
            Result const r = runPool(depth(5), 120s);
            EXPECT_TRUE(isLegal(Threads.main()->rootPosition, r.bestMove())) << sfen;
            EXPECT_EQ(r.finishedDepth, 5) << sfen;
            EXPECT_GT(r.score(), -MateScore) << sfen;
            expectRootsRestored(before);
        }
}

TEST_F(PoolSearch, PoisonedTableGivesLegalMovesOnly) {
    std::vector<std::string> const positions =
        engine_lists::randomPlayouts(engine_lists::playoutStarts(), 30, 11);
    std::mt19937_64 rng(5);
    int searches = 0;
    for (int threads : {1, 4}) {
        setThreads(threads);
        for (std::size_t i = 0; i < positions.size() && i < 10; ++i) {
            resetSearch();
            setRoot(positions[i]);
            if (Threads.main()->rootMoveList.empty()) continue;
            poisonTable(rng);
            Result const r = runPool(depth(1 + static_cast<int>(i % 3)), 120s);
            EXPECT_TRUE(isLegal(Threads.main()->rootPosition, r.bestMove())) << positions[i];
            EXPECT_LE(r.score(), MateScore) << positions[i];
            EXPECT_GE(r.score(), -MateScore) << positions[i];
            for (Search::RootMove const& rm : r.rootMoves)
                for (Move m : rm.pv) EXPECT_NE(m, NoMove) << positions[i];
            ++searches;
        }
    }
    EXPECT_GT(searches, 14);
}

TEST_F(PoolSearch, StopAtARandomMomentLeavesEveryRootAsItWas) {
    setThreads(4);
    std::mt19937 rng(17);
    for (int round = 0; round < 4; ++round) {
        resetSearch();
        setRoot(round % 2 ? test_positions::MiddleGame : test_positions::Opening);
        position_check::Snapshot const before =
            position_check::snapshot(Threads.main()->rootPosition);
        uint64_t const stopAt = 1000 + rng() % 40000;
        // Fresh copies count from zero, so the stopper cannot see an old search's nodes.
        for (Thread* th : Threads)
            if (th != Threads.main()) th->rootPosition = Threads.main()->rootPosition;
        ASSERT_EQ(Threads.nodes_searched(), 0u);
        Search::LimitsType limits;
        limits.infiniteSearch = 1;
        // The stopper first sees this round's search under way (isSearching, read under the
        // main thread's mutex, is set after the limits cleared the signals, so its stop cannot
        // be wiped), then waits for the node count, and stops the way the command loop does and
        // wakes the main thread.
        std::thread stopper([stopAt] {
            auto const deadline = std::chrono::steady_clock::now() + 60s;
            MainThread* const mt = Threads.main();
            auto started = [mt] {
                std::lock_guard<WinMutex> lock(mt->sleepMutex);
                return mt->isSearching;
            };
            while (!started() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            while (Threads.nodes_searched() < stopAt && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            Search::requestStop();
        });
        Result const r = runPool(limits, 120s);
        stopper.join();
        EXPECT_TRUE(isLegal(Threads.main()->rootPosition, r.bestMove()));
        expectRootsRestored(before);
    }
}

} // namespace
