// Searches driven through a pipe, with the races a front end provokes: ponderhit right after
// "go ponder", stop right after "go infinite", very short clocks with "stop" right after the
// bestmove, "quit" and the end of input during a search, and the commands that arrive while a
// search runs. Each race runs a few hundred times in one session; every read has a timeout.
// Positions alternate between the two sides to move, so a bestmove that belongs to another
// search shows up as an illegal move. The program is built with the test's sanitizer, so its
// exit status 0 also says that the sanitizer found nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

#include "support/engineProcess.h"
#include "support/evalFiles.h"
#include "support/referenceRules.h"
#include "support/usiSearchChecks.h"

namespace {

using engine_process::EnginePath;
using engine_process::EngineProcess;
using reference::Board;
using usi_search::judge;
using usi_search::nextBestmove;

using usi_search::StartSfen;

struct Side {
    const char* command;
    Board board;
};

// The start position and the one after 7g7f: Black's moves are never legal in the second.
Side sideOf(int i) {
    static const Board start = Board::fromSfen(StartSfen);
    static const Board after =
        Board::fromSfen("lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 1");
    return i % 2 == 0 ? Side{"position startpos", start}
                      : Side{"position startpos moves 7g7f", after};
}

void startEngine(EngineProcess& e, int threads) {
    ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine(threads)));
}

void endSession(EngineProcess& e) {
    EXPECT_EQ(usi_search::bestmovesBeforeReadyok(e), 0) << "a search answered twice";
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);
}

constexpr int Rounds = 200;

TEST(UsiSearchRaces, PonderhitRightAfterGoPonder) {
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        EngineProcess e(EnginePath);
        startEngine(e, threads);
        for (int i = 0; i < Rounds; ++i) {
            const Side side = sideOf(i);
            ASSERT_TRUE(e.send(side.command));
            // A move time given with the ponder search runs from the ponderhit; with time on the
            // clock, time management folds it into its budgets at the start of the search while
            // the ponderhit may be lengthening it.
            const char* ponders[] = {"go ponder depth 1", "go ponder byoyomi 5",
                                     "go ponder btime 20 wtime 20 byoyomi 5"};
            ASSERT_TRUE(e.send(ponders[i % 3]));
            ASSERT_TRUE(e.send("ponderhit"));
            const auto move = nextBestmove(e);
            ASSERT_TRUE(move) << "no bestmove in round " << i;
            ASSERT_EQ(judge(side.board, *move), "") << "round " << i;
        }
        endSession(e);
    }
}

TEST(UsiSearchRaces, StopRightAfterGoInfinite) {
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        EngineProcess e(EnginePath);
        startEngine(e, threads);
        for (int i = 0; i < Rounds; ++i) {
            const Side side = sideOf(i);
            ASSERT_TRUE(e.send(side.command));
            ASSERT_TRUE(e.send("go infinite"));
            ASSERT_TRUE(e.send(i % 3 == 0 ? "gameover lose" : "stop"));
            const auto move = nextBestmove(e);
            ASSERT_TRUE(move) << "no bestmove in round " << i;
            ASSERT_EQ(judge(side.board, *move), "") << "round " << i;
        }
        endSession(e);
    }
}

TEST(UsiSearchRaces, VeryShortClocksWithStopRightAfterTheBestmove) {
    EngineProcess e(EnginePath);
    startEngine(e, 1);
    const char* clocks[] = {"go btime 0 wtime 0 byoyomi 1", "go btime 1 wtime 1",
                            "go btime 10 wtime 10 binc 1 winc 1", "go movetime 1",
                            "go btime 0 wtime 0 byoyomi 0"};
    for (int i = 0; i < Rounds; ++i) {
        const Side side = sideOf(i);
        ASSERT_TRUE(e.send(side.command));
        ASSERT_TRUE(e.send(clocks[i % 5]));
        const auto move = nextBestmove(e);
        ASSERT_TRUE(move) << "no bestmove in round " << i << " for " << clocks[i % 5];
        ASSERT_EQ(judge(side.board, *move), "") << "round " << i;
        ASSERT_TRUE(e.send("stop"));
        if (i % 2) {
            ASSERT_TRUE(e.send("ponderhit"));
        }
    }
    endSession(e);
}

TEST(UsiSearchRaces, QuitDuringAPonderSearchAnswersThenExits) {
    for (int i = 0; i < 3; ++i) {
        EngineProcess e(EnginePath);
        startEngine(e, 1 + i % 2);
        const Side side = sideOf(i);
        ASSERT_TRUE(e.send(side.command));
        ASSERT_TRUE(e.send(i < 2 ? "go ponder btime 1000 wtime 1000 byoyomi 1000" : "go ponder"));
        ASSERT_TRUE(e.send("quit"));
        const auto move = nextBestmove(e);
        ASSERT_TRUE(move);
        EXPECT_EQ(judge(side.board, *move), "");
        EXPECT_EQ(e.waitExit(), 0);
    }
}

TEST(UsiSearchRaces, EndOfInputDuringASearchActsAsQuit) {
    const char* searches[] = {"go infinite", "go depth 60", "go btime 600000"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(searches[i]);
        EngineProcess e(EnginePath);
        startEngine(e, 1);
        const Side side = sideOf(i);
        ASSERT_TRUE(e.send(side.command));
        ASSERT_TRUE(e.send(searches[i]));
        e.closeInput();
        const auto move = nextBestmove(e);
        ASSERT_TRUE(move);
        EXPECT_EQ(judge(side.board, *move), "");
        EXPECT_EQ(e.waitExit(), 0);
        EXPECT_EQ(e.readToEnd(), "") << "nothing after the bestmove";
    }
}

// A command that changes what the search reads, sent while an infinite or pondering search
// runs: the search answers first, as on "stop", then the command runs. "isready" answers at
// once and leaves the search running.
TEST(UsiSearchRaces, CommandsDuringASearchEndItFirst) {
    ScratchDir dir; // "bench" finds no benchmark.sfen here
    EngineProcess e(EnginePath, {}, dir.str());
    startEngine(e, 2);
    struct Row {
        const char* command;
        std::vector<std::string> replyAfterBestmove;
    };
    const Row rows[] = {
        {"position startpos moves 2g2f", {}},
        {"setoption name USI_Hash value 3", {}},
        {"setoption name Threads value 1", {}},
        {"setoption name Threads value 2", {}},
        {"setoption name Clear_Hash", {}},
        {"usinewgame", {}},
        {"bench", {"No such option: Max_Random_Score_Diff"}},
        {"b no/such/records.csa", {}}, // its message is the book maker's
        {"go depth 1", {}},
    };
    for (int round = 0; round < 8; ++round) {
        for (auto const& row : rows) {
            for (const char* search : {"go infinite", "go ponder", "go ponder depth 1"}) {
                SCOPED_TRACE(std::string(row.command) + " during " + search);
                const Side side = sideOf(round);
                ASSERT_TRUE(e.send(side.command));
                ASSERT_TRUE(e.send(search));
                ASSERT_TRUE(e.send(row.command));
                auto lines = e.readUntilPrefix("bestmove ");
                ASSERT_TRUE(lines);
                ASSERT_EQ(judge(side.board, usi_search::bestmoveText(lines->back())), "");
                if (std::string(row.command) == "go depth 1") {
                    // The new search, on the position the first one had.
                    const auto second = nextBestmove(e);
                    ASSERT_TRUE(second);
                    ASSERT_EQ(judge(side.board, *second), "");
                }
                for (auto const& expected : row.replyAfterBestmove) {
                    auto said =
                        e.readUntil([](std::string const& l) { return l.rfind("info", 0) != 0; });
                    ASSERT_TRUE(said);
                    EXPECT_EQ(said->back(), expected);
                }
                ASSERT_EQ(usi_search::bestmovesBeforeReadyok(e), 0);
            }
        }
    }
    // isready under a running search: "readyok" comes first, the search goes on to "stop".
    for (int round = 0; round < 50; ++round) {
        const Side side = sideOf(round);
        ASSERT_TRUE(e.send(side.command));
        ASSERT_TRUE(e.send(round % 2 ? "go infinite" : "go ponder"));
        ASSERT_TRUE(e.send("isready"));
        auto ready = e.readUntil(
            [](std::string const& l) { return l == "readyok" || l.rfind("bestmove", 0) == 0; });
        ASSERT_TRUE(ready);
        ASSERT_EQ(ready->back(), "readyok");
        ASSERT_TRUE(e.send("stop"));
        const auto move = nextBestmove(e);
        ASSERT_TRUE(move);
        ASSERT_EQ(judge(side.board, *move), "");
    }
    endSession(e);
}

// "isready" reloads the evaluation files when no search runs, also right after a search's
// bestmove (stopped or ended by itself), and leaves them alone under a running search. Seen through
// the files being opened: two sparse files of the right sizes and a third of the wrong size, so
// that every load attempt opens the first two and then gives up without reading. The engine opens
// them before it answers "readyok", so the events are queued by the time the answer is read.
TEST(UsiSearchRaces, IsreadyReloadsOnlyWithoutARunningSearch) {
    ScratchDir dir;
    writeSparseFile(dir.path() / "KPP_synthesized.bin", 776402496);
    writeSparseFile(dir.path() / "KKP_synthesized.bin", 81251424);
    writeSparseFile(dir.path() / "KK_synthesized.bin", 1);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.str().c_str(), IN_OPEN), 0);
    auto opens = [watch] {
        int n = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + got;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                n += (event->mask & IN_OPEN) != 0;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return n;
    };

    EngineProcess e(EnginePath);
    ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine(2)));
    // Each load that gives up says why, before the "readyok".
    const std::string refused = std::string(engine_process::EvalNotLoaded) + dir.str() +
                                "/KK_synthesized.bin has 1 bytes, expected 52488";
    ASSERT_TRUE(e.send("setoption name Eval_Dir value " + dir.str()));
    ASSERT_EQ(e.readLine(), refused);
    EXPECT_GE(opens(), 2) << "no load by the setting";
    for (int round = 0; round < 20; ++round) {
        const Side side = sideOf(round);
        ASSERT_TRUE(e.send("isready"));
        ASSERT_EQ(e.readLine(), refused);
        ASSERT_EQ(e.readLine(), "readyok");
        EXPECT_GE(opens(), 2) << "no reload without a search, round " << round;
        ASSERT_TRUE(e.send(side.command));
        ASSERT_TRUE(e.send(round % 2 ? "go infinite" : "go ponder"));
        ASSERT_TRUE(e.send("isready"));
        auto ready = e.readUntil([](std::string const& l) { return l == "readyok"; });
        ASSERT_TRUE(ready);
        EXPECT_EQ(opens(), 0) << "reloaded under a running search, round " << round;
        EXPECT_EQ(std::count_if(ready->begin(), ready->end(), engine_process::isEvalNotLoaded), 0)
            << "round " << round;
        ASSERT_TRUE(e.send("stop"));
        const auto move = nextBestmove(e);
        ASSERT_TRUE(move);
        ASSERT_EQ(judge(side.board, *move), "");
        // A search that ends by itself has answered before its thread parks: an isready sent
        // on its bestmove finds it finishing and must still reload.
        ASSERT_TRUE(e.send(side.command));
        ASSERT_TRUE(e.send("go depth 1"));
        const auto own = nextBestmove(e);
        ASSERT_TRUE(own);
        ASSERT_EQ(judge(side.board, *own), "");
        ASSERT_TRUE(e.send("isready"));
        ASSERT_EQ(e.readLine(), refused);
        ASSERT_EQ(e.readLine(), "readyok");
        EXPECT_GE(opens(), 2) << "no reload right after a search's bestmove, round " << round;
    }
    ::close(watch);
    endSession(e);
}

} // namespace
