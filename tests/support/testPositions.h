// SFEN texts of positions with published move counts, shared by the move-generation tests,
// and the published counts themselves in one table.
#pragma once

#include <cstdint>

#include "board/notation.h"

namespace test_positions {

inline constexpr const char* Start = DefaultStartPositionSFEN;
// Published: 207, 28684, 4809015 legal-move paths at depths 1-3.
inline constexpr const char* MiddleGame =
    "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1";
// Published: 37189 at depth 3, 1307221 at depth 4.
inline constexpr const char* Opening =
    "lnsgkgsnl/1r7/p1ppp1bpp/1p3pp2/7P1/2P6/PP1PPPP1P/1B3S1R1/LNSGKG1NL b - 9";
// The position with the most legal moves: 593.
inline constexpr const char* MostMoves = "R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1";

// Published legal-move path counts. The deep rows take seconds even in a release build and are
// run by the slow tests only.
struct PerftCount {
    const char* sfen;
    int depth;
    uint64_t nodes;
    bool deep;
};
inline constexpr PerftCount PublishedPerftCounts[] = {
    {Start, 1, 30, false},         {Start, 2, 900, false},         {Start, 3, 25470, false},
    {Start, 4, 719731, false},     {Start, 5, 19861490, true},     {MiddleGame, 1, 207, false},
    {MiddleGame, 2, 28684, false}, {MiddleGame, 3, 4809015, true}, {Opening, 3, 37189, false},
    {Opening, 4, 1307221, true},   {MostMoves, 1, 593, false},
};

} // namespace test_positions
