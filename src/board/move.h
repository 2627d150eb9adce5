// The move word: destination, origin (or dropped kind), promotion, moving and captured type in
// one 32-bit value, plus the move-list element ExtMove and the two move texts (USI and CSA).
// Everything that handles moves uses this one word. Plain value types, intentionally copyable;
// the text tables (board/notation.h) are constants, so any thread may call the text functions.
#pragma once

#include <cassert>
#include <cstdint>
#include <string>

#include "board/square.h"

class Position;

// A drop's origin field is DropFromBase + the dropped type: 81 (pawn) .. 87 (gold).
constexpr int32_t DropFromBase = 80;
constexpr uint32_t PromotionBit = 0x4000;

class Move {
  public:
    constexpr Move() = default;
    constexpr explicit Move(uint32_t word) : value_(word) {}

    constexpr uint32_t value() const { return value_; }
    constexpr Square toSquare() const { return static_cast<Square>(value_ & 0x7f); }
    // The origin square, or DropFromBase + type for a drop.
    constexpr Square fromSquare() const { return static_cast<Square>((value_ >> 7) & 0x7f); }
    constexpr bool dropsPiece() const { return fromSquare() > DropFromBase; }
    // Meaningful for drops only.
    constexpr PieceType droppedPieceType() const { return fromSquare() - DropFromBase; }
    constexpr bool promotes() const { return (value_ & PromotionBit) != 0; }
    constexpr PieceType movedPieceType() const {
        return static_cast<PieceType>((value_ >> 16) & 15);
    }
    constexpr PieceType capturedPieceType() const {
        return static_cast<PieceType>((value_ >> 20) & 15);
    }
    constexpr bool captures() const { return capturedPieceType() != NoPieceType; }
    constexpr bool capturesOrPromotesPawn() const {
        return captures() || (promotes() && movedPieceType() == Pawn);
    }
    constexpr PieceType pieceTypeAfterMove() const {
        return dropsPiece() ? droppedPieceType()
                            : movedPieceType() + (promotes() ? PromotedTypeOffset : 0);
    }
    // Destination, origin and promotion: the form the transposition table keeps.
    constexpr uint16_t low16() const { return static_cast<uint16_t>(value_ & 0xffff); }

    // USI text: "7g7f", "8h2b+", "P*5e"; "None" for NoMove.
    std::string toUSI() const;
    // CSA text without the colour sign: "7776FU", "8822UM", "0055KA"; "None" for NoMove.
    std::string toCSA() const;

    constexpr bool operator==(Move const&) const = default;

  private:
    uint32_t value_ = 0;
};

constexpr Move NoMove{0};
constexpr Move NullMove{129}; // origin 1, destination 1: the null-move search's pass

// Requires: to and from are squares 0..80; moved is the type on `from`, captured the type on
// `to` (0 when empty); promote only where the rules allow it.
constexpr Move makeBoardMove(Square from, Square to, PieceType moved, PieceType captured,
                             bool promote) {
    assert(from >= 0 && from < SquareCount && to >= 0 && to < SquareCount);
    return Move(static_cast<uint32_t>(to) | static_cast<uint32_t>(from) << 7 |
                (promote ? PromotionBit : 0) | static_cast<uint32_t>(moved) << 16 |
                static_cast<uint32_t>(captured) << 20);
}
// Requires: pt is a hand kind's type (Pawn..Gold) and to a square.
constexpr Move makeDropMove(PieceType pt, Square to) {
    assert(pt >= Pawn && pt <= Gold && to >= 0 && to < SquareCount);
    return Move(static_cast<uint32_t>(to) | static_cast<uint32_t>(DropFromBase + pt) << 7);
}

// Rebuilds a full move from its low 16 bits in `pos`: moving and captured types are read from
// the board. The word may come from a stale or colliding table entry: a destination above 80,
// a set bit 15 or a drop origin that is no hand kind gives NoMove; anything else it returns is
// only a candidate for Position::moveIsPseudoLegal.
Move expandPackedMove(Position const& pos, uint16_t m16);

// The element of every move list. Generators write `move`; the move picker writes `sortKey`.
struct ExtMove {
    Move move;
    int32_t sortKey;
};
