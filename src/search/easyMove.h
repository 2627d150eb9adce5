// The easy move: the third move of the principal variation that the main thread remembered at
// the end of the previous search. When the game has gone on along the first two moves of that
// line and the search keeps finding the same best move, the main thread may stop early.
// One global `EasyMove`, zero at program start, touched by the main search thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "board/move.h"
#include "board/position.h"

struct EasyMoveRecord {
    // Forgets the line.
    void reset();
    // Counts how long pv[2] has stayed the same, and keeps the line and the key of the position
    // two plies along it when the line changes. pos is the same on return.
    // Requires: pv holds at least three moves, legal in turn from pos.
    void remember(Position& pos, std::vector<Move> const& pv);
    // The remembered third move when key is the position two plies along the line, else NoMove.
    Move moveFor(HashKey key) const { return key == expectedKey ? line[2] : NoMove; }

    int32_t stableCount = 0; // iterations in a row with the same third move
    HashKey expectedKey = 0;
    Move line[3] = {NoMove, NoMove, NoMove};
};

extern EasyMoveRecord EasyMove;
