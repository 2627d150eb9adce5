// The pieces one side holds in hand, packed into one 32-bit word. Each count has a spare bit
// above it so that a borrow out of a field is visible: that is what makes the equal-or-superior
// test a single subtraction. A plain value type, intentionally copyable.
#pragma once

#include <cassert>
#include <cstdint>

#include "board/square.h"

constexpr uint32_t HandSpareBits = 0x9222220;      // bits 5, 9, 13, 17, 21, 24, 27
constexpr uint32_t HandExceptPawnMask = 0x6ddddc0; // every field but the pawns'

class Hand {
  public:
    // Index NoHandPiece reads shift 0, mask 0 and unit 0.
    static constexpr int32_t HandPieceShiftBits[8] = {0, 6, 10, 14, 18, 22, 25, 0};
    static constexpr uint32_t HandPieceMask[8] = {0x1f,     0x1c0,    0x1c00,    0x1c000,
                                                  0x1c0000, 0xc00000, 0x6000000, 0};
    static constexpr uint32_t HandPieceOne[8] = {0x1,     0x40,     0x400,     0x4000,
                                                 0x40000, 0x400000, 0x2000000, 0};

    constexpr Hand() = default;
    constexpr explicit Hand(uint32_t word) : packed(word) {}

    constexpr uint32_t value() const { return packed; }
    constexpr int countOf(HandPiece hp) const {
        return static_cast<int>((packed & HandPieceMask[hp]) >> HandPieceShiftBits[hp]);
    }
    constexpr bool exists(HandPiece hp) const { return (packed & HandPieceMask[hp]) != 0; }
    constexpr bool existsExceptPawn() const { return (packed & HandExceptPawnMask) != 0; }
    constexpr bool isEmpty() const { return packed == 0; }
    constexpr void plusOne(HandPiece hp) { packed += HandPieceOne[hp]; }
    // Requires: countOf(hp) > 0.
    constexpr void minusOne(HandPiece hp) {
        assert(countOf(hp) > 0);
        packed -= HandPieceOne[hp];
    }
    // True when this hand holds at least as many pieces of every kind as `other`.
    // Requires: the spare bits of both hands are clear.
    constexpr bool isEqualOrSuperior(Hand other) const {
        return ((packed - other.packed) & HandSpareBits) == 0;
    }
    constexpr bool operator==(Hand const&) const = default;

    uint32_t packed = 0;
};
