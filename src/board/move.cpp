/*
 * Turns move words into USI and CSA text, and completes a 16-bit word with the piece types read
 * from a position.
 */
#include "board/move.h"

#include "board/notation.h"
#include "board/position.h"

namespace {
std::string usiSquare(Square sq) {
    return {static_cast<char>('1' + SquareToFile[sq]), static_cast<char>('a' + SquareToRank[sq])};
}
std::string csaSquare(Square sq) {
    return {static_cast<char>('1' + SquareToFile[sq]), static_cast<char>('1' + SquareToRank[sq])};
}
} // namespace

std::string Move::toUSI() const {
    if (*this == NoMove) return "None";
    // Hand kinds are ordered differently from piece types (gold comes before bishop), so the type
    // is mapped before it indexes the table.
    if (dropsPiece())
        return std::string(HandPieceToStringTable[PieceTypeToHandPieceTable[droppedPieceType()]]) +
               usiSquare(toSquare());
    return usiSquare(fromSquare()) + usiSquare(toSquare()) + (promotes() ? "+" : "");
}

std::string Move::toCSA() const {
    if (*this == NoMove) return "None";
    // The piece code depends on the moved type in bits 16 to 19, so a board move must be expanded
    // first; USI text needs only the low 16 bits.
    return (dropsPiece() ? std::string("00") : csaSquare(fromSquare())) + csaSquare(toSquare()) +
           std::string(PieceTypeToStringTable[pieceTypeAfterMove()]);
}

Move expandPackedMove(Position const& pos, uint16_t m16) {
    Move m(m16);
    // A word from a stale or colliding table entry may hold anything: refuse what no move
    // holds before a field is used as an index.
    if (m16 == 0 || m.toSquare() >= SquareCount || (m16 & 0x8000) != 0) return NoMove;
    // Past this line the origin is at most 80, so both board reads stay in range.
    if (m.dropsPiece()) return m.droppedPieceType() <= Gold ? m : NoMove;
    uint32_t moved = static_cast<uint32_t>(typeOf(pos.pieceAt(m.fromSquare())));
    uint32_t captured = static_cast<uint32_t>(typeOf(pos.pieceAt(m.toSquare())));
    // For 7g7f with a pawn on 7g and 7f empty: 60 << 7 | 59 = 7739, plus 1 << 16, gives 73275.
    return Move(m16 | moved << 16 | captured << 20);
}
