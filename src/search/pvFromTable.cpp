// A root move's principal variation read back from the transposition table: the table's best
// move of each position along the line, as long as it is possible and legal there.
#include <cassert>

#include "board/position.h"
#include "search/rootMove.h"
#include "search/tt.h"

namespace Search {

void RootMove::extractPVFromTT(Position& pos) {
    // At most 128 moves: a line runs no deeper than the height limit.
    StateInfo states[PlyLimit];
    pv.resize(1);
    int made = 0;
    while (true) {
        assert(made < PlyLimit);
        pos.doMove(pv.back(), states[made++]);
        bool found;
        TTSlot const* slot = TT.probe(pos.positionKey(), found);
        if (!found) break;
        Move const m = expandPackedMove(pos, slot->packedMove());
        // The slot may hold another position's move, or one mixed from two stores. The line is
        // shown to the front end and gives the ponder move, so the pawn rules are tested too.
        if (!pos.moveIsPseudoLegal(m, true) ||
            !pos.pseudoLegalMoveIsLegal<false, false>(m, pos.hiddenCheckers<true, true>()))
            break;
        if (made > PlyLimit - 1 || (made > 5 && pos.isDraw(20) != NoRepeat)) break;
        pv.push_back(m);
    }
    while (made > 0) pos.undoMove(pv[--made]);
}

} // namespace Search
