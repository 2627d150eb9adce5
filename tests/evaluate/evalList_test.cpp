/*
 * Checks the piece list a position keeps for evaluation, in which each entry holds one piece's
 * index from Black's view, its index from White's view and its slot (a board square or a place in
 * hand). slotEntry is the way back from slot to entry. The tests build a position from SFEN,
 * compare the list with values worked out by hand, then make moves and check both the updated list
 * and the change record left in StateInfo. A random playout checks that undoing restores the list,
 * and the last test checks the index tables themselves.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "board/position.h"
#include "evaluate/evalList.h"
#include "support/engineSetup.h"
#include "support/positionCheck.h"
#include "support/referenceRules.h"

namespace {

[[maybe_unused]] auto* const engine = test_support::addEngineEnvironment();

using position_check::fromSFEN;

TEST(EvalList, StartPositionEntriesInSquareOrder) {
    Position pos = fromSFEN(DefaultStartPositionSFEN);
    EvalList const& list = pos.evalList();
    // Starts below square 0 so that a piece on 1a passes. The strict increase also shows that no
    // two entries share a square.
    Square previous = -1;
    for (int e = 0; e < EvalListLength; ++e) {
        EXPECT_GT(list.entrySlot[e], previous);
        EXPECT_LT(list.entrySlot[e], 81);
        previous = list.entrySlot[e];
    }
    // White's view turns the board round, square s becoming 80 - s, and swaps the two colours'
    // blocks. The White pawn on 1c (square 2) is 171 + 2 = 173 for Black and 90 + 78 = 168 for
    // White.
    struct Row {
        int entry;
        Square sq;
        int black, white;
    } rows[] = {{0, 0, 333, 332}, {1, 2, 173, 168}};
    for (auto const& r : rows) {
        EXPECT_EQ(list.entrySlot[r.entry], r.sq);
        EXPECT_EQ(list.blackIndex[r.entry], r.black);
        EXPECT_EQ(list.whiteIndex[r.entry], r.white);
    }
    int e = list.slotEntry[6]; // the Black pawn on 1g
    EXPECT_EQ(list.blackIndex[e], 96);
    EXPECT_EQ(list.whiteIndex[e], 245);
}

// Entries go by kind and then colour, but slots go by colour first: White's pawn in slot 119 comes
// before Black's lance in slot 99.
TEST(EvalList, HandPiecesComeFirstByKindThenColour) {
    Position pos = fromSFEN("4k4/9/9/9/9/9/9/9/4K4 b 2Pp1Lr 1");
    EvalList const& list = pos.evalList();
    struct Row {
        int entry, black, white, slot;
    } rows[] = {
        {0, 1, 20, 81},   // Black's first pawn
        {1, 2, 21, 82},   // Black's second pawn
        {2, 20, 1, 119},  // White's pawn
        {3, 39, 44, 99},  // Black's lance
        {4, 88, 85, 155}, // White's rook
    };
    for (auto const& r : rows) {
        EXPECT_EQ(list.blackIndex[r.entry], r.black) << r.entry;
        EXPECT_EQ(list.whiteIndex[r.entry], r.white) << r.entry;
        EXPECT_EQ(list.entrySlot[r.entry], r.slot) << r.entry;
        EXPECT_EQ(list.slotEntry[r.slot], r.entry);
    }
    // Index 0 marks an entry without a piece. Slot 0 alone does not, since it is also square 1a.
    for (int e = 5; e < EvalListLength; ++e) {
        EXPECT_EQ(list.blackIndex[e], 0);
        EXPECT_EQ(list.whiteIndex[e], 0);
        EXPECT_EQ(list.entrySlot[e], 0);
    }
}

// The pawns in hand fill slots 81 to 83. Dropping the one in 83 leaves no gap, and its entry keeps
// its number while its black index goes from 3 to 130.
TEST(EvalList, DropTakesTheHighestPlace) {
    Position pos = fromSFEN("4k4/9/9/9/9/9/9/9/4K4 b 3P 1");
    int e81 = pos.evalList().slotEntry[81], e82 = pos.evalList().slotEntry[82];
    int e83 = pos.evalList().slotEntry[83];
    StateInfo st;
    pos.doMove(makeDropMove(Pawn, 40), st);
    EXPECT_EQ(pos.evalList().slotEntry[40], e83);
    EXPECT_EQ(pos.evalList().slotEntry[81], e81);
    EXPECT_EQ(pos.evalList().slotEntry[82], e82);
    EXPECT_EQ(st.changed.entryIndex[0], e83);
    EXPECT_EQ(st.changed.changes[0].oldBlack, 3);
    EXPECT_EQ(st.changed.changes[0].newBlack, 90 + 40);
    EXPECT_EQ(st.changed.changes[0].newWhite, 171 + 40);
    EXPECT_EQ(st.changed.count, 1u);
}

TEST(EvalList, CaptureGoesToTheNextPlace) {
    // Black holds one pawn; its pawn on 5f takes the White pawn on 5e.
    Position pos = fromSFEN("4k4/9/9/9/4p4/4P4/9/9/4K4 b P 1");
    // Read before the move, because afterwards square 40 belongs to the capturing pawn.
    int captured = pos.evalList().slotEntry[40];
    StateInfo st;
    pos.doMove(makeBoardMove(41, 40, Pawn, Pawn, false), st);
    EXPECT_EQ(st.changed.count, 2u);
    EXPECT_EQ(st.changed.entryIndex[1], captured);
    EXPECT_EQ(pos.evalList().blackIndex[captured], 2);
    EXPECT_EQ(pos.evalList().whiteIndex[captured], 21);
    EXPECT_EQ(pos.evalList().entrySlot[captured], 82);
}

// The promoted silver on 3c (square 20) is counted from the base that gold uses, 738, and in
// White's view from 819 with the square turned to 60.
TEST(EvalList, PromotedSilverUsesTheGoldLikeBlock) {
    Position pos = fromSFEN("4k4/9/9/6S2/9/9/9/9/4K4 b - 1");
    StateInfo st;
    pos.doMove(makeBoardMove(21, 20, Silver, 0, true), st);
    int e = pos.evalList().slotEntry[20];
    EXPECT_EQ(pos.evalList().blackIndex[e], 738 + 20);
    EXPECT_EQ(pos.evalList().whiteIndex[e], 819 + 60);
}

// Without one side's rook and bishop: entries 36 and 37 stand for nothing, stay 0 through any
// moves, and make and unmake restore the list entry for entry.
TEST(EvalList, HandicapEntriesStayZeroThroughAPlayout) {
    test_support::FullPositionChecks everyMove;
    Position pos = fromSFEN("lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1");
    std::mt19937 rng(99);
    // Sized up front so that no StateInfo changes address while the game is being played and
    // undone.
    std::vector<StateInfo> states(200);
    std::vector<Move> played;
    std::vector<EvalList> lists;
    for (int ply = 0; ply < 200; ++ply) {
        // Moves come from the reference rules, so the playout does not rest on the engine's own
        // move generator.
        auto moves = reference::Board::fromSfen(pos.toSFEN()).legalMoves();
        if (moves.empty()) break;
        Move m(moves[rng() % moves.size()]);
        // Copied before the move, so lists.back() is what undoing played.back() must restore; both
        // shrink together.
        lists.push_back(pos.evalList());
        pos.doMove(m, states[ply]);
        played.push_back(m);
        for (int e : {36, 37}) {
            ASSERT_EQ(pos.evalList().blackIndex[e], 0);
            ASSERT_EQ(pos.evalList().whiteIndex[e], 0);
            ASSERT_EQ(pos.evalList().entrySlot[e], 0);
        }
        ASSERT_EQ(position_check::derivedStateMismatch(pos), "") << m.toUSI();
    }
    // Keeps the test from passing on a game that ended after a few moves.
    EXPECT_GT(played.size(), 100u);
    while (!played.empty()) {
        pos.undoMove(played.back());
        played.pop_back();
        EvalList const& now = pos.evalList();
        EvalList const& then = lists.back();
        for (int e = 0; e < EvalListLength; ++e) {
            ASSERT_EQ(now.blackIndex[e], then.blackIndex[e]);
            ASSERT_EQ(now.whiteIndex[e], then.whiteIndex[e]);
            ASSERT_EQ(now.entrySlot[e], then.entrySlot[e]);
            // Entries 36 and 37 have slot 0 without owning it, so the way back holds only for the
            // 36 real pieces.
            if (e < 36) {
                ASSERT_EQ(now.slotEntry[now.entrySlot[e]], e);
            }
        }
        lists.pop_back();
    }
}

TEST(EvalList, IndexTablesByValue) {
    // Each board block is 81 values; together with the hand part they cover 0..1547 once.
    std::vector<int> cover(KppIndexCount, 0);
    for (int i = 0; i < KppHandEnd; ++i) ++cover[i];
    for (Piece pc : {1, 2, 3, 4, 5, 6, 7, 13, 14, 17, 18, 19, 20, 21, 22, 23, 29, 30})
        for (Square s = 0; s < 81; ++s) ++cover[kppArray[pc] + s];
    // 18 blocks of 81 make 1458, and the 90 hand indices bring it to 1548. A 0 here would be a
    // gap, a 2 an overlap.
    for (int i = 0; i < KppIndexCount; ++i) EXPECT_EQ(cover[i], 1) << i;
    for (Piece pc : {9, 10, 11, 12}) EXPECT_EQ(kppArray[pc], kppArray[Gold]);
    for (Piece pc : {25, 26, 27, 28}) EXPECT_EQ(kppArray[pc], kppArray[23]);
    EXPECT_EQ(kppArray[8] + kppArray[24] + kppArray[0] + kppArray[15] + kppArray[16], 0);
    // Hand places: the largest place of each kind ends where the next kind's base begins.
    int const counts[7] = {18, 4, 4, 4, 4, 2, 2};
    for (Color c : {Black, White})
        for (int hp = 0; hp < 6; ++hp)
            EXPECT_EQ(HandPieceToSquareHand[c][hp] + counts[hp], HandPieceToSquareHand[c][hp + 1]);
    EXPECT_EQ(HandPieceToSquareHand[Black][6] + 2, HandPieceToSquareHand[White][0]);
    EXPECT_EQ(HandPieceToSquareHand[White][6] + 2, SquareHandCount - 1);
    // White's rook base is 87, so its places are 88 and 89, the last before the board blocks begin
    // at 90.
    EXPECT_EQ(kppHandArray[White][HandRook] + 2, KppHandEnd - 1);
}

} // namespace
