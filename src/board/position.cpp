#include "board/position.h"

HashKey Position::zobrist_[PieceTypeCount][SquareCount][ColorCount];
HashKey Position::zobHand_[HandPieceCount][ColorCount];

CharToPieceUSI::CharToPieceUSI() {
    const char letters[] = "PLNSBRGK";
    for (PieceType pt = Pawn; pt <= King; ++pt) {
        char c = letters[pt - 1];
        (*this)[c] = makePiece(Black, pt);
        (*this)[static_cast<char>(c - 'A' + 'a')] = makePiece(White, pt);
    }
}
const CharToPieceUSI g_charToPieceUSI;
