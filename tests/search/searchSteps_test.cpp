// The main search's node steps, one node at a time on a prepared frame: repetition verdicts and
// the height limit, no legal move, the table cut-off, the poll countdown and the time stop that
// waits for the first iteration, and the declaration at long games.
#include <gtest/gtest.h>

#include <deque>

#include "search/search.h"
#include "search/thread.h"
#include "search/timeManagement.h"
#include "search/tt.h"
#include "support/searchHarness.h"
#include "usi/moveParse.h"

namespace {

using namespace search_harness;

class SearchSteps : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { initEngine(); }
    void SetUp() override {
        resetSearch();
        Search::DrawScore[Black] = -7;
        Search::DrawScore[White] = 7;
    }
    void TearDown() override { Search::DrawScore[Black] = Search::DrawScore[White] = 0; }

    void setUp(const char* sfen) { ASSERT_TRUE(pos_.set(sfen, Threads.main())) << sfen; }
    void play(std::initializer_list<const char*> moves) {
        for (const char* text : moves) {
            Move const m = usiToMoveBody(pos_, text);
            ASSERT_NE(m, NoMove) << text;
            states_.emplace_back();
            pos_.doMove(m, states_.back());
        }
    }
    Score searchAt(int ply, Score alpha, Score beta, Depth depth) {
        Search::Stack* ss = frames_.at(ply);
        if (beta == alpha + 1)
            return Search::search<NullWindowNode>(pos_, ss, alpha, beta, depth, false, false);
        return Search::search<PrincipalNode>(pos_, ss, alpha, beta, depth, false, false);
    }

    Position pos_;
    std::deque<StateInfo> states_;
    Frames frames_;
};

TEST_F(SearchSteps, RepetitionVerdictsScoreTheNode) {
    struct Case {
        const char* name;
        const char* sfen;
        std::initializer_list<const char*> moves;
        int ply;
        Score expected;
    };
    // Draw values: Black -7, White +7. The hand sequences are those of the repetition tests.
    Case const cases[] = {
        {"draw, Black to move",
         "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
         {"5i5h", "5a5b", "5h5i", "5b5a"},
         3,
         -7},
        {"perpetual check by the mover",
         "4k4/R8/9/9/9/9/9/9/4K4 b - 1",
         {"9b9a", "5a5b", "9a9b", "5b5a"},
         5,
         4 - MateScore}, // the game ended 4 plies after the root
        {"perpetual check against the mover",
         "4k4/R8/9/9/9/9/9/9/4K4 b - 1",
         {"9b9a", "5a5b", "9a9b", "5b5a", "9b9a"},
         4,
         MateScore - 3},
        {"hand ahead",
         "8k/9/9/9/9/9/9/4G4/K8 b p 1",
         {"9i9h", "P*5g", "5h5g", "1a2a", "5g5h", "2a2b", "9h9i", "2b1a"},
         3,
         MateBoundScore},
        {"hand behind",
         "8k/9/9/9/9/9/9/4G4/K8 w p 1",
         {"P*5g", "5h5g", "1a2a", "5g5h", "2a2b", "9i9h", "2b1a", "9h9i"},
         3,
         -MateBoundScore},
    };
    for (Case const& c : cases) {
        states_.clear();
        setUp(c.sfen);
        play(c.moves);
        EXPECT_EQ(searchAt(c.ply, -InfiniteScore, InfiniteScore, 2), c.expected) << c.name;
    }
}

TEST_F(SearchSteps, HandRepetitionTwoPliesBelowTheRootIsSearched) {
    setUp("8k/9/9/9/9/9/9/4G4/K8 b p 1");
    play({"9i9h", "P*5g", "5h5g", "1a2a", "5g5h", "2a2b", "9h9i", "2b1a"});
    Score const v = searchAt(2, -InfiniteScore, InfiniteScore, 1);
    EXPECT_LT(v, MateBoundScore) << "searched normally: a pawn up is no mate";
    EXPECT_GT(v, 0);
}

TEST_F(SearchSteps, HeightLimitEndsTheLineBeforeTheTable) {
    // An entry that would cut off any null-window node of this position.
    setUp("4k4/9/9/9/9/9/9/9/4K4 b G 1");
    bool found;
    TTSlot* slot = TT.probe(pos_.positionKey(), found);
    slot->store(pos_.positionKey(), 1234, ExactBound, 100, NoMove, 0);
    EXPECT_EQ(searchAt(PlyLimit + 1, 0, 1, 3), -7) << "plyFromRoot 129: the height rule";
    EXPECT_EQ(searchAt(PlyLimit, 0, 1, 3), 1234) << "plyFromRoot 128 still probes";
    Score const atLimit =
        Search::qsearch<NullWindowNode, false>(pos_, frames_.at(PlyLimit), 0, 1, 0);
    EXPECT_EQ(atLimit, -7) << "the quiescence search stops at 128";
    Score const below =
        Search::qsearch<NullWindowNode, false>(pos_, frames_.at(PlyLimit - 1), 0, 1, 0);
    EXPECT_EQ(below, 1234);
}

TEST_F(SearchSteps, NoLegalMoveLosesAlsoOutOfCheck) {
    struct Case {
        const char* name;
        const char* sfen;
    } const cases[] = {
        // White's king on 1a cannot move (the rook covers 1b and 2a, the gold guards the rook)
        // and White has nothing else: no check, still lost.
        {"no move without check", "8k/7R1/6G2/9/9/9/9/9/4K4 w - 1"},
        {"checkmate", "4k4/4G4/4P4/9/9/9/9/9/4K4 w - 1"},
    };
    for (Case const& c : cases) {
        resetSearch();
        setUp(c.sfen);
        // The node's position arose 2 plies after the root.
        EXPECT_EQ(searchAt(3, -InfiniteScore, InfiniteScore, 2), 2 - MateScore) << c.name;
        bool found;
        TTSlot const* slot = TT.probe(pos_.positionKey(), found);
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(slot->bound(), UpperBound) << c.name;
        EXPECT_EQ(fromTableScore(slot->storedScore(), 3), 2 - MateScore) << c.name;
    }
}

TEST_F(SearchSteps, TableCutOffUpdatesStatisticsOnlyForAPossibleMove) {
    // Black to move; 5g5f is a quiet move here, 1a1b is no move at all in this position.
    const char* sfen = "4k4/9/9/9/9/9/4P4/9/4K4 b - 1";
    struct Case {
        const char* name;
        const char* move; // nullptr: no move
        uint16_t junk;    // a packed word that is no move here (when move is null)
        Score stored;
        ScoreBound bound;
        bool killerSet;
        bool fromToLowered;
    } const cases[] = {
        {"no move, fail high", nullptr, 0, 500, LowerBound, false, false},
        {"quiet move, fail high", "5g5f", 0, 500, LowerBound, true, false},
        {"quiet move, fail low", "5g5f", 0, -500, UpperBound, false, true},
        {"impossible move, fail high", nullptr, 1 | 10 << 7, 500, LowerBound, false, false},
    };
    for (Case const& c : cases) {
        resetSearch();
        setUp(sfen);
        Move const m = c.move ? usiToMoveBody(pos_, c.move) : NoMove;
        uint16_t const packed = c.move ? m.low16() : c.junk;
        bool found;
        TTSlot* slot = TT.probe(pos_.positionKey(), found);
        slot->store(pos_.positionKey(), c.stored, c.bound, 20, Move(packed), 0);
        Search::Stack* ss = frames_.at(3);
        ss->killerMoves[0] = ss->killerMoves[1] = NoMove;
        Score const v = Search::search<NullWindowNode>(pos_, ss, -1, 0, 5, false, false);
        EXPECT_EQ(v, c.stored) << c.name;
        EXPECT_EQ(ss->killerMoves[0] != NoMove, c.killerSet) << c.name;
        Move const quiet = usiToMoveBody(pos_, "5g5f");
        int32_t const fromTo =
            Threads.main()->fromToHistory[Black][quiet.fromSquare()][quiet.toSquare()];
        EXPECT_EQ(fromTo < 0, c.fromToLowered) << c.name;
    }
}

TEST_F(SearchSteps, TableFailHighLowersTheParentsOnlyMoveWhateverTheTableMove) {
    // After 5i4i 5a4a, Black to move; the parent's 5a4a was its first and only move tried. A
    // fail high from the table lowers that reply of 5i4i, also when the table's move is no move
    // in this position (it is not used); without a move the node touches no statistic.
    struct Case {
        const char* name;
        const char* move; // nullptr: the packed word `junk`
        uint16_t junk;
        bool parentLowered;
    } const cases[] = {
        {"quiet move", "5g5f", 0, true},
        {"impossible move", nullptr, 1 | 10 << 7, true},
        {"no move", nullptr, 0, false},
    };
    for (Case const& c : cases) {
        resetSearch();
        states_.clear();
        setUp("4k4/9/9/9/9/9/4P4/9/4K4 b - 1");
        Move const grandparent = usiToMoveBody(pos_, "5i4i");
        play({"5i4i"});
        Move const parent = usiToMoveBody(pos_, "5a4a");
        play({"5a4a"});
        Move const m = c.move ? usiToMoveBody(pos_, c.move) : NoMove;
        uint16_t const packed = c.move ? m.low16() : c.junk;
        bool found;
        TTSlot* slot = TT.probe(pos_.positionKey(), found);
        slot->store(pos_.positionKey(), 500, LowerBound, 20, Move(packed), 0);

        MainThread* mt = Threads.main();
        Search::Stack* ss = frames_.at(3);
        (ss - 2)->playedMove = grandparent;
        (ss - 2)->replyScores = &mt->replyHistory[makePiece(Black, King)][grandparent.toSquare()];
        (ss - 1)->playedMove = parent;
        (ss - 1)->replyScores = &mt->replyHistory[makePiece(White, King)][parent.toSquare()];
        (ss - 1)->movesTried = 1;
        EXPECT_EQ(Search::search<NullWindowNode>(pos_, ss, -1, 0, 5, false, false), 500) << c.name;
        int32_t const reply = (*(ss - 2)->replyScores)[makePiece(White, King)][parent.toSquare()];
        EXPECT_EQ(reply < 0, c.parentLowered) << c.name << " " << reply;
    }
}

TEST_F(SearchSteps, PollCountdownRestartsFromTheNodeLimit) {
    setUp("4k4/9/9/9/9/9/9/9/4K4 b G 1");
    MainThread* mt = Threads.main();
    struct Case {
        int64_t nodeLimit;
        int32_t countdown; // after the reset and the node's own count
    } const cases[] = {{0, 4095}, {100000, 96}, {4096 * 1024, 4095}, {1000, -1}};
    for (Case const& c : cases) {
        Search::Limits.nodeLimit = c.nodeLimit;
        mt->pollResetRequested = true;
        // A node at plyFromRoot 129 polls the clock and ends by the height rule.
        searchAt(PlyLimit + 1, 0, 1, 1);
        EXPECT_EQ(mt->pollCountdown, c.countdown) << c.nodeLimit;
        EXPECT_EQ(mt->pollResetRequested.load(), c.countdown <= 0) << c.nodeLimit;
    }
    Search::Limits.nodeLimit = 0;
    mt->pollResetRequested = false;
    mt->pollCountdown = 10;
    searchAt(PlyLimit + 1, 0, 1, 1);
    EXPECT_EQ(mt->pollCountdown, 9);
    EXPECT_FALSE(mt->pollResetRequested.load());
}

TEST_F(SearchSteps, TimeStopWaitsForTheFirstIteration) {
    setUp("4k4/9/9/9/9/9/9/9/4K4 b G 1");
    MainThread* mt = Threads.main();
    // A move time long past: every poll that asks the clock stops the search.
    Search::Limits.moveTime = 1;
    Time.startMs = steadyNowMs() - 100000;
    for (Depth mainDepth : {0, 1, 2}) {
        Search::Signals.stopNow = false;
        mt->iterationDepth = mainDepth;
        mt->pollResetRequested = false;
        mt->pollCountdown = 1; // runs out at this node
        searchAt(PlyLimit + 1, 0, 1, 1);
        EXPECT_EQ(Search::Signals.stopNow.load(), mainDepth >= 2) << mainDepth;
    }
    mt->iterationDepth = 0;
    Search::Signals.stopNow = false;
    Search::Limits.moveTime = 0;
}

TEST_F(SearchSteps, DeclarationScoresTheNodeInLongGamesOnly) {
    // Black declares: king in camp, 28 points, 11 pieces in camp. Move 101 is game ply 200.
    for (auto [moveNumber, declares] : {std::pair{101, false}, std::pair{102, true}}) {
        resetSearch();
        std::string const sfen =
            "+R+B+P+P+P+P+P+P1/+P+P2K4/9/9/9/9/9/9/4k4 b 10P " + std::to_string(moveNumber);
        setUp(sfen.c_str());
        Score const v = searchAt(3, -InfiniteScore, InfiniteScore, 1);
        EXPECT_EQ(v == MateScore - 3, declares) << sfen << " gave " << v;
    }
}

} // namespace
