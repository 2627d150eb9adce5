// Piece values in score units (a pawn is 90): the value of a piece, the swing of capturing it
// and the gain of promoting it. Material balance, static exchange, move ordering and the
// searches' pruning all read them. Compile-time constants, safe from any thread.
#pragma once

#include <cstdint>

#include "board/square.h"

using Score = int32_t;

namespace detail {
constexpr Score PieceValueOfType[16] = {0, 90,  315, 405, 495, 855, 990,  540,
                                        0, 540, 540, 540, 540, 945, 1395, 0};
struct PieceScoreTables {
    Score piece[32];
    Score capture[32];
    constexpr PieceScoreTables() : piece{}, capture{} {
        for (int pc = 0; pc < 32; ++pc) {
            PieceType pt = pc & 15;
            // The captured piece leaves the board and its unpromoted kind enters the hand.
            PieceType base = pt >= PromotedPawn ? pt - PromotedTypeOffset : pt;
            piece[pc] = PieceValueOfType[pt];
            capture[pc] = piece[pc] == 0 ? 0 : piece[pc] + PieceValueOfType[base];
        }
    }
};
inline constexpr PieceScoreTables PieceScoreTablesValue{};
} // namespace detail

// [piece code or type]: rows 16..31 repeat 0..15, so a White piece has the Black value.
inline constexpr auto& PieceScore = detail::PieceScoreTablesValue.piece;
inline constexpr auto& CapturePieceScore = detail::PieceScoreTablesValue.capture;
// [unpromoted type 0..7]: value of the promoted type minus the type's own; 0 for none and gold.
inline constexpr Score PromotePieceScore[8] = {0, 450, 225, 135, 45, 90, 405, 0};
