// "isready" after searches that a depth limit and a node or time limit end together, with
// helper threads that may still be polling when the main thread is done: the answer never
// waits for a wake-up that nobody sends. Through a pipe to the real program (built with the
// test's sanitizer); every read has a timeout, so a hang fails the round instead of blocking.
#include <gtest/gtest.h>

#include <string>

#include "support/engineProcess.h"
#include "support/referenceRules.h"
#include "support/usiSearchChecks.h"

namespace {

using engine_process::EnginePath;
using engine_process::EngineProcess;
using reference::Board;
using usi_search::judge;

using usi_search::AfterOneSfen;
using usi_search::StartSfen;

struct Side {
    const char* command;
    const char* sfen;
};

Side sideOf(int i) {
    return i % 2 == 0 ? Side{"position startpos", StartSfen}
                      : Side{"position startpos moves 7g7f", AfterOneSfen};
}

constexpr int Rounds = 60;

// The search ends by itself; "isready" follows its bestmove at once.
TEST(IsreadyAfterLimits, DepthWithNodesOrTimeThenIsready) {
    const char* const searches[] = {"go depth 3 nodes 2000", "go depth 2 nodes 1",
                                    "go depth 4 movetime 20", "go depth 1 nodes 300"};
    for (int threads : {2, 3, 4}) {
        SCOPED_TRACE(threads);
        EngineProcess e(EnginePath);
        ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine(threads)));
        for (int i = 0; i < Rounds; ++i) {
            const Side side = sideOf(i);
            ASSERT_TRUE(e.send(side.command));
            ASSERT_TRUE(e.send(searches[i % 4]));
            const auto move = usi_search::nextBestmove(e);
            ASSERT_TRUE(move) << "no bestmove in round " << i;
            ASSERT_EQ(judge(Board::fromSfen(side.sfen), *move), "") << "round " << i;
            ASSERT_EQ(usi_search::bestmovesBeforeReadyok(e), 0) << "round " << i;
        }
        ASSERT_TRUE(e.send("quit"));
        EXPECT_EQ(e.waitExit(), 0);
    }
}

// "go infinite depth 1 nodes 1": the main thread completes depth 1 and waits for a stop; a
// helper still in its iteration then polls and reaches the node limit, which ends its search
// but not the wait. "isready" sent once the depth-1 block is out is answered at once, before any
// bestmove, and the search answers exactly once, on "stop".
TEST(IsreadyAfterLimits, InfiniteWithDepthAndNodesThenIsready) {
    for (int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        EngineProcess e(EnginePath);
        ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine(threads)));
        for (int i = 0; i < Rounds; ++i) {
            const Side side = sideOf(i);
            ASSERT_TRUE(e.send(side.command));
            ASSERT_TRUE(e.send("go infinite depth 1 nodes 1"));
            ASSERT_TRUE(e.readUntilPrefix("info depth 1 ")) << "round " << i;
            ASSERT_TRUE(e.send("isready"));
            auto lines = e.readUntil([](std::string const& l) { return l == "readyok"; });
            ASSERT_TRUE(lines) << "no readyok in round " << i;
            for (auto const& l : *lines)
                ASSERT_NE(l.rfind("bestmove ", 0), 0u) << "answered without stop in round " << i;
            ASSERT_TRUE(e.send("stop"));
            const auto move = usi_search::nextBestmove(e);
            ASSERT_TRUE(move) << "no bestmove after stop in round " << i;
            ASSERT_EQ(judge(Board::fromSfen(side.sfen), *move), "") << "round " << i;
            ASSERT_EQ(usi_search::bestmovesBeforeReadyok(e), 0) << "round " << i;
        }
        ASSERT_TRUE(e.send("quit"));
        EXPECT_EQ(e.waitExit(), 0);
    }
}

} // namespace
