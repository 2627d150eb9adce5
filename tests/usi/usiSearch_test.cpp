// Searches through a pipe that need no race: the margins seen in the time management's lines,
// the lengthening of a ponder move time at the ponderhit, one-shot searches, counts that do not
// fit their fields, searchmoves lists with words that are no move, and "bench" on a small file
// of its own. Every read has a timeout.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/engineProcess.h"
#include "support/evalFiles.h"
#include "support/referenceRules.h"
#include "support/usiSearchChecks.h"

namespace {

using engine_process::EnginePath;
using engine_process::EngineProcess;
using reference::Board;
using usi_search::judge;

using usi_search::AfterOneSfen;
using usi_search::StartSfen;

// The two "info string" time lines of the next search; the search is then stopped and its
// bestmove read.
std::vector<std::string> timeLines(EngineProcess& e, std::string const& position,
                                   std::string const& go) {
    EXPECT_TRUE(e.send(position));
    EXPECT_TRUE(e.send(go));
    auto lines = e.readUntilPrefix("info string maximum_search_time");
    EXPECT_TRUE(lines) << go;
    EXPECT_TRUE(e.send("stop"));
    EXPECT_TRUE(usi_search::nextBestmove(e)) << go;
    std::vector<std::string> found;
    if (lines)
        for (auto const& l : *lines)
            if (l.rfind("info string", 0) == 0 && l.find("search_time") != std::string::npos)
                found.push_back(l);
    return found;
}

std::vector<std::string> budgets(int optimum, int maximum) {
    return {"info string optimum_search_time = " + std::to_string(optimum),
            "info string maximum_search_time = " + std::to_string(maximum)};
}

TEST(UsiSearch, MarginsComeOffTheClockOfTheSideToMove) {
    EngineProcess e(EnginePath);
    ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine()));
    auto margins = [&](int byoyomi, int inc) {
        EXPECT_TRUE(e.send("setoption name Byoyomi_Margin value " + std::to_string(byoyomi)));
        EXPECT_TRUE(e.send("setoption name Inc_Margin value " + std::to_string(inc)));
    };
    const std::string black = "position startpos", white = "position startpos moves 7g7f";
    // A byoyomi alone: both budgets are the move time less the margin.
    margins(0, 3000);
    EXPECT_EQ(timeLines(e, black, "go btime 0 wtime 0 byoyomi 1000"), budgets(1000, 1000));
    margins(100, 3000);
    EXPECT_EQ(timeLines(e, black, "go btime 0 wtime 0 byoyomi 1000"), budgets(900, 900));
    // A margin past the byoyomi leaves the smallest positive move time: 1 ms on top of the
    // minimum thinking time of 10, never a negative budget.
    margins(5000, 3000);
    EXPECT_EQ(timeLines(e, black, "go btime 0 wtime 0 byoyomi 1000"), budgets(11, 11));
    margins(2147483647, 3000);
    EXPECT_EQ(timeLines(e, black, "go btime 0 wtime 0 byoyomi 1000"), budgets(11, 11));

    // The increment margin comes off the remaining time of the side to move only: the same
    // budgets as that time sent less the margin with no margin.
    struct Row {
        std::string position, withMargin, withoutMargin;
    };
    const Row rows[] = {
        {black, "go btime 60000 wtime 60000 binc 10000 winc 10000",
         "go btime 57000 wtime 60000 binc 10000 winc 10000"},
        {white, "go btime 60000 wtime 60000 binc 10000 winc 10000",
         "go btime 60000 wtime 57000 binc 10000 winc 10000"},
        {black, "go btime 60000 wtime 60000 winc 10000", "go btime 60000 wtime 60000 winc 10000"},
        {black, "go btime 60000 wtime 60000 byoyomi 5000 binc 10000",
         "go btime 60000 wtime 60000 byoyomi 5000 binc 10000"},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.withMargin);
        margins(0, 3000);
        const auto lines = timeLines(e, row.position, row.withMargin);
        margins(0, 0);
        EXPECT_EQ(lines, timeLines(e, row.position, row.withoutMargin));
        EXPECT_EQ(lines.size(), 2u);
    }
    EXPECT_EQ(usi_search::bestmovesBeforeReadyok(e), 0);
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);
}

// "go ponder" with a move time: the time spent pondering is added at the ponderhit, so the
// search still has its whole move time after it (here the ponder lasts longer than the move
// time, which would otherwise stop the search at once).
TEST(UsiSearch, PonderhitGivesTheWholeMoveTimeAfterIt) {
    EngineProcess e(EnginePath);
    ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine()));
    ASSERT_TRUE(e.send("position startpos"));
    ASSERT_TRUE(e.send("go ponder btime 0 wtime 0 byoyomi 300"));
    // The search has started once it has printed its budgets.
    ASSERT_TRUE(e.readUntilPrefix("info string maximum_search_time"));
    // The opponent thinks for a while: this is the time being measured, not a synchronisation.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto hit = std::chrono::steady_clock::now();
    ASSERT_TRUE(e.send("ponderhit"));
    const auto move = usi_search::nextBestmove(e);
    const auto after = std::chrono::steady_clock::now() - hit;
    ASSERT_TRUE(move);
    EXPECT_EQ(judge(Board::fromSfen(StartSfen), *move), "");
    EXPECT_GE(after, std::chrono::milliseconds(250));
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);
}

// After a malformed "position" or "go" the engine is still ready and answers a legal move for
// the position that stands.
TEST(UsiSearch, MalformedCommandsLeaveALegalAnswer) {
    const char* const Before = "4k4/9/9/9/9/9/9/9/4K4 b G 1";
    struct Row {
        const char* command;
        const char* sfenAfter;
    };
    const Row rows[] = {
        {"position nonsense", Before},
        {"position sfen", Before},
        {"position sfen 4k4/9/9/9/9/9/9/9/4K4 q G 1 moves G*5b", Before},
        {"position sfen lnsgkgsnl1p/9/9/9/9/9/9/9/4K4 b - 1", Before},
        {"position sfen \xff\xfe/9/9/9/9/9/9/9/4K4 b - 1 moves 5i5h", Before},
        {"position startpos moves 7g7f 7g7f 3c3d", AfterOneSfen},
        {"position startpos moves 7g7f \xe3\x81\x82", AfterOneSfen},
        {"position startpos moves 7g7f+ 3c3d", StartSfen},
        {"go depth", Before},
        {"go searchmoves", Before},
        {"go movetime abc depth 1", Before},
        {"go \xff\xfe depth 1 nodes -5", Before},
    };
    EngineProcess e(EnginePath);
    ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine()));
    for (auto const& row : rows) {
        SCOPED_TRACE(row.command);
        ASSERT_TRUE(e.send(std::string("position sfen ") + Before));
        const bool isGo = std::string(row.command).rfind("go", 0) == 0;
        ASSERT_TRUE(e.send(row.command));
        if (isGo) {
            // A go that read no limit searches until stopped.
            ASSERT_TRUE(e.send("stop"));
            const auto first = usi_search::nextBestmove(e);
            ASSERT_TRUE(first);
            EXPECT_EQ(judge(Board::fromSfen(row.sfenAfter), *first), "");
        }
        EXPECT_EQ(usi_search::bestmovesBeforeReadyok(e), 0);
        ASSERT_TRUE(e.send("go depth 1"));
        const auto move = usi_search::nextBestmove(e);
        ASSERT_TRUE(move);
        EXPECT_EQ(judge(Board::fromSfen(row.sfenAfter), *move), "");
    }
    EXPECT_EQ(usi_search::bestmovesBeforeReadyok(e), 0);
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);
}

TEST(UsiSearch, OneShotSearchesAnswerAndEnd) {
    struct Row {
        std::vector<std::string> arguments;
        int searchedTo; // a depth the search must show before its answer; 0: no claim
    };
    const Row rows[] = {
        {{"go", "depth", "3"}, 3},
        {{"go", "btime", "0", "wtime", "0", "byoyomi", "10"}, 1},
        // No input can bring a "stop": the end of the argument pass stops them.
        {{"go", "infinite"}, 0},
        {{"go", "ponder"}, 0},
        {{"go", "mate", "3"}, 0},
        {{"go", "ponder", "mate", "3", "depth", "2"}, 0},
        // Searches with a limit of their own are left to reach it.
        {{"go", "mate", "3", "depth", "2"}, 2},
        {{"go", "mate", "3", "nodes", "20000"}, 1},
    };
    for (auto const& row : rows) {
        std::string text;
        for (auto const& a : row.arguments) text += a + " ";
        SCOPED_TRACE(text);
        EngineProcess e(EnginePath, row.arguments);
        auto lines = e.readUntilPrefix("bestmove ");
        ASSERT_TRUE(lines) << "no bestmove; the program still searches";
        EXPECT_EQ(judge(Board::fromSfen(StartSfen), usi_search::bestmoveText(lines->back())), "");
        if (row.searchedTo > 0) {
            const std::string depth = "info depth " + std::to_string(row.searchedTo) + " ";
            EXPECT_TRUE(std::any_of(lines->begin(), lines->end(),
                                    [&](std::string const& l) { return l.rfind(depth, 0) == 0; }))
                << "no line of depth " << row.searchedTo;
        }
        EXPECT_EQ(e.readToEnd(), "");
        EXPECT_EQ(e.waitExit(), 0);
    }
}

// Counts the engine cannot use as sent still give a searched answer, without "stop": a
// negative depth, node or mate count is no limit, and a value too large for its field
// saturates without losing the words after it. Here the only good move takes the loose rook;
// the first move generated, which an unsearched answer would give, is 1g1f.
TEST(UsiSearch, NegativeAndOversizedCountsStillGiveASearchedAnswer) {
    const char* const LooseRook = "position sfen 4k4/9/9/9/9/9/8P/5r3/4K4 b - 1";
    const char* const rows[] = {
        "go depth -1",
        "go nodes -1",
        "go mate -1",
        "go depth -2147483649 nodes -5 mate -7",
        "go depth 2147483648 movetime 200",
        "go nodes 99999999999999999999 movetime 200",
        "go mate 99999999999 movetime 200",
    };
    EngineProcess e(EnginePath);
    ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine()));
    for (const char* go : rows) {
        SCOPED_TRACE(go);
        ASSERT_TRUE(e.send(LooseRook));
        ASSERT_TRUE(e.send(go));
        auto move = usi_search::nextBestmove(e);
        if (!move) {
            ADD_FAILURE() << "no answer without stop";
            ASSERT_TRUE(e.send("stop"));
            move = usi_search::nextBestmove(e);
            ASSERT_TRUE(move);
        }
        EXPECT_EQ(*move, "5i4h");
    }
    EXPECT_EQ(usi_search::bestmovesBeforeReadyok(e), 0);
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);
}

// A clock value too large for 32 bits counts as the largest one, and the words after it still
// count: the same time lines as that largest value sent.
TEST(UsiSearch, OversizedClockValuesSaturateAndTheWordsAfterThemCount) {
    EngineProcess e(EnginePath);
    ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine()));
    const std::pair<const char*, const char*> rows[] = {
        {"go btime 99999999999 wtime 0 byoyomi 200", "go btime 2147483647 wtime 0 byoyomi 200"},
        {"go wtime 99999999999 btime 1000 byoyomi 200",
         "go wtime 2147483647 btime 1000 byoyomi 200"},
        {"go binc 99999999999 btime 60000 wtime 60000",
         "go binc 2147483647 btime 60000 wtime 60000"},
        {"go btime -99999999999 wtime 0 byoyomi 200", "go btime -2147483648 wtime 0 byoyomi 200"},
    };
    for (auto const& [sent, same] : rows) {
        SCOPED_TRACE(sent);
        const auto lines = timeLines(e, "position startpos", sent);
        EXPECT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines, timeLines(e, "position startpos", same));
    }
    EXPECT_EQ(usi_search::bestmovesBeforeReadyok(e), 0);
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);
}

// Words of a searchmoves list that are no legal move here are left out; when none is left,
// every legal move is searched.
TEST(UsiSearch, SearchmovesKeepsOnlyTheLegalMoves) {
    struct Row {
        const char* position;
        const char* go;
        const char* sfen;     // the position, for judging the answer
        const char* expected; // the only move the list allows, or null for any legal move
    };
    const Row rows[] = {
        {"position startpos moves 7g7f", "go depth 3 searchmoves 7g7f", AfterOneSfen, nullptr},
        {"position startpos moves 7g7f", "go depth 3 searchmoves 7g7f zz 3c3d", AfterOneSfen,
         "3c3d"},
        {"position startpos", "go depth 3 searchmoves 3c3d 2g2f", StartSfen, "2g2f"},
        {"position startpos", "go depth 2 searchmoves 2g2f+ depth 5", StartSfen, nullptr},
    };
    EngineProcess e(EnginePath);
    ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine()));
    for (auto const& row : rows) {
        SCOPED_TRACE(row.go);
        ASSERT_TRUE(e.send(row.position));
        ASSERT_TRUE(e.send(row.go));
        const auto move = usi_search::nextBestmove(e);
        ASSERT_TRUE(move);
        EXPECT_NE(*move, "resign");
        EXPECT_EQ(judge(Board::fromSfen(row.sfen), *move), "");
        if (row.expected) {
            EXPECT_EQ(*move, row.expected);
        }
    }
    EXPECT_EQ(usi_search::bestmovesBeforeReadyok(e), 0);
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);
}

TEST(UsiSearch, BenchSearchesEachLineOfItsFileInTurn) {
    ScratchDir dir;
    {
        std::ofstream file(dir.path() / "benchmark.sfen", std::ios::binary);
        // The second line ends in CR LF, as a file written on another system would.
        file << "startpos\nstartpos moves 7g7f\r\n";
    }
    EngineProcess e(EnginePath, {}, dir.str());
    ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine(2)));
    // Each search gets 10000 ms less the margin: 1 ms.
    ASSERT_TRUE(e.send("setoption name Byoyomi_Margin value 9999"));
    ASSERT_TRUE(e.send("bench"));
    EXPECT_EQ(e.readLine(),
              std::string(engine_process::EvalNotLoaded) + "directory no/such/dir does not exist");
    EXPECT_EQ(e.readLine(), "No such option: Max_Random_Score_Diff");
    const std::pair<const char*, const char*> expected[] = {{"startpos", StartSfen},
                                                            {"startpos moves 7g7f", AfterOneSfen}};
    for (auto const& [line, sfen] : expected) {
        EXPECT_EQ(e.readLine(), line);
        auto lines = e.readUntilPrefix("bestmove ");
        ASSERT_TRUE(lines);
        for (auto const& l : *lines)
            EXPECT_EQ(l.rfind("info", 0) == 0 || &l == &lines->back(), true) << l;
        EXPECT_EQ(judge(Board::fromSfen(sfen), usi_search::bestmoveText(lines->back())), "");
    }
    // The game position is the file's last line, and the searches used one thread.
    ASSERT_TRUE(e.send("d"));
    auto board = e.readUntilPrefix("key = ");
    ASSERT_TRUE(board);
    EXPECT_EQ((*board)[7], "P7+FU+FU * +FU+FU+FU+FU+FU+FU");
    EXPECT_EQ(usi_search::bestmovesBeforeReadyok(e), 0);
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);
}

} // namespace
