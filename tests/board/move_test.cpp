#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "board/move.h"
#include "board/position.h"
#include "support/engineSetup.h"
#include "support/positionCheck.h"
#include "support/referenceRules.h"
#include "support/testPositions.h"

namespace {

[[maybe_unused]] auto* const engine = test_support::addEngineEnvironment();

TEST(Move, TextOfATableOfMoves) {
    struct Row {
        Move move;
        char const* usi;
        char const* csa;
    } rows[] = {
        {NoMove, "None", "None"},
        {makeBoardMove(60, 59, Pawn, 0, false), "7g7f", "7776FU"},
        {makeBoardMove(70, 10, Bishop, Bishop, true), "8h2b+", "8822UM"},
        {makeBoardMove(70, 10, Bishop, Bishop, false), "8h2b", "8822KA"},
        {makeDropMove(Gold, 40), "G*5e", "0055KI"},
        {makeDropMove(Pawn, 0), "P*1a", "0011FU"},
        {makeDropMove(Bishop, 40), "B*5e", "0055KA"},
        {makeDropMove(Rook, 80), "R*9i", "0099HI"},
        {makeDropMove(Lance, 8), "L*1i", "0019KY"},
        {makeDropMove(Knight, 72), "N*9a", "0091KE"},
        {makeDropMove(Silver, 44), "S*5i", "0059GI"},
        {makeBoardMove(44, 43, King, 0, false), "5i5h", "5958OU"},
        {makeBoardMove(38, 37, PromotedPawn, Gold, false), "5c5b", "5352TO"},
        {makeBoardMove(2, 1, Lance, 0, true), "1c1b+", "1312NY"},
        {makeBoardMove(12, 1, Knight, 0, true), "2d1b+", "2412NK"},
        {makeBoardMove(63, 54, Silver, 0, true), "8a7a+", "8171NG"},
        {makeBoardMove(0, 80, PromotedBishop, 0, false), "1a9i", "1199UM"},
        {makeBoardMove(8, 0, PromotedRook, Lance, false), "1i1a", "1911RY"},
        {makeBoardMove(8, 0, Rook, Lance, true), "1i1a+", "1911RY"},
        {makeBoardMove(36, 37, Gold, 0, false), "5a5b", "5152KI"},
    };
    for (auto const& r : rows) {
        EXPECT_EQ(r.move.toUSI(), r.usi);
        EXPECT_EQ(r.move.toCSA(), r.csa);
    }
}

TEST(Move, WordLayout) {
    EXPECT_EQ(makeDropMove(Gold, 40).value(), 40u | (80u + 7u) << 7);
    EXPECT_EQ(makeBoardMove(70, 10, Bishop, Rook, true).value(),
              10u | 70u << 7 | 0x4000u | 5u << 16 | 6u << 20);
    EXPECT_EQ(NullMove.value(), 129u);
    EXPECT_EQ(NullMove.fromSquare(), 1);
    EXPECT_EQ(NullMove.toSquare(), 1);
    Move m = makeBoardMove(20, 21, PromotedSilver, PromotedRook, false);
    EXPECT_EQ(m.movedPieceType(), PromotedSilver);
    EXPECT_EQ(m.capturedPieceType(), PromotedRook);
    EXPECT_TRUE(m.captures());
    EXPECT_FALSE(m.dropsPiece());
    EXPECT_EQ(m.pieceTypeAfterMove(), PromotedSilver);
    EXPECT_EQ(m.low16(), 21u | 20u << 7);
    Move d = makeDropMove(Knight, 5);
    EXPECT_TRUE(d.dropsPiece());
    EXPECT_EQ(d.droppedPieceType(), Knight);
    EXPECT_EQ(d.pieceTypeAfterMove(), Knight);
    EXPECT_FALSE(d.captures());
    EXPECT_TRUE(makeBoardMove(30, 29, Pawn, 0, true).capturesOrPromotesPawn());
    EXPECT_FALSE(makeBoardMove(30, 29, Silver, 0, true).capturesOrPromotesPawn());
    EXPECT_TRUE(makeBoardMove(30, 29, Silver, Pawn, false).capturesOrPromotesPawn());
}

// Every legal move of several positions, reduced to 16 bits and rebuilt in the same position,
// is the same word. The legal moves come from the independent rules model.
TEST(Move, SixteenBitRoundTripThroughExpandPackedMove) {
    char const* positions[] = {DefaultStartPositionSFEN, test_positions::MiddleGame,
                               test_positions::Opening, test_positions::MostMoves};
    int count = 0;
    for (char const* sfen : positions) {
        Position pos;
        ASSERT_TRUE(pos.set(sfen, nullptr));
        for (uint32_t w : reference::Board::fromSfen(sfen).legalMoves()) {
            Move m(w);
            EXPECT_EQ(expandPackedMove(pos, m.low16()), m) << m.toUSI();
            ++count;
        }
    }
    EXPECT_GT(count, 800);
}

TEST(Move, ExpandPackedMoveRefusesWordsNoMoveHolds) {
    Position pos;
    // A piece on square 0 must not make the empty word a move.
    ASSERT_TRUE(pos.set("4k3l/9/9/9/9/9/9/9/4K4 b - 1", nullptr));
    struct Row {
        uint16_t word;
        bool isMove;
    } rows[] = {
        {0, false},
        {81, false},                    // destination above 80
        {127 | 44 << 7, false},         // destination 127
        {40 | 88 << 7, false},          // drop origin 88: no hand kind
        {40 | 127 << 7, false},         // drop origin 127
        {0x8000 | 43 | 44 << 7, false}, // bit 15 set
        {40 | 87 << 7, true},           // gold drop: returned as it is
        {43 | 44 << 7, true},           // king step
        {1 | 0 << 7, true},             // lance step from square 0
        {80 | 80 << 7, true},           // from and to 80: a candidate only
    };
    for (auto const& r : rows)
        EXPECT_EQ(expandPackedMove(pos, r.word) != NoMove, r.isMove) << r.word;
    EXPECT_EQ(expandPackedMove(pos, 40 | 87 << 7), makeDropMove(Gold, 40));
    EXPECT_EQ(expandPackedMove(pos, 43 | 44 << 7), makeBoardMove(44, 43, King, 0, false));
    // Every 16-bit word, in a position with pieces everywhere it can reach: no out-of-range
    // read (the sanitizers watch), and whatever comes back is refused or handled by the
    // pseudo-legality test without harm.
    ASSERT_TRUE(pos.set(test_positions::MiddleGame, nullptr));
    int accepted = 0;
    for (uint32_t w = 0; w < 65536; ++w) {
        Move m = expandPackedMove(pos, static_cast<uint16_t>(w));
        if (m == NoMove) continue;
        EXPECT_LE(m.toSquare(), 80);
        EXPECT_LE(m.fromSquare(), 87);
        accepted += pos.moveIsPseudoLegal(m, true);
    }
    EXPECT_GT(accepted, 0);
}

// Whole 32-bit words from nowhere (a corrupted table, a book file): the test answers without
// reading out of range (the sanitizers watch), and whatever it accepts names a real piece
// move: rebuilt from its destination, origin and promotion it has the same moving type and is
// accepted too. (Bits no field uses are not looked at, nor is the captured-type field.)
TEST(Move, MoveIsPseudoLegalTakesAnyWord) {
    Position pos;
    std::mt19937 rng(3);
    int accepted = 0;
    for (char const* sfen : {test_positions::MiddleGame, test_positions::MostMoves}) {
        ASSERT_TRUE(pos.set(sfen, nullptr));
        for (int i = 0; i < 200000; ++i) {
            uint32_t w = static_cast<uint32_t>(rng());
            if (i % 2) w &= 0x00ffffff; // keep the upper byte clear half of the time
            for (bool checkPawnDrop : {false, true}) {
                Move m(w);
                if (!pos.moveIsPseudoLegal(m, checkPawnDrop)) continue;
                ++accepted;
                EXPECT_LE(m.toSquare(), 80);
                Move rebuilt = expandPackedMove(pos, m.low16() & 0x7fff);
                ASSERT_NE(rebuilt, NoMove);
                EXPECT_EQ(rebuilt.movedPieceType(), m.dropsPiece() ? 0 : m.movedPieceType());
                EXPECT_TRUE(pos.moveIsPseudoLegal(rebuilt, checkPawnDrop));
            }
        }
    }
    EXPECT_GT(accepted, 100);
}

} // namespace
