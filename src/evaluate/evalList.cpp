/*
 * Fills the list in one pass with a running entry number, linking entry and slot both ways so that
 * later moves can find an entry by its place.
 */
#include "evaluate/evalList.h"

#include "board/position.h"

void EvalList::set(Position const& pos) {
    int e = 0;
    for (HandPiece hp = HandPawn; hp < HandPieceCount; ++hp) {
        for (Color c : {Black, White}) {
            int count = pos.handOf(c).countOf(hp);
            for (int k = 1; k <= count; ++k, ++e) {
                blackIndex[e] = kppHandArray[c][hp] + k;
                whiteIndex[e] = kppHandArray[opposite(c)][hp] + k;
                entrySlot[e] = HandPieceToSquareHand[c][hp] + k;
                slotEntry[entrySlot[e]] = e;
            }
        }
    }
    Bitboard pieces = pos.occupied().andNot(pos.typeBB(King));
    while (pieces.isNonEmpty()) {
        Square sq = pieces.popFirstSquare();
        Piece pc = pos.pieceAt(sq);
        entrySlot[e] = sq;
        slotEntry[sq] = e;
        blackIndex[e] = kppArray[pc] + sq;
        // Flipping bit 16 swaps the colour and the square is mirrored: code 1 on square 10 gives
        // 90 + 10 = 100 above, 171 + 70 = 241 here.
        whiteIndex[e] = kppArray[pc ^ 16] + inverse(sq);
        ++e;
    }
}
