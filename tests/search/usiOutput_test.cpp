// The score text and the info block of the search output, as tables of cases.
#include "search/usiOutput.h"

#include <cctype>

#include <gtest/gtest.h>

#include "search/thread.h"
#include "search/timeManagement.h"
#include "support/bookFiles.h"
#include "support/positionCheck.h"
#include "support/searchRun.h"
#include "support/testPositions.h"

namespace {

// Only a mate found within the height limit (|v| >= 32472) reads as one; the repetition's bound
// 32344 and the values a table slot derives from it, up to 32471, are centipawns.
TEST(ScoreToUSI, CentipawnsAndMates) {
    struct Case {
        Score v;
        char const* text;
    };
    // The centipawn texts equal v * 100 / 90 truncated towards zero: 89 gives 8900 / 90 = 98 and
    // 90 gives 100. The mate texts count 32600 - |v| with the sign of v, so 32472 gives 128 and
    // -32473 gives -127. The neighbours 32471 and 32472 pin the switch between the two forms, and
    // at the full 32600 both signs read "mate 0".
    Case cases[] = {
        {0, "cp 0"},         {89, "cp 98"},         {-89, "cp -98"},       {90, "cp 100"},
        {1, "cp 1"},         {-1, "cp -1"},         {32343, "cp 35936"},   {-32343, "cp -35936"},
        {32344, "cp 35937"}, {-32344, "cp -35937"}, {32471, "cp 36078"},   {-32471, "cp -36078"},
        {32472, "mate 128"}, {-32472, "mate -128"}, {-32473, "mate -127"}, {32599, "mate 1"},
        {32600, "mate 0"},   {-32599, "mate -1"},   {-32600, "mate 0"},
    };
    for (Case const& c : cases) EXPECT_EQ(scoreToUSI(c.v), c.text) << c.v;
}

// Feeds pvInfoToUSI with a root built by hand on the engine's main thread, so no search has to
// run. That thread, the clock in Time and the MultiPV option are global, so root() rewrites the
// thread's fields and TearDown puts the option back.
class PvInfoTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { search_run::initEngine(1); }

    // The main thread's root: the start position with root moves 7g7f, 2g2f, 5g5f whose scores
    // and previous scores are given; pv of 7g7f holds a reply.
    Thread* root(std::vector<std::pair<Score, Score>> const& scores, std::size_t multiPvIndex) {
        Thread* th = Threads.main();
        th->rootPosition = position_check::fromSFEN(test_positions::Start);
        // Set after the assignment above, so that whatever thread the parsed position carries
        // cannot replace it.
        th->rootPosition.setThread(th);
        th->rootMoveList.clear();
        char const* moves[] = {"7g7f", "2g2f", "5g5f"};
        // Takes one to three scores: moves[] has three names, and rootMoveList[0] is read below.
        // Fewer scores give fewer root moves, which the case with MultiPV 5 needs.
        for (std::size_t i = 0; i < scores.size(); ++i) {
            Search::RootMove rm(book_files::legalMove(th->rootPosition, moves[i]));
            rm.score = scores[i].first;
            rm.priorScore = scores[i].second;
            th->rootMoveList.push_back(rm);
        }
        // The reply is legal only after 7g7f, so that move is made on a copy and rootPosition
        // stays at the start position.
        Position after = th->rootPosition;
        StateInfo st;
        after.doMove(th->rootMoveList[0].pv[0], st);
        th->rootMoveList[0].pv.push_back(book_files::legalMove(after, "3c3d"));
        th->multiPvIndex = multiPvIndex;
        th->selDepth = 7;
        return th;
    }

    // The text with the number after every given word replaced by `placeholder`.
    static std::string withoutNumber(std::string s, std::string const& word,
                                     char const* placeholder) {
        // The spaces on both sides demand a whole word, so a longer word that merely ends in it is
        // left alone.
        std::string const key = " " + word + " ";
        // The key itself stays in the text, so the next search must start behind `at` or it would
        // find the same key forever.
        for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + 1)) {
            // The range from..to spans the digits after the key: " time 12 pv" becomes " time T
            // pv".
            std::size_t from = at + key.size(), to = from;
            while (to < s.size() && std::isdigit(static_cast<unsigned char>(s[to]))) ++to;
            s.replace(from, to - from, placeholder);
        }
        return s;
    }
    static std::string withoutTime(std::string const& s) { return withoutNumber(s, "time", "T"); }

    // The option is engine-wide and would otherwise carry over into a test that does not set it.
    void TearDown() override { search_run::setOption("MultiPV", "1"); }
};

// Checks which depth, score and bound each line gets. Lines come out from the highest number down
// to 1, at most as many as MultiPV and as the root moves. A line up to multiPvIndex shows this
// depth and its score; a later one shows depth - 1 and its priorScore, or is missing at depth 1.
// Only the line at multiPvIndex is held against alpha and beta.
TEST_F(PvInfoTest, LinesBoundsAndStaleLines) {
    struct Case {
        char const* what;
        int multiPv;
        // (score, priorScore) for 7g7f, 2g2f and 5g5f in turn.
        std::vector<std::pair<Score, Score>> scores;
        std::size_t multiPvIndex;
        Depth depth;
        // The search window: a score at or above beta reads lowerbound, one at or below alpha
        // reads upperbound.
        Score alpha, beta;
        char const* text;
    };
    Case cases[] = {
        {"one line",
         1,
         {{90, 45}, {10, 20}, {0, 0}},
         0,
         5,
         -InfiniteScore,
         InfiniteScore,
         "info depth 5 seldepth 7 multipv 1 score cp 100 nodes 0 nps 0 time T pv 7g7f 3c3d"},
        {"three lines at depth 1: only the searched one",
         3,
         {{90, 45}, {10, 20}, {0, 0}},
         0,
         1,
         -InfiniteScore,
         InfiniteScore,
         "info depth 1 seldepth 7 multipv 1 score cp 100 nodes 0 nps 0 time T pv 7g7f 3c3d"},
        {"three lines at depth 2: the stale ones a depth less, with their previous scores",
         3,
         {{90, 45}, {10, 20}, {0, -9}},
         0,
         2,
         -InfiniteScore,
         InfiniteScore,
         "info depth 1 seldepth 7 multipv 3 score cp -10 nodes 0 nps 0 time T pv 5g5f\n"
         "info depth 1 seldepth 7 multipv 2 score cp 22 nodes 0 nps 0 time T pv 2g2f\n"
         "info depth 2 seldepth 7 multipv 1 score cp 100 nodes 0 nps 0 time T pv 7g7f 3c3d"},
        {"the line being searched carries the bound",
         3,
         {{90, 45}, {30, 20}, {0, -9}},
         1,
         4,
         40,
         60,
         "info depth 3 seldepth 7 multipv 3 score cp -10 nodes 0 nps 0 time T pv 5g5f\n"
         "info depth 4 seldepth 7 multipv 2 score cp 33 upperbound nodes 0 nps 0 time T pv 2g2f\n"
         "info depth 4 seldepth 7 multipv 1 score cp 100 nodes 0 nps 0 time T pv 7g7f 3c3d"},
        {"fail high",
         1,
         {{90, 45}},
         0,
         6,
         30,
         90,
         "info depth 6 seldepth 7 multipv 1 score cp 100 lowerbound nodes 0 nps 0 time T pv 7g7f "
         "3c3d"},
        {"fail low at alpha",
         1,
         {{30, 45}},
         0,
         6,
         30,
         90,
         "info depth 6 seldepth 7 multipv 1 score cp 33 upperbound nodes 0 nps 0 time T pv 7g7f "
         "3c3d"},
        {"more lines asked than root moves",
         5,
         {{MateScore - 3, 0}, {-MateScore + 4, 0}},
         1,
         3,
         -InfiniteScore,
         InfiniteScore,
         "info depth 3 seldepth 7 multipv 2 score mate -4 nodes 0 nps 0 time T pv 2g2f\n"
         "info depth 3 seldepth 7 multipv 1 score mate 3 nodes 0 nps 0 time T pv 7g7f 3c3d"},
    };
    for (Case const& c : cases) {
        search_run::setOption("MultiPV", std::to_string(c.multiPv));
        Thread* th = root(c.scores, c.multiPvIndex);
        // Restarting the clock for each case keeps the elapsed time short, so that no hashfull
        // field is due.
        Time.startMs = steadyNowMs();
        std::string text = pvInfoToUSI(th->rootPosition, c.depth, c.alpha, c.beta, false);
        EXPECT_EQ(withoutTime(text), c.text) << c.what;
        EXPECT_EQ(text.find("hashfull"), std::string::npos) << c.what;
        EXPECT_EQ(text.find(" time 0 "), std::string::npos) << c.what; // elapsed + 1
    }
}

// Covers scores that must not pass as results of this depth. When lineStopped is set and the move
// at multiPvIndex has score None or still its priorScore, the line falls back to priorScore at
// depth - 1 without a bound. A line left with None to show is dropped.
TEST_F(PvInfoTest, LinesShowOnlyScoresASearchGaveThem) {
    // -InfiniteScore is the score of a move not yet valued, or of one that failed low; as a
    // value it would read "mate 1". In the line a stop cut off, a score the move began the
    // iteration with was not searched to this depth.
    constexpr Score None = -InfiniteScore;
    struct Case {
        char const* what;
        int multiPv;
        std::vector<std::pair<Score, Score>> scores; // (score, priorScore) per root move
        std::size_t multiPvIndex;
        bool lineStopped;
        Depth depth;
        Score alpha, beta;
        char const* text;
    };
    Case cases[] = {
        {"a stop at depth 1 before any move had a value: no line at all",
         3,
         {{None, None}, {None, None}, {None, None}},
         0,
         true,
         1,
         -InfiniteScore,
         InfiniteScore,
         ""},
        {"a stop at depth 1 after the first move: only that one",
         3,
         {{90, None}, {None, None}, {None, None}},
         0,
         true,
         1,
         -InfiniteScore,
         InfiniteScore,
         "info depth 1 seldepth 7 multipv 1 score cp 100 nodes 0 nps 0 time T pv 7g7f 3c3d"},
        {"a stop before the first move of the line was valued again: the previous depth",
         1,
         {{45, 45}, {None, None}, {None, None}},
         0,
         true,
         6,
         27,
         63,
         "info depth 5 seldepth 7 multipv 1 score cp 50 nodes 0 nps 0 time T pv 7g7f 3c3d"},
        {"a stop after a move was valued again: this depth, with its bound",
         1,
         {{90, 45}, {None, None}, {None, None}},
         0,
         true,
         6,
         27,
         63,
         "info depth 6 seldepth 7 multipv 1 score cp 100 lowerbound nodes 0 nps 0 time T pv 7g7f "
         "3c3d"},
        {"a stop while every move of the line so far failed low: the previous score, no bound",
         3,
         {{90, 45}, {None, 20}, {None, -9}},
         1,
         true,
         4,
         2,
         38,
         "info depth 3 seldepth 7 multipv 3 score cp -10 nodes 0 nps 0 time T pv 5g5f\n"
         "info depth 3 seldepth 7 multipv 2 score cp 22 nodes 0 nps 0 time T pv 2g2f\n"
         "info depth 4 seldepth 7 multipv 1 score cp 100 nodes 0 nps 0 time T pv 7g7f 3c3d"},
        {"a stop in a line whose move had no value before either: left out",
         3,
         {{90, 45}, {30, 20}, {None, None}},
         2,
         true,
         4,
         20,
         56,
         "info depth 4 seldepth 7 multipv 2 score cp 33 nodes 0 nps 0 time T pv 2g2f\n"
         "info depth 4 seldepth 7 multipv 1 score cp 100 nodes 0 nps 0 time T pv 7g7f 3c3d"},
        {"a line a stop cut off shows a move valued in an earlier line of this iteration",
         3,
         {{90, 45}, {30, None}, {None, None}},
         1,
         true,
         4,
         2,
         38,
         "info depth 4 seldepth 7 multipv 2 score cp 33 nodes 0 nps 0 time T pv 2g2f\n"
         "info depth 4 seldepth 7 multipv 1 score cp 100 nodes 0 nps 0 time T pv 7g7f 3c3d"},
        {"lines not searched yet whose moves had no value before: left out",
         3,
         {{90, 45}, {None, None}, {None, 20}},
         0,
         false,
         5,
         -InfiniteScore,
         InfiniteScore,
         "info depth 4 seldepth 7 multipv 3 score cp 22 nodes 0 nps 0 time T pv 5g5f\n"
         "info depth 5 seldepth 7 multipv 1 score cp 100 nodes 0 nps 0 time T pv 7g7f 3c3d"},
        {"a line that finished keeps its score also when it equals the previous one",
         1,
         {{45, 45}},
         0,
         false,
         6,
         27,
         63,
         "info depth 6 seldepth 7 multipv 1 score cp 50 nodes 0 nps 0 time T pv 7g7f 3c3d"},
    };
    for (Case const& c : cases) {
        search_run::setOption("MultiPV", std::to_string(c.multiPv));
        Thread* th = root(c.scores, c.multiPvIndex);
        Time.startMs = steadyNowMs();
        std::string text = pvInfoToUSI(th->rootPosition, c.depth, c.alpha, c.beta, c.lineStopped);
        EXPECT_EQ(withoutTime(text), c.text) << c.what;
    }
}

TEST_F(PvInfoTest, HashfullOnlyAfterTheFirstSecond) {
    Thread* th = root({{90, 45}}, 0);
    // Dates the start five seconds back instead of waiting, which puts the elapsed time past the
    // first second.
    Time.startMs = steadyNowMs() - 5000;
    std::string late = pvInfoToUSI(th->rootPosition, 3, -InfiniteScore, InfiniteScore, false);
    // Both numbers depend on the run, so both are masked; the check is that hashfull stands
    // between nps and time.
    EXPECT_EQ(withoutNumber(withoutTime(late), "hashfull", "H"),
              "info depth 3 seldepth 7 multipv 1 score cp 100 nodes 0 nps 0 hashfull H time T pv "
              "7g7f 3c3d");
}

} // namespace
