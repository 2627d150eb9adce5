// Move generation: writes the moves of the side to move into a caller-owned list, selected by a
// move type. The order in which moves are written is part of the contract (the move picker, the
// root move list and the "s" command rely on it). Generation is pseudo-legal except for
// AllLegal; no generator changes the position or keeps state, so any thread may generate on
// its own position into its own list.
#pragma once

#include "board/bitboard.h"
#include "board/move.h"
#include "board/square.h"

class Position;
struct CheckInfo;

enum MoveType : int32_t {
    Drops = 2,                  // every drop onto an empty square
    CapturesAndPawnPromotions,  // captures by board pieces, and pawn moves into the zone
    QuietsExceptPawnPromotions, // non-captures except pawn moves into the zone
    Recaptures,                 // every capture onto one square
    CheckEvasions,              // answers to a check
    AllPseudoLegal,             // every move of a side not in check (only AllLegal runs it)
    AllLegal,                   // CheckEvasions or AllPseudoLegal, filtered to legal moves
};

// Every move list passed to a generator is an array of this many entries.
//
// What one call may write at most, for any position with the standard set of pieces:
//   board moves of one side: 396 (18 pawns or promoted pawns x 6, 4 lances x 16, 4 knights x 6,
//     4 silvers x 10, 4 golds x 6, 2 bishops x 32, 2 rooks x 32, king 8);
//   Drops: 553 (7 kinds x 79 empty squares); CheckEvasions: 8 + 396 + 49 drops;
//   AllLegal: the legal moves, at most 593.
// So every single generator call fits a fresh list. A caller that writes several generators
// into one list (captures, then quiets, then drops) can exceed it in a composed position and
// must keep its own bound.
constexpr int MoveListCapacity = 594;
constexpr int MaxBoardMoves = 396;
constexpr int MaxDrops = 553;

// The generators for Drops, CapturesAndPawnPromotions, QuietsExceptPawnPromotions,
// CheckEvasions and AllLegal: write from `list` on, return one past the last entry written.
// Requires: the side to move is in check exactly for CheckEvasions (AllLegal takes either);
// `list` has room for the counts above.
template <MoveType MT>
ExtMove* generateMoves(ExtMove* list, Position const& pos);

// AllLegal with the CheckInfo the caller built for pos anyway (to make the moves): the legality
// filter takes its pin set instead of finding the pins again. The same list as without it.
// Requires: ci is pos's CheckInfo.
template <MoveType MT>
ExtMove* generateMoves(ExtMove* list, Position const& pos, CheckInfo const& ci);

// Recaptures: every own piece (king and pinned pieces included) that captures on `to`, one
// entry each, in ascending origin order. Requires: not in check.
template <MoveType MT>
ExtMove* generateMoves(ExtMove* list, Position const& pos, Square to);

// The drops of US onto `target`. Requires: every target square is empty; US is to move.
template <Color US>
ExtMove* generateDropMoves(ExtMove* list, Position const& pos, Bitboard const& target);

// One instance per move type and colour: the board-move pass and the generators built on it.
template <MoveType MT, Color US>
struct GenerateMoves {
    ExtMove* operator()(ExtMove* list, Position const& pos) const;
};
