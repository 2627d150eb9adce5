// USI and CSA move text parsing: a table of texts, and every legal move of many positions
// written out and read back.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/position.h"
#include "support/engineLists.h"
#include "support/referenceRules.h"
#include "support/testPositions.h"
#include "usi/moveParse.h"

namespace {

using engine_lists::positionFromSfen;

class MoveParseTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { engine_lists::initEngine(); }
};

// One text and its expected reading. The csa flag picks the parser, but the expected text is in
// USI form for both, so a CSA row also pins down which USI move its digits and piece code mean.
struct ParseRow {
    const char* what;
    const char* sfen;
    const char* text;
    bool csa;
    const char* expected; // USI text of the result, "None" for NoMove
};

TEST_F(MoveParseTest, TextsGiveTheMoveOrNoMove) {
    const char* start = test_positions::Start;
    const char* pawnInHand = "4k4/9/9/9/9/9/9/9/4K4 b Pp 1";
    const char* whitePawnInHand = "4k4/9/9/9/9/9/9/9/4K4 w Pp 1";
    const char* bishopInHand = "4k4/9/9/9/9/9/9/9/4K4 b B 1";
    // The four pieces are Black's and stand one move from a rank they cannot stay on unpromoted:
    // the pawn on 9b and the lance on 1b reach rank a, the knights on 7c and 3d reach ranks a and
    // b. A knight needs two ranks ahead of it, hence 3d2b is refused and 3d2b+ accepted.
    const char* deadEnds = "4k4/P7L/2N6/6N2/9/9/9/9/4K4 b - 1";
    // Black king on 5i in check from the rook on 5a; the bishop on 1c can interpose on 5g.
    const char* check = "4r3k/9/8B/9/9/9/9/9/4K4 b - 1";
    // The silver on 5h is pinned by the rook on 5a; 4h is attacked by the White bishop.
    const char* pinned = "4r3k/9/9/1b7/9/9/9/4S4/4K4 b - 1";
    // CSA text gives origin digits, destination digits and the code of the piece as it stands
    // after the move, with 00 as the origin of a drop. Promotion therefore shows only in the code:
    // 9291FU would leave the pawn unpromoted and is refused, while 9291TO is 9b9a+.
    const ParseRow rows[] = {
        {"a pawn move", start, "7g7f", false, "7g7f"},
        {"that pawn cannot promote there", start, "7g7f+", false, "None"},
        {"trailing text", start, "7g7fx", false, "None"},
        {"two promotion marks", start, "7g7f++", false, "None"},
        {"too short", start, "7g7", false, "None"},
        {"upper-case origin letter", start, "7G7f", false, "None"},
        {"a pawn drop", pawnInHand, "P*5e", false, "P*5e"},
        {"nothing after a drop's square is read", pawnInHand, "P*5e+", false, "P*5e"},
        {"lower-case drop letter, Black to move", pawnInHand, "p*5e", false, "P*5e"},
        {"lower-case drop letter, White to move", whitePawnInHand, "p*5e", false, "P*5e"},
        {"upper-case drop letter, White to move", whitePawnInHand, "P*5e", false, "P*5e"},
        {"no hand holds a king", pawnInHand, "K*5e", false, "None"},
        {"a drop of a kind not in hand", pawnInHand, "G*5e", false, "None"},
        {"a drop onto an occupied square", pawnInHand, "P*5i", false, "None"},
        {"a pawn drop onto the far rank", pawnInHand, "P*3a", false, "None"},
        {"a pawn left on the far rank", deadEnds, "9b9a", false, "None"},
        {"the same pawn promoting", deadEnds, "9b9a+", false, "9b9a+"},
        {"a lance left on the far rank", deadEnds, "1b1a", false, "None"},
        {"a knight left on the far rank", deadEnds, "7c6a", false, "None"},
        {"a knight left on the second rank", deadEnds, "3d2b", false, "None"},
        {"the same knight promoting", deadEnds, "3d2b+", false, "3d2b+"},
        {"a plain evasion that the legal list leaves out", check, "1c5g", false, "1c5g"},
        {"its promotion", check, "1c5g+", false, "1c5g+"},
        {"a pinned piece leaving its line", pinned, "5h4g", false, "None"},
        {"a pinned piece moving along its line", pinned, "5h5g", false, "5h5g"},
        {"a king step onto an attacked square", pinned, "5i4h", false, "None"},
        {"CSA pawn move", start, "7776FU", true, "7g7f"},
        {"CSA promotion that is impossible", start, "7776TO", true, "None"},
        {"CSA codes are upper case", start, "7776fu", true, "None"},
        {"CSA trailing blank", start, "7776FU ", true, "None"},
        {"CSA code of another piece", start, "7776KI", true, "None"},
        {"CSA drop", bishopInHand, "0055KA", true, "B*5e"},
        {"CSA drop of a promoted piece", bishopInHand, "0055UM", true, "None"},
        {"CSA drop of a king", bishopInHand, "0055OU", true, "None"},
        {"CSA half drop origin", bishopInHand, "0155KA", true, "None"},
        {"CSA bad destination digit", bishopInHand, "0050KA", true, "None"},
        {"CSA pawn left on the far rank", deadEnds, "9291FU", true, "None"},
        {"CSA pawn promoting onto the far rank", deadEnds, "9291TO", true, "9b9a+"},
        {"CSA plain evasion", check, "1357KA", true, "1c5g"},
        {"CSA promoting evasion", check, "1357UM", true, "1c5g+"},
        {"CSA pinned piece off its line", pinned, "5847GI", true, "None"},
        {"CSA king onto an attacked square", pinned, "5948OU", true, "None"},
    };
    for (const ParseRow& row : rows) {
        const Position pos = positionFromSfen(row.sfen);
        const Move m = row.csa ? csaToMove(pos, row.text) : usiToMoveBody(pos, row.text);
        EXPECT_EQ(m.toUSI(), row.expected) << row.what << ": " << row.text;
    }
}

TEST_F(MoveParseTest, PieceCodeTableHoldsExactlyTheFourteenCodes) {
    // Indexed by the PieceType value. The empty text in slot 0 keeps the codes aligned, so that
    // codes[Pawn] is FU; reordering the enumeration would make the loop below fail.
    const char* codes[] = {"",   "FU", "KY", "KE", "GI", "KA", "HI", "KI",
                           "OU", "TO", "NY", "NK", "NG", "UM", "RY"};
    for (PieceType pt = Pawn; pt <= PromotedRook; ++pt)
        EXPECT_EQ(g_stringToPieceTypeCSA.value(codes[pt]), pt) << codes[pt];
    // Near misses: lower case, one letter, three letters, a colour sign, the empty text.
    for (const char* other : {"fu", "F", "FUU", "+FU", "", "ou", "KU"})
        EXPECT_EQ(g_stringToPieceTypeCSA.value(other), NoPieceType) << other;
}

// The reference rules supply the legal moves. Both parsers must read each of them back, and the
// USI parser must then accept a board-move text exactly when the reference lists that move. Drops
// are covered only by the read-back half.
TEST_F(MoveParseTest, EveryLegalMoveReadsBackAndEveryOtherTextGivesNoMove) {
    const std::vector<std::string> sfens =
        engine_lists::randomPlayouts(engine_lists::playoutStarts(), 60, 99);
    // A position costs 162 texts for each occupied square (81 destinations, with and without the
    // plus sign), which is 6480 for 40 pieces, so only one position in five is taken.
    for (size_t i = 0; i < sfens.size(); i += 5) {
        const reference::Board b = reference::Board::fromSfen(sfens[i]);
        const Position pos = positionFromSfen(sfens[i]);
        std::vector<uint32_t> legal = b.legalMoves();
        // The binary_search below needs ascending order; legalMoves is not relied on to give it.
        std::sort(legal.begin(), legal.end());
        for (uint32_t w : legal) {
            // The reference's 32-bit word becomes an engine move unchanged, so both sides must
            // agree on the bit layout. A change to the encoding of Move has to be made in the
            // reference rules too.
            const Move m(w);
            EXPECT_EQ(usiToMoveBody(pos, m.toUSI()), m) << sfens[i] << " " << m.toUSI();
            EXPECT_EQ(csaToMove(pos, m.toCSA()), m) << sfens[i] << " " << m.toCSA();
        }
        // Every board move text between any two squares, with and without promotion.
        static const char* Files = "123456789";
        static const char* Ranks = "abcdefghi";
        for (int from = 0; from < 81; ++from) {
            // Only empty origins are skipped. Pieces of the side not to move stay in, and their
            // texts must give NoMove because the legal list holds no move of theirs.
            if (b.square[from] == 0) continue;
            for (int to = 0; to < 81; ++to)
                for (bool promote : {false, true}) {
                    // Squares run down one file before the next begins: 60 is file 60 / 9 = 6,
                    // written 7, and rank 60 % 9 = 6, written g, so 60 to 59 reads 7g7f.
                    const std::string text = std::string{Files[from / 9], Ranks[from % 9],
                                                         Files[to / 9], Ranks[to % 9]} +
                                             (promote ? "+" : "");
                    const Move m = usiToMoveBody(pos, text);
                    // The word is built without regard to legality, and an impossible move simply
                    // is not found in the list. It also carries the moving and the captured kind,
                    // each cut to its low four bits by & 15.
                    const uint32_t word = reference::boardMove(
                        from, to, promote, b.square[from] & 15, b.square[to] & 15);
                    const bool legalText = std::binary_search(legal.begin(), legal.end(), word);
                    EXPECT_EQ(m != NoMove, legalText) << sfens[i] << " " << text;
                }
        }
    }
}

} // namespace
