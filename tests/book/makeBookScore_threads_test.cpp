// The score the book maker stores for a move, through the real pool: the real mate values
// where the opponent has no reply or may declare, and a search with the book off otherwise,
// whose mates are counted from the book position.
#include "book/makeBook.h"

#include <gtest/gtest.h>

#include "book/book.h"
#include "search/nyugyoku.h"
#include "search/thread.h"
#include "support/bookFiles.h"
#include "support/evalFiles.h"
#include "support/positionCheck.h"
#include "support/referenceRules.h"
#include "support/searchRun.h"
#include "support/testPositions.h"
#include "support/usiReferee.h"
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

// The root score of the search of the position after the move becomes the mover's score; a
// mate the search found is counted from the position before the move, one ply longer.
TEST(BookScoreOfSearch, NegatesAndCountsTheMoveInAFoundMate) {
    struct Case {
        char const* what;
        Score searched;
        Score stored;
    } const cases[] = {
        {"even", 0, 0},
        {"no move valued", -InfiniteScore, 0},
        {"the opponent is ahead", 100, -100},
        {"the opponent is behind", -100, 100},
        {"a known win", KnownWinScore, -KnownWinScore},
        {"the opponent mated after two plies: a mate in three", matedAt(3), mateAt(3)},
        {"the opponent mates at once: mated after two plies", mateAt(1), matedAt(3)},
        {"the opponent mated 127 plies on", matedAt(128), mateAt(128)},
        {"the repetition's bound for the opponent", MateBoundScore, -MateBoundScore},
        {"the repetition's bound against the opponent", -MateBoundScore, MateBoundScore},
        {"the bound as a slot gives it back", MateBoundScore + 127, -MateBoundScore - 127},
    };
    for (Case const& c : cases) EXPECT_EQ(bookScoreOfSearch(c.searched), c.stored) << c.what;
}

// The mover's move leaves a mate that only the scoring search finds; the stored score counts
// the plies from the book position, which the reference rules confirm exactly.
TEST_F(MakeBookScore, FoundMatesAreCountedFromTheBookPosition) {
    struct Case {
        char const* what;
        char const* sfen; // the book position
        char const* move;
        int plies; // from the book position to the end of the game
    };
    Case cases[] = {
        // 3c2c+ checks; whatever White answers, Black mates next move.
        {"the move mates in three", "7k1/9/6R2/9/9/9/9/9/4K4 b BG 1", "3c2c+", 3},
        // After 5i4i a rook dropped two squares away on rank i mates.
        {"the move allows a mate in one", "4k4/9/9/9/9/9/9/r8/4K4 b r 1", "5i4i", 2},
    };
    for (Case const& c : cases) {
        reference::Board const book = reference::Board::fromSfen(c.sfen);
        auto const move = usi_referee::legalMove(book, c.move);
        ASSERT_TRUE(move) << c.what;
        reference::Board const next = book.after(*move);
        bool const wins = c.plies % 2 == 1;
        // The game ends within the plies after the move, and not two plies sooner.
        int const rest = c.plies - 1;
        EXPECT_TRUE(wins ? reference::losesWithin(next, rest) : reference::matesWithin(next, rest))
            << c.what;
        EXPECT_FALSE(wins ? reference::losesWithin(next, rest - 2)
                          : reference::matesWithin(next, rest - 2))
            << c.what;

        Position pos = bound(c.sfen);
        StateInfo st;
        pos.doMove(book_files::legalMove(pos, c.move), st);
        Score stored;
        {
            search_run::StdoutCapture capture; // the search's lines, not the test's report
            stored = scoreOfMadeMove(pos);
        }
        EXPECT_EQ(stored, wins ? mateAt(c.plies) : matedAt(c.plies + 1)) << c.what;
    }
}

TEST_F(MakeBookScore, TheScoringSearchRunsWithTheBookOff) {
    ScratchDir dir;
    Position after = bound("lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 1");
    book_files::writeBook(dir.path() / "book.bin", {book_files::entryOf(after, "3c3d", 1, 0)});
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
