// Set-up helper shared by the benchmark programs: the engine's own legal-move list of a
// position as a vector (set-up code only, never inside a timed loop).
#pragma once

#include <vector>

#include "board/generateMoves.h"
#include "board/position.h"

inline std::vector<Move> legalMoves(Position const& pos) {
    ExtMove list[MoveListCapacity];
    ExtMove* end = generateMoves<AllLegal>(list, pos);
    std::vector<Move> out;
    for (ExtMove* e = list; e != end; ++e) out.push_back(e->move);
    return out;
}
