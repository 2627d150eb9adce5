// The score the book maker stores for a move, through the real pool: the real mate values
// where the opponent has no reply or may declare, and a search with the book off otherwise.
#include "book/makeBook.h"

#include <gtest/gtest.h>

#include "book/book.h"
#include "search/nyugyoku.h"
#include "search/thread.h"
#include "support/bookFiles.h"
#include "support/evalFiles.h"
#include "support/positionCheck.h"
#include "support/searchRun.h"
#include "support/testPositions.h"
#include "usi/options.h"

namespace {

using position_check::fromSFEN;

class MakeBookScore : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        search_run::initEngine(1);
        search_run::setOption("Byoyomi_Margin", "995");
    }
    Position bound(char const* sfen) {
        Position pos = fromSFEN(sfen);
        pos.setThread(Threads.main());
        return pos;
    }
};

TEST_F(MakeBookScore, MatesAreStoredAsRealMateScores) {
    struct Case {
        char const* what;
        char const* sfenAfterTheMove;
        Score score;
    };
    Case cases[] = {
        {"the opponent has no legal reply", "8k/8G/8P/9/9/9/9/9/K8 w - 1", MateScore - 1},
        {"the opponent may declare", "RRBBGGGG1/SSSSK4/9/9/9/9/9/9/4k4 b - 1", -(MateScore - 1)},
    };
    for (Case const& c : cases) {
        search_run::StdoutCapture capture;
        EXPECT_EQ(scoreOfMadeMove(bound(c.sfenAfterTheMove)), c.score) << c.what;
        EXPECT_EQ(capture.text(), "") << c.what << ": no search";
    }
}

TEST_F(MakeBookScore, TheScoringSearchRunsWithTheBookOff) {
    ScratchDir dir;
    Position after = bound("lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 1");
    Move reply = book_files::legalMove(after, "3c3d");
    book_files::writeBook(
        dir.path() / "book.bin",
        {{Book::bookKey(after), static_cast<uint16_t>(reply.value() & 0x7fff), 1, 0}});
    search_run::setOption("Book_File", (dir.path() / "book.bin").string());
    search_run::setOption("OwnBook", "true");
    search_run::StdoutCapture capture;
    Score score = scoreOfMadeMove(after);
    std::vector<std::string> lines = capture.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u);
    for (std::string const& l : lines) EXPECT_NE(l.rfind("info score ", 0), 0u) << l;
    EXPECT_GT(score, -MateBoundScore);
    EXPECT_LT(score, MateBoundScore);
    EXPECT_EQ(std::string(Options.at("OwnBook")), "true");
    search_run::setOption("OwnBook", "false");
}

} // namespace
