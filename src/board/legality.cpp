// Whether a move that comes from outside the generators is possible in the position.
#include "board/position.h"

namespace {
// A pawn or lance on its last rank, or a knight on its last two, could never move again.
bool canMoveAgain(Color c, PieceType pt, Square to) {
    Rank r = SquareToRank[to];
    Rank relative = c == Black ? r : Rank9 - r; // 0 = the far rank of c
    if (pt == Pawn || pt == Lance) return relative != 0;
    if (pt == Knight) return relative > 1;
    return true;
}
} // namespace

bool Position::moveIsPseudoLegal(Move m, bool checkPawnDrop) const {
    Color us = colorToMove_;
    Color them = opposite(us);
    Square to = m.toSquare();
    // The word may come from a stale table entry, a book or text: test every field before it
    // is used as an index.
    if (to >= SquareCount) return false;

    if (m.dropsPiece()) {
        PieceType t = m.droppedPieceType();
        // No generated drop carries the promotion bit; a table word that does is no move.
        if (m.promotes()) return false;
        if (t > Gold || !hands_[us].exists(PieceTypeToHandPieceTable[t])) return false;
        if (board_[to] != NoPiece || !canMoveAgain(us, t, to)) return false;
        if (underCheck()) {
            Bitboard checkers = checkingPieces();
            if (!checkers.isSingleSquare()) return false;
            if (!BetweenBB[checkers.firstSquare()][kingSq_[us]].isSet(to)) return false;
        }
        if (t == Pawn && checkPawnDrop) {
            if (intersects(piecesOf(Pawn, us), FileMask[SquareToFile[to]])) return false;
            // canMoveAgain keeps `to` off the last rank, so the square in front is on its file.
            Square front = us == Black ? to - 1 : to + 1;
            if (kingSq_[them] == front && isPawnDropCheckMate(us, to)) return false;
        }
        return true;
    }

    Square from = m.fromSquare();
    PieceType f = m.movedPieceType();
    if (f == NoPieceType || board_[from] != makePiece(us, f)) return false;
    if (colorBB_[us].isSet(to)) return false;
    if (!attacksFrom(f, us, from, occupied()).isSet(to)) return false;
    if (underCheck()) {
        if (f == King)
            return !m.promotes() &&
                   attackersTo(them, to, occupied().andNot(SetMaskBB[from])).isEmpty();
        Bitboard checkers = checkingPieces();
        if (!checkers.isSingleSquare()) return false;
        Square checker = checkers.firstSquare();
        if (to != checker && !BetweenBB[checker][kingSq_[us]].isSet(to)) return false;
    }
    if (m.promotes())
        return f <= Rook &&
               (inPromotionZone(us, SquareToRank[from]) || inPromotionZone(us, SquareToRank[to]));
    return canMoveAgain(us, f, to);
}
