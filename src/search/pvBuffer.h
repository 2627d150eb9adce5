// The principal-variation buffers of the searches: each principal node owns one of PlyLimit + 1
// moves on its stack for its child, and writes its own variation into the buffer its parent
// gave it. A variation is a NoMove-terminated run of moves. Thread-private.
#pragma once

#include <cassert>

#include "board/move.h"
#include "search/common.h"

constexpr int PvBufferLength = PlyLimit + 1;

// pv = m, then the child's variation up to its NoMove (nothing when child is null), then NoMove.
// Requires: pv has room; the result fits PvBufferLength (a node at plyFromRoot p writes at most
// PlyLimit - p + 1 moves, since nodes at PlyLimit and beyond write none).
inline void updatePv(Move* pv, Move m, Move const* child) {
    Move* const begin = pv;
    *pv++ = m;
    if (child)
        while (*child != NoMove) *pv++ = *child++;
    *pv = NoMove;
    assert(pv - begin < PvBufferLength);
    (void)begin;
}
