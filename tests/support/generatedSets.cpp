/*
 * Sorts the reference model's pseudo-legal moves into the sets the engine's generators should
 * write, by decoding each move word and applying the generator's rules on promotion. Drops are
 * split off first; board moves then go by capture, or by a pawn's arrival in the zone.
 */
#include "support/generatedSets.h"

#include <algorithm>

namespace generated_sets {

std::vector<uint32_t> expectedFor(MoveType mt, reference::Board const& b) {
    const int us = b.sideToMove;
    auto inZone = [us](int sq) { return us == 0 ? sq % 9 <= 2 : sq % 9 >= 6; };
    auto fromFar = [us](int sq) { return us == 0 ? sq % 9 : 8 - sq % 9; };
    std::vector<uint32_t> out;
    for (reference::MoveWord m : b.pseudoLegalMoves()) {
        const int to = m & 127, from = (m >> 7) & 127, type = (m >> 16) & 15;
        // A drop stores 80 + piece type as its origin, so origins above 80 are not squares.
        const bool drop = from > 80, promote = (m >> 14) & 1, capture = (m >> 20) & 15;
        if (mt == Drops) {
            if (drop) out.push_back(m);
            continue;
        }
        if (drop) continue;
        // Plain (unpromoted) moves of pawns, lances, bishops and rooks that touch the zone are
        // left out, except a lance's plain capture onto the third rank.
        const bool touchesZone = inZone(from) || inZone(to);
        bool keep = false;
        if (mt == CapturesAndPawnPromotions) {
            // The exact opposite of the test for quiets below, so no move belongs to both sets.
            if (!capture && !(type == reference::Pawn && inZone(to))) continue;
            // Types above Rook are gold, king and promoted pieces, which cannot promote, so their
            // plain move is the only one.
            keep = promote || !touchesZone || type == reference::Silver ||
                   type == reference::Knight || (type == reference::Lance && fromFar(to) == 2) ||
                   type > reference::Rook;
        } else if (mt == QuietsExceptPawnPromotions) {
            if (capture || (type == reference::Pawn && inZone(to))) continue;
            keep = promote || !touchesZone || type == reference::Silver ||
                   type == reference::Knight || type > reference::Rook;
        }
        if (keep) out.push_back(m);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace generated_sets
