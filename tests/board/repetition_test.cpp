// Repetition verdicts on positions reached by real move sequences.
#include <gtest/gtest.h>

#include <deque>

#include "board/position.h"
#include "support/engineLists.h"
#include "support/testPositions.h"
#include "usi/moveParse.h"

namespace {

class RepetitionTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { engine_lists::initEngine(); }

    // Plays the USI moves on pos_, keeping every state alive.
    void play(std::initializer_list<const char*> moves) {
        for (const char* text : moves) {
            const Move m = usiToMoveBody(pos_, text);
            ASSERT_NE(m, NoMove) << text << " in " << pos_.toSFEN();
            states_.emplace_back();
            pos_.doMove(m, states_.back());
        }
    }
    void setUp(const char* sfen) { pos_ = engine_lists::positionFromSfen(sfen); }

    Position pos_;
    std::deque<StateInfo> states_;
};

TEST_F(RepetitionTest, KingShuffleIsADrawAfterFourPlies) {
    setUp(test_positions::Start);
    play({"5i5h", "5a5b", "5h5i"});
    EXPECT_EQ(pos_.isDraw(16), NoRepeat) << "fewer than four plies";
    play({"5b5a"});
    EXPECT_EQ(pos_.isDraw(16), RepeatDraw);
    EXPECT_EQ(pos_.isDraw(3), NoRepeat) << "a window of three plies is too short";
}

TEST_F(RepetitionTest, PerpetualCheckLosesForTheCheckerAndWinsForTheDefender) {
    // The Black rook checks along ranks a and b while the White king steps between 5a and 5b.
    setUp("4k4/R8/9/9/9/9/9/9/4K4 b - 1");
    play({"9b9a", "5a5b", "9a9b", "5b5a"});
    EXPECT_EQ(pos_.isDraw(16), RepeatLoss) << "Black, to move, gave check with every move";
    play({"9b9a"});
    EXPECT_EQ(pos_.isDraw(16), RepeatWin) << "White, to move, was checked by every move";
}

TEST_F(RepetitionTest, ChecksByBothSidesCountAsTheMoversLoss) {
    setUp("4k4/R8/9/9/9/9/9/9/4K4 b - 1");
    play({"9b9a", "5a5b", "9a9b", "5b5a"});
    // The defender's king steps gave no check; as if they had, the mover's loss is tested first.
    pos_.state()->consecutiveChecks[White] = 4;
    EXPECT_EQ(pos_.isDraw(16), RepeatLoss);
}

TEST_F(RepetitionTest, SameBoardWithMoreInHandIsAheadAndWithLessBehind) {
    // White drops a pawn that the Black gold takes and brings back; both kings walk a
    // triangle or shuffle so that the board returns after eight plies.
    setUp("8k/9/9/9/9/9/9/4G4/K8 w p 1");
    play({"P*5g", "5h5g", "1a2a", "5g5h", "2a2b", "9i9h", "2b1a"});
    play({"9h9i"});
    EXPECT_EQ(pos_.isDraw(16), RepeatHandBehind) << "White, to move, held a pawn more then";
    setUp("8k/9/9/9/9/9/9/4G4/K8 b p 1");
    play({"9i9h", "P*5g", "5h5g", "1a2a", "5g5h", "2a2b", "9h9i", "2b1a"});
    EXPECT_EQ(pos_.isDraw(16), RepeatHandAhead) << "Black, to move, holds a pawn more now";
}

TEST_F(RepetitionTest, SameBoardWithHandsThatDoNotCompareGivesNoVerdict) {
    // Black's dropped silver is taken by the gold, White's dropped pawn by the king: the board
    // returns after eight plies with Black a pawn up and a silver down.
    setUp("8k/9/9/9/4g4/9/9/9/K8 b Sp 1");
    play({"S*4f", "5e4f", "9i8i", "P*9h", "8i9h", "4f4e", "9h9i", "4e5e"});
    EXPECT_EQ(pos_.isDraw(16), NoRepeat);
    // The same exchange the other way round restores both hands: the scan passes the board
    // match 8 plies back and finds the position itself 16 plies back.
    play({"P*4f", "5e4f", "9i8i", "S*9h", "8i9h", "4f4e", "9h9i", "4e5e"});
    EXPECT_EQ(pos_.isDraw(16), RepeatDraw);
}

TEST_F(RepetitionTest, WindowLimitsTheLookBack) {
    // Both kings walk a nine-move cycle through a 3x3 block: the position recurs every 18 plies
    // and never sooner.
    setUp("6k2/9/9/9/9/9/9/9/K8 b - 1");
    const char* black[] = {"9i8i", "8i7i", "7i7h", "7h7g", "7g8g", "8g9g", "9g8h", "8h9h", "9h9i"};
    const char* white[] = {"3a2a", "2a1a", "1a1b", "1b1c", "1c2c", "2c3c", "3c2b", "2b3b", "3b3a"};
    for (int lap = 0; lap < 6; ++lap)
        for (int i = 0; i < 9; ++i) {
            play({black[i], white[i]});
            if (lap == 0 && i < 8) {
                ASSERT_EQ(pos_.isDraw(100), NoRepeat) << i;
            }
        }
    ASSERT_GE(pos_.state()->pliesSinceNull, 100);
    EXPECT_EQ(pos_.isDraw(16), NoRepeat) << "18 plies back is outside a 16-ply window";
    EXPECT_EQ(pos_.isDraw(18), RepeatDraw);
    EXPECT_EQ(pos_.isDraw(20), RepeatDraw);
}

TEST_F(RepetitionTest, RepetitionAcrossACopiedRootIsFound) {
    setUp(test_positions::Start);
    play({"5i5h", "5a5b"});
    Position root = pos_; // as a search thread copies the game position
    std::deque<StateInfo> more(2);
    root.doMove(usiToMoveBody(root, "5h5i"), more[0]);
    root.doMove(usiToMoveBody(root, "5b5a"), more[1]);
    EXPECT_EQ(root.isDraw(16), RepeatDraw);
}

TEST_F(RepetitionTest, NullMoveHidesTheHistory) {
    setUp(test_positions::Start);
    play({"5i5h", "5a5b", "5h5i", "5b5a"});
    ASSERT_EQ(pos_.isDraw(16), RepeatDraw);
    StateInfo backup;
    pos_.doNullMove<true>(backup);
    EXPECT_EQ(pos_.isDraw(16), NoRepeat);
    pos_.doNullMove<false>(backup);
    EXPECT_EQ(pos_.isDraw(16), RepeatDraw);
}

} // namespace
