// Material balance and the static exchange test.
#include "board/position.h"

// Counts each type as Black's number minus White's, on the board and then in hand, so the sum is
// seen from Black's side whoever is to move.
Score Position::computeMaterial() const {
    Score s = 0;
    for (PieceType pt = Pawn; pt < PieceTypeCount; ++pt)
        s += ((typeBB_[pt] & colorBB_[Black]).squareCount() -
              (typeBB_[pt] & colorBB_[White]).squareCount()) *
             PieceScore[pt];
    // Hand kinds end Gold, Bishop, Rook but piece types run Bishop, Rook, Gold, so a fixed offset
    // cannot convert them.
    constexpr PieceType HandPieceToType[HandPieceCount] = {Pawn, Lance,  Knight, Silver,
                                                           Gold, Bishop, Rook};
    for (HandPiece hp = HandPawn; hp < HandPieceCount; ++hp)
        s += (hands_[Black].countOf(hp) - hands_[White].countOf(hp)) *
             PieceScore[HandPieceToType[hp]];
    return s;
}

// Tests whether the exchange on the destination leaves the mover at least threshold. Both sides
// capture in turn with their cheapest piece until the answer is settled.
bool Position::seeGe(Move m, Score threshold) const {
    // As in moveGivesCheck: an evasion's king step onto an attacked square is pseudo-legal too
    // (the main search prunes by exchange before it tests legality).
    assert(moveIsPseudoLegal(m, false) ||
           (underCheck() && !m.dropsPiece() && typeOf(board_[m.fromSquare()]) == King));
    Square const to = m.toSquare();
    Score balance = CapturePieceScore[m.capturedPieceType()];
    if (m.promotes()) balance += PromotePieceScore[m.movedPieceType()];
    // The gain if nothing recaptures is the most the move can bring.
    if (balance < threshold) return false;
    PieceType const after = m.pieceTypeAfterMove();
    if (after == King) return true;
    balance -= CapturePieceScore[after]; // the mover is assumed lost
    if (balance >= threshold) return true;

    Bitboard occ = occupied();
    // Lifting the mover off its origin lets sliders behind it bear on the destination; a drop has
    // no origin.
    if (!m.dropsPiece()) occ = occ.andNot(SetMaskBB[m.fromSquare()]);
    Bitboard attackers = attackersTo(to, occ);
    Color side = opposite(colorToMove_);
    // The answer if the side about to capture has to stop; it flips with each capture.
    bool expect = true;
    Bitboard sideAttackers = attackers & colorBB_[side];
    if (sideAttackers.isEmpty()) return true;

    // Cheapest first, by this fixed order of types (a promoted pawn goes before a silver).
    constexpr PieceType Order[13] = {
        Pawn,           Lance, Knight, PromotedPawn,   PromotedLance, PromotedKnight, Silver,
        PromotedSilver, Gold,  Bishop, PromotedBishop, Rook,          PromotedRook};
    Bitboard const bishops = typeBB_[Bishop] | typeBB_[PromotedBishop];
    Bitboard const rooks = typeBB_[Rook] | typeBB_[PromotedRook];
    bool const toInZone[ColorCount] = {inPromotionZone(Black, SquareToRank[to]),
                                       inPromotionZone(White, SquareToRank[to])};

    for (;;) {
        PieceType pt = NoPieceType;
        Bitboard b;
        for (PieceType candidate : Order) {
            b = sideAttackers & typeBB_[candidate];
            if (b.isNonEmpty()) {
                pt = candidate;
                break;
            }
        }
        Color other = opposite(side);
        // If the other side still bears on the square, the king cannot capture and the answer
        // stands; otherwise its capture ends the exchange and flips it.
        if (pt == NoPieceType) // only the king is left; it may not capture into an attack
            return intersects(attackers & occ, colorBB_[other]) ? expect : !expect;

        Square sq = b.firstSquare();
        occ = occ.andNot(SetMaskBB[sq]);
        bool zone = toInZone[side] || inPromotionZone(side, SquareToRank[sq]);
        PieceType v = pt;
        bool diagonal = false, orthogonal = false, behind = false, inFront = false;
        switch (pt) {
        // Pawns, lances and knights only move forwards, so one starting in the zone also ends
        // there and testing the destination is enough.
        case Pawn:
        case Lance:
            if (toInZone[side]) v = pt + PromotedTypeOffset;
            behind = true;
            break;
        case Knight:
            if (toInZone[side]) v = PromotedKnight;
            break;
        case Silver:
            if (zone) v = PromotedSilver;
            diagonal = orthogonal = behind = true;
            break;
        case Bishop:
            if (zone) v = PromotedBishop;
            diagonal = true;
            break;
        case Rook:
            if (zone) v = PromotedRook;
            orthogonal = behind = inFront = true;
            break;
        default:
            diagonal = orthogonal = behind = inFront = true;
            break;
        }
        if (diagonal) attackers |= bishopAttack(to, occ) & bishops;
        if (orthogonal) attackers |= rookAttack(to, occ) & rooks;
        // Looking back from the destination as the other side's lance finds this side's lances. A
        // pawn or lance opens only this file, so rooks of both colours are picked up here too.
        if (behind) {
            Bitboard line = lanceAttack(other, to, occ);
            attackers |= line & typeBB_[Lance] & colorBB_[side];
            if (pt == Pawn || pt == Lance) attackers |= line & rooks;
        }
        if (inFront) attackers |= lanceAttack(side, to, occ) & typeBB_[Lance] & colorBB_[other];
        // The recomputed slider sets can bring back pieces already spent; occ removes them.
        attackers &= occ;

        balance += expect ? CapturePieceScore[v] : -CapturePieceScore[v];
        expect = !expect;
        // The capturer is now counted as lost. If threshold is 0, balance -300 and the opponent
        // recaptures with a piece worth 100, balance becomes -200 and expect false: even winning
        // that piece falls short, so the result is false.
        if (expect == (balance >= threshold)) return expect;
        side = other;
        sideAttackers = attackers & colorBB_[side];
        if (sideAttackers.isEmpty()) return expect;
    }
}
