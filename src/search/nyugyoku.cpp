/*
 * Checks the conditions for the side to move one by one and returns at the first that fails.
 */
#include "search/nyugyoku.h"

bool nyugyoku(Position const& pos) {
    Color const us = pos.colorToMove();
    Bitboard const camp = us == Black ? InFrontOfRank4Black : InFrontOfRank6White;

    // Fails in almost every position, so it comes first.
    if (!camp.isSet(pos.kingSq(us))) return false;

    Bitboard const ownInCamp = pos.colorBB(us) & camp;
    Bitboard const big = pos.typeBB(Bishop) | pos.typeBB(Rook) | pos.typeBB(PromotedBishop) |
                         pos.typeBB(PromotedRook);
    Bitboard const small = pos.typeBB(Pawn) | pos.typeBB(Lance) | pos.typeBB(Knight) |
                           pos.typeBB(Silver) | pos.goldLikeBB();
    Hand const hand = pos.handOf(us);
    // The king is in neither set and scores nothing. Two rooks and a bishop, in camp or in hand,
    // give 15, so Black then needs 13 from small pieces to reach 28.
    int const points =
        (small & ownInCamp).squareCount() + hand.countOf(HandPawn) + hand.countOf(HandLance) +
        hand.countOf(HandKnight) + hand.countOf(HandSilver) + hand.countOf(HandGold) +
        5 * ((big & ownInCamp).squareCount() + hand.countOf(HandBishop) + hand.countOf(HandRook));
    if (points < (us == Black ? 28 : 27)) return false;
    // Pieces in hand don't count here, but the king does, so ten others must stand beside it in
    // the camp.
    if (ownInCamp.squareCount() < 11) return false;
    return !pos.underCheck();
}
