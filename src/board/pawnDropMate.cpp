// The pawn-drop-mate test: a pawn drop may not give mate.
#include "board/position.h"

bool Position::isPawnDropCheckMate(Color us, Square sq) const {
    assert(us == colorToMove_ && PawnAttack[us][sq].isSet(kingSq_[opposite(us)]));
    Color them = opposite(us);
    Square eksq = kingSq_[them];
    Bitboard defenders = attackersToExceptKing(them, sq);
    if (defenders.isNonEmpty()) {
        Bitboard pinned = hiddenCheckers<false, false>();
        while (defenders.isNonEmpty()) {
            Square d = defenders.popFirstSquare();
            // A pinned defender still takes along its pin line.
            if (!pinned.isSet(d) || SquareRelation[d][sq] == SquareRelation[d][eksq]) return false;
        }
    }
    Bitboard occ = occupied() | SetMaskBB[sq];
    Bitboard flights = KingAttack[eksq].andNot(colorBB_[them]);
    while (flights.isNonEmpty())
        if (attackersTo(us, flights.popFirstSquare(), occ).isEmpty()) return false;
    return true;
}
