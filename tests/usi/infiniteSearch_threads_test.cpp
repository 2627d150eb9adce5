// "go infinite" answers only after "stop": a depth, node or time limit given with it may end the
// search early, never the wait, at one thread or several; "ponderhit" ends pondering and
// nothing else. Through a pipe to the real program (built with the test's sanitizer). Proving
// that no answer comes needs a bounded wait: each row waits a while after its limit has passed
// for a bestmove that must not come, then sends "stop" and reads the one answer.
#include <gtest/gtest.h>

#include <string>

#include "support/engineProcess.h"
#include "support/referenceRules.h"
#include "support/usiSearchChecks.h"

namespace {

using engine_process::EnginePath;
using engine_process::EngineProcess;
using engine_process::Millis;
using reference::Board;
using usi_search::judge;
using usi_search::StartSfen;

// Longer than every limit below, with room for a sanitizer build: an answer that the limit
// brought would come within it.
constexpr Millis NoAnswerWindow{1200};

struct Row {
    const char* go;
    // A line that shows the search has done its limited work, or null when the limit is a time.
    const char* doneLine;
    // Sent once doneLine is out (or right after "go"), or null.
    const char* then;
    // Whether the search answers by itself; otherwise only "stop" brings the answer.
    bool answersAlone;
};

const Row Rows[] = {
    {"go infinite btime 10000 wtime 10000 byoyomi 200", nullptr, nullptr, false},
    {"go infinite byoyomi 200", nullptr, nullptr, false},
    {"go infinite movetime 200", nullptr, nullptr, false},
    {"go infinite nodes 2000", nullptr, nullptr, false},
    {"go infinite depth 2", "info depth 2 ", nullptr, false},
    // Not pondering: the ponder hit changes nothing.
    {"go infinite depth 3", "info depth 3 ", "ponderhit", false},
    // After the ponder hit it is an infinite search.
    {"go ponder infinite depth 2", "info depth 2 ", "ponderhit", false},
    {"go ponder infinite", nullptr, "ponderhit", false},
    // A ponder search with its work done still answers at the ponder hit.
    {"go ponder depth 2", "info depth 2 ", "ponderhit", true},
};

bool isBestmove(std::string const& line) { return line.rfind("bestmove ", 0) == 0; }

TEST(InfiniteSearch, AnswersOnlyAfterStopWhateverLimitComesWithIt) {
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        EngineProcess e(EnginePath);
        ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine(threads)));
        for (Row const& row : Rows) {
            SCOPED_TRACE(row.go);
            ASSERT_TRUE(e.send("position startpos"));
            ASSERT_TRUE(e.send(row.go));
            if (row.doneLine) {
                auto lines = e.readUntilPrefix(row.doneLine);
                ASSERT_TRUE(lines) << "no " << row.doneLine;
                for (auto const& l : *lines) ASSERT_FALSE(isBestmove(l)) << l;
            }
            if (row.then) {
                ASSERT_TRUE(e.send(row.then));
            }
            if (row.answersAlone) {
                const auto move = usi_search::nextBestmove(e);
                ASSERT_TRUE(move) << "no answer after " << (row.then ? row.then : "its limit");
                EXPECT_EQ(judge(Board::fromSfen(StartSfen), *move), "");
            } else {
                const bool early = e.readUntil(isBestmove, NoAnswerWindow).has_value();
                EXPECT_FALSE(early) << "answered without stop";
                if (!early) {
                    ASSERT_TRUE(e.send("stop"));
                    const auto move = usi_search::nextBestmove(e);
                    ASSERT_TRUE(move) << "no answer after stop";
                    EXPECT_EQ(judge(Board::fromSfen(StartSfen), *move), "");
                }
            }
            // Exactly one answer: none is left for the next search.
            ASSERT_EQ(usi_search::bestmovesBeforeReadyok(e), 0);
        }
        ASSERT_TRUE(e.send("quit"));
        EXPECT_EQ(e.waitExit(), 0);
    }
}

// With the answer held back, "quit" ends the wait as "stop" does, and the program ends.
TEST(InfiniteSearch, QuitEndsTheWaitOfASearchThatReachedItsLimit) {
    EngineProcess e(EnginePath);
    ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine(2)));
    ASSERT_TRUE(e.send("position startpos"));
    ASSERT_TRUE(e.send("go infinite depth 1"));
    ASSERT_TRUE(e.readUntilPrefix("info depth 1 "));
    ASSERT_TRUE(e.send("quit"));
    auto rest = e.readToEnd();
    ASSERT_TRUE(rest);
    EXPECT_NE(rest->find("bestmove "), std::string::npos);
    EXPECT_EQ(e.waitExit(), 0);
}

} // namespace
