// Limits of "go" seen through a pipe to the real program: a node limit given with a move time
// (or a byoyomi) ends the search at the nodes, well before the time; a clock below zero leaves
// the byoyomi as the budget. The search's own count of nodes in its last info line measures
// where it stopped, never the wall clock. Every read has a timeout.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/engineProcess.h"
#include "support/referenceRules.h"
#include "support/usiSearchChecks.h"

namespace {

using engine_process::EnginePath;
using engine_process::EngineProcess;
using reference::Board;
using usi_search::judge;

using usi_search::StartSfen;

// The " nodes N" field of an info line.
std::optional<uint64_t> nodesOf(std::string const& line) {
    const size_t at = line.find(" nodes ");
    if (line.rfind("info ", 0) != 0 || at == std::string::npos) return std::nullopt;
    return std::stoull(line.substr(at + 7));
}

TEST(SearchLimits, ANodeLimitWithAMoveTimeStopsAtTheNodes) {
    // The poll comes every few nodes at this limit; the other thread may add a few more.
    constexpr uint64_t Limit = 5000, Slack = 1000;
    const char* const searches[] = {"go movetime 4000 nodes 5000",
                                    "go btime 0 wtime 0 byoyomi 3000 nodes 5000",
                                    "go nodes 5000 movetime 4000"};
    for (int threads : {1, 2}) {
        EngineProcess e(EnginePath);
        auto options = usi_search::smallEngine(threads);
        options.emplace_back("PvInterval", "0"); // every iteration's block, the last one too
        ASSERT_TRUE(engine_process::startSession(e, options));
        for (const char* go : searches) {
            SCOPED_TRACE(std::string(go) + " with threads " + std::to_string(threads));
            ASSERT_TRUE(e.send("position startpos"));
            ASSERT_TRUE(e.send(go));
            auto lines = e.readUntilPrefix("bestmove ");
            ASSERT_TRUE(lines);
            ASSERT_EQ(judge(Board::fromSfen(StartSfen), usi_search::bestmoveText(lines->back())),
                      "");
            std::optional<uint64_t> last;
            for (auto const& l : *lines)
                if (auto n = nodesOf(l)) last = n;
            ASSERT_TRUE(last) << "no info line with nodes";
            EXPECT_LE(*last, Limit + Slack);
        }
        ASSERT_TRUE(e.send("quit"));
        EXPECT_EQ(e.waitExit(), 0);
    }
}

TEST(SearchLimits, AClockBelowZeroLeavesTheByoyomiAsTheBudget) {
    EngineProcess e(EnginePath);
    ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine()));
    struct Row {
        const char* position;
        const char* go;
        int budget;
    };
    const Row rows[] = {
        {"position startpos", "go btime -5000 wtime -5000 byoyomi 1000", 1000},
        {"position startpos moves 7g7f", "go btime 60000 wtime -1 byoyomi 500", 500},
        {"position startpos", "go btime -1 wtime 60000 byoyomi 200", 200},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.go);
        ASSERT_TRUE(e.send(row.position));
        ASSERT_TRUE(e.send(row.go));
        // The byoyomi ends the search by itself: no "stop" is sent.
        auto lines = e.readUntilPrefix("bestmove ");
        ASSERT_TRUE(lines);
        std::vector<std::string> budgets;
        for (auto const& l : *lines)
            if (l.rfind("info string ", 0) == 0 && l.find("_search_time = ") != std::string::npos)
                budgets.push_back(l);
        EXPECT_EQ(budgets, (std::vector<std::string>{
                               "info string optimum_search_time = " + std::to_string(row.budget),
                               "info string maximum_search_time = " + std::to_string(row.budget)}));
    }
    EXPECT_EQ(usi_search::bestmovesBeforeReadyok(e), 0);
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);
}

TEST(SearchLimits, AByoyomiBesideTheClockStillEndsASearchOutOfTimeControl) {
    // A mate or node count keeps the search out of time control; the byoyomi must still end it.
    const char* const searches[] = {"go btime 1000 wtime 1000 byoyomi 300 mate 3",
                                    "go btime 60000 wtime 60000 byoyomi 300 nodes 2000000000"};
    EngineProcess e(EnginePath);
    ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine()));
    for (const char* go : searches) {
        SCOPED_TRACE(go);
        ASSERT_TRUE(e.send("position startpos"));
        ASSERT_TRUE(e.send(go));
        auto lines = e.readUntilPrefix("bestmove "); // no "stop" is sent
        ASSERT_TRUE(lines) << "no bestmove without stop";
        EXPECT_EQ(judge(Board::fromSfen(StartSfen), usi_search::bestmoveText(lines->back())), "");
    }
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);

    // Given as arguments, the same search ends and so does the program.
    EngineProcess oneShot(EnginePath,
                          {"go", "btime", "1000", "wtime", "1000", "byoyomi", "300", "mate", "3"});
    auto out = oneShot.readToEnd();
    ASSERT_TRUE(out) << "the program did not end";
    EXPECT_NE(out->find("\nbestmove "), std::string::npos);
    EXPECT_EQ(oneShot.waitExit(), 0);
}

} // namespace
