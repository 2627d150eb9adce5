/*
 * Turns move text into a candidate move word and returns it only when the position accepts it.
 * Each parser checks length and characters first, so the square arithmetic sees only files and
 * ranks 1 to 9, and takes the moving and the captured kind from the board. One filter at the end
 * of both decides legality, which is why a parser may pass on a candidate whose origin square is
 * empty.
 */
#include "usi/moveParse.h"

#include "board/position.h"

namespace {

bool isDigit1To9(char c) { return c >= '1' && c <= '9'; }
bool isRankLetter(char c) { return c >= 'a' && c <= 'i'; }

// Both parsers end here: a move word built from text is only a candidate.
Move legalOrNoMove(Position const& pos, Move m) {
    // Pseudo-legality is settled first because the next test is meant for a move that already
    // passed it.
    if (!pos.moveIsPseudoLegal(m, true)) return NoMove;
    if (!pos.pseudoLegalMoveIsLegal<false, false>(m, pos.hiddenCheckers<true, true>()))
        return NoMove;
    return m;
}

} // namespace

Move usiToMoveBody(Position const& pos, std::string const& text) {
    if (text.size() < 4) return NoMove;
    if (g_charToPieceUSI.isLegalChar(text[0])) {
        // A drop; whatever follows the square is not read.
        if (text[1] != '*' || !isDigit1To9(text[2]) || !isRankLetter(text[3])) return NoMove;
        const PieceType pt = typeOf(g_charToPieceUSI.value(text[0]));
        if (pt == King) return NoMove; // never in hand
        const Square to = makeSquare(text[2] - '1', text[3] - 'a');
        return legalOrNoMove(pos, makeDropMove(pt, to));
    }
    if (!isDigit1To9(text[0]) || !isRankLetter(text[1]) || !isDigit1To9(text[2]) ||
        !isRankLetter(text[3]))
        return NoMove;
    // "7g7f+" promotes; "7g7fx" and "7g7f++" are refused by the next line.
    const bool promote = text.size() == 5 && text[4] == '+';
    if (text.size() != 4 && !promote) return NoMove;
    const Square from = makeSquare(text[0] - '1', text[1] - 'a');
    const Square to = makeSquare(text[2] - '1', text[3] - 'a');
    return legalOrNoMove(
        pos, makeBoardMove(from, to, typeOf(pos.pieceAt(from)), typeOf(pos.pieceAt(to)), promote));
}

Move csaToMove(Position const& pos, std::string const& text) {
    if (text.size() != 6) return NoMove;
    if (!isDigit1To9(text[2]) || !isDigit1To9(text[3])) return NoMove;
    const PieceType after = g_stringToPieceTypeCSA.value(std::string_view(text).substr(4, 2));
    if (after == NoPieceType) return NoMove;
    const Square to = makeSquare(text[2] - '1', text[3] - '1');
    if (text[0] == '0' && text[1] == '0') {
        if (after > Gold) return NoMove; // a promoted piece or the king is never in hand
        return legalOrNoMove(pos, makeDropMove(after, to));
    }
    if (!isDigit1To9(text[0]) || !isDigit1To9(text[1])) return NoMove;
    const Square from = makeSquare(text[0] - '1', text[1] - '1');
    const PieceType moved = typeOf(pos.pieceAt(from));
    // CSA names the kind after the move, so a promotion shows as a difference from the board:
    // "8822UM" promotes a bishop standing on 88, but is a plain move when a promoted bishop stands
    // there.
    if (after != moved && after != moved + PromotedTypeOffset) return NoMove;
    return legalOrNoMove(pos,
                         makeBoardMove(from, to, moved, typeOf(pos.pieceAt(to)), after != moved));
}
