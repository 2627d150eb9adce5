/*
 * Checks the square tables, promotion zones, hand kinds of captured pieces and packed hand counts
 * against plain arithmetic and small written-out tables.
 */
#include <gtest/gtest.h>

#include "board/hand.h"
#include "board/square.h"

TEST(Square, FileAndRankOfEverySquareMatchTheFileMajorNumbering) {
    for (Square sq = 0; sq < SquareCount; ++sq) {
        EXPECT_EQ(SquareToFile[sq], sq / 9) << sq;
        EXPECT_EQ(SquareToRank[sq], sq % 9) << sq;
    }
    // Square 62 is 6 * 9 + 8, the last of its file, and 63 begins the next file.
    EXPECT_EQ(SquareToFile[62], File7);
    EXPECT_EQ(SquareToRank[62], Rank9);
    EXPECT_EQ(SquareToFile[63], File8);
    EXPECT_EQ(SquareToRank[63], Rank1);
}

TEST(Square, PromotionZoneIsTheFarThreeRanks) {
    for (Color c : {Black, White})
        for (Rank r = 0; r < RankCount; ++r)
            EXPECT_EQ(inPromotionZone(c, r), c == Black ? r <= 2 : r >= 6) << c << " " << r;
}

TEST(Square, CapturedPieceBecomesItsUnpromotedHandKind) {
    struct Row {
        PieceType pt;
        HandPiece hp;
    } rows[] = {{NoPieceType, NoHandPiece},
                {Pawn, HandPawn},
                {Gold, HandGold},
                {Bishop, HandBishop},
                {Rook, HandRook},
                {King, NoHandPiece},
                {PromotedPawn, HandPawn},
                {PromotedSilver, HandSilver},
                {PromotedBishop, HandBishop},
                {PromotedRook, HandRook}};
    for (auto r : rows) EXPECT_EQ(PieceTypeToHandPieceTable[r.pt], r.hp) << r.pt;
}

TEST(Hand, PackedCountsAndTheEqualOrSuperiorTest) {
    Hand h;
    h.plusOne(HandPawn);
    h.plusOne(HandPawn);
    h.plusOne(HandBishop);
    EXPECT_EQ(h.value(), 0x400000u + 2);
    EXPECT_EQ(h.countOf(HandPawn), 2);
    EXPECT_EQ(h.countOf(HandBishop), 1);
    EXPECT_TRUE(h.isEqualOrSuperior(h));

    // A lance counts as 0x40, so the second hand is 66 and the larger number, yet it holds fewer
    // pawns. Neither hand covers the other, which a plain integer comparison would miss.
    Hand threePawns(3), twoPawnsOneLance(2 + 0x40);
    EXPECT_FALSE(threePawns.isEqualOrSuperior(twoPawnsOneLance));
    EXPECT_FALSE(twoPawnsOneLance.isEqualOrSuperior(threePawns));

    // 19 is still below 0x40, so the added pawn must not carry into the lance count.
    Hand eighteen(18);
    eighteen.plusOne(HandPawn);
    EXPECT_EQ(eighteen.countOf(HandPawn), 19);
    EXPECT_EQ(eighteen.countOf(HandLance), 0);
    EXPECT_EQ(Hand().countOf(NoHandPiece), 0);
}
