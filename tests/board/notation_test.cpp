/*
 * Checks the tables and lookups that turn pieces into SFEN letters, CSA codes and drop prefixes
 * and back again. The expected values sit in one hand-written table that the piece tests walk row
 * by row, trying both colours, so a wrong entry shows up as a mismatch in either direction. Hand
 * pieces have their own lists because they are numbered in a different order.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/notation.h"

namespace {

// The letters and codes the text formats fix, written out by hand, one row per piece type.
struct Row {
    PieceType pt;
    char black; // 0 for the promoted types
    const char* csa;
};
// Rows must stay in piece type order starting at Pawn, because a test below finds the row of a
// type as Rows[type - 1].
constexpr Row Rows[] = {
    {Pawn, 'P', "FU"},         {Lance, 'L', "KY"},        {Knight, 'N', "KE"},
    {Silver, 'S', "GI"},       {Bishop, 'B', "KA"},       {Rook, 'R', "HI"},
    {Gold, 'G', "KI"},         {King, 'K', "OU"},         {PromotedPawn, 0, "TO"},
    {PromotedLance, 0, "NY"},  {PromotedKnight, 0, "NK"}, {PromotedSilver, 0, "NG"},
    {PromotedBishop, 0, "UM"}, {PromotedRook, 0, "RY"},
};

TEST(Notation, SfenLettersReadToTheirPieceAndNoOtherCharacterIsALetter) {
    int letters = 0;
    for (Row const& row : Rows) {
        if (row.black == 0) continue;
        const char white = static_cast<char>(row.black - 'A' + 'a');
        ASSERT_TRUE(g_charToPieceUSI.isLegalChar(row.black)) << row.black;
        ASSERT_TRUE(g_charToPieceUSI.isLegalChar(white)) << white;
        EXPECT_EQ(g_charToPieceUSI.value(row.black), makePiece(Black, row.pt)) << row.black;
        EXPECT_EQ(g_charToPieceUSI.value(white), makePiece(White, row.pt)) << white;
        letters += 2;
    }
    EXPECT_EQ(letters, 16);
    int legal = 0;
    // Runs through negative char values too, so a lookup indexed by a signed char is covered.
    // Eight unpromoted types in two cases give the 16.
    for (int c = -128; c < 128; ++c) legal += g_charToPieceUSI.isLegalChar(static_cast<char>(c));
    EXPECT_EQ(legal, 16) << "only the sixteen piece letters";
}

TEST(Notation, EveryPieceWritesTheLetterOfItsUnpromotedTypeInItsColoursCase) {
    for (Row const& row : Rows) {
        // Promoted types lie PromotedTypeOffset above their base: PromotedPawn is 9, so 9 - 8
        // gives Pawn, whose letter is in Rows[0]. Gold and King do not promote and stay as they
        // are.
        const PieceType base = row.pt > King ? row.pt - PromotedTypeOffset : row.pt;
        const char black = Rows[base - 1].black;
        EXPECT_EQ(usiLetterOf(makePiece(Black, row.pt)), black) << row.csa;
        EXPECT_EQ(usiLetterOf(makePiece(White, row.pt)), black - 'A' + 'a') << row.csa;
        // Letter out, piece back, for the unpromoted types.
        if (row.black == 0) continue;
        for (Color c : {Black, White})
            EXPECT_EQ(g_charToPieceUSI.value(usiLetterOf(makePiece(c, row.pt))),
                      makePiece(c, row.pt));
    }
}

TEST(Notation, CsaCodesBothWaysAndThePrintedCells) {
    EXPECT_EQ(PieceTypeToStringTable[NoPieceType], "");
    for (Row const& row : Rows) {
        EXPECT_EQ(PieceTypeToStringTable[row.pt], row.csa);
        EXPECT_EQ(pieceTypeOfCSA(row.csa), row.pt) << row.csa;
        EXPECT_EQ(PieceToCharCSATable[makePiece(Black, row.pt)], std::string("+") + row.csa);
        EXPECT_EQ(PieceToCharCSATable[makePiece(White, row.pt)], std::string("-") + row.csa);
    }
    EXPECT_EQ(PieceToCharCSATable[NoPiece], " * ");
    // Indices that belong to no piece read as an empty string, unlike NoPiece, which prints a cell
    // three characters wide.
    for (int unused : {15, 16, 31}) EXPECT_EQ(PieceToCharCSATable[unused], "") << unused;
    // The match is exact: lower case, a missing or extra character and a leading sign are each
    // refused.
    for (const char* other : {"fu", "F", "FUU", "+FU", "", "ou"})
        EXPECT_EQ(pieceTypeOfCSA(other), NoPieceType) << other;
}

TEST(Notation, DropPrefixesAndHandKindsFollowTheHandOrder) {
    const char* prefixes[HandPieceCount] = {"P*", "L*", "N*", "S*", "G*", "B*", "R*"};
    // Gold comes before Bishop and Rook here but after them among the piece types, so a hand index
    // cannot be converted by adding a constant.
    const PieceType types[HandPieceCount] = {Pawn, Lance, Knight, Silver, Gold, Bishop, Rook};
    for (HandPiece hp = HandPawn; hp < HandPieceCount; ++hp) {
        EXPECT_EQ(HandPieceToStringTable[hp], prefixes[hp]);
        EXPECT_EQ(HandPieceToPieceTypeTable[hp], types[hp]);
    }
}

TEST(Notation, StartPositionText) {
    EXPECT_STREQ(DefaultStartPositionSFEN,
                 "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
}

} // namespace
