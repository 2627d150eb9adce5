/*
 * Tracks a three-move line, playing and undoing its first two moves to get the key moveFor()
 * matches.
 */
#include "search/easyMove.h"

#include <cassert>

EasyMoveRecord EasyMove;

void EasyMoveRecord::reset() {
    stableCount = 0;
    expectedKey = 0;
    line[0] = line[1] = line[2] = NoMove;
}

void EasyMoveRecord::remember(Position& pos, std::vector<Move> const& pv) {
    assert(pv.size() >= 3);
    // Must run before line is overwritten: a change in only the first two moves renews the key yet
    // still raises the count.
    stableCount = pv[2] == line[2] ? stableCount + 1 : 0;
    if (pv[0] != line[0] || pv[1] != line[1] || pv[2] != line[2]) {
        line[0] = pv[0];
        line[1] = pv[1];
        line[2] = pv[2];
        StateInfo st[2];
        pos.doMove(pv[0], st[0]);
        pos.doMove(pv[1], st[1]);
        expectedKey = pos.positionKey();
        pos.undoMove(pv[1]);
        pos.undoMove(pv[0]);
    }
}
