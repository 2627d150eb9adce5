// A set of squares in two 64-bit words: word[0] holds squares 0..62 (files 1-7), word[1] holds
// squares 63..80 (files 8-9) at bit square - 63. No file straddles the words, so shifting both
// words by one moves every square one rank along its file. Iteration visits squares in
// ascending order, and every move list and "first square found" rule inherits that order.
// A plain value type, intentionally copyable; the masks below are compile-time constants, so
// they are ready before any static initialiser or thread runs.
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>

#include "board/square.h"

struct alignas(16) Bitboard {
    uint64_t word[2] = {0, 0};

    constexpr Bitboard() = default;
    constexpr Bitboard(uint64_t w0, uint64_t w1) : word{w0, w1} {}

    constexpr bool isNonEmpty() const { return (word[0] | word[1]) != 0; }
    constexpr bool isEmpty() const { return !isNonEmpty(); }
    // Lossless inside every rook and bishop block mask; the slider index relies on that.
    constexpr uint64_t wordUnion() const { return word[0] | word[1]; }

    constexpr int squareCount() const { return popCount(word[0]) + popCount(word[1]); }
    // Requires: non-empty. Use isExactlyOneSquare where the set may be empty.
    constexpr bool isSingleSquare() const {
        assert(isNonEmpty());
        return word[0] != 0 ? ((word[0] & (word[0] - 1)) == 0 && word[1] == 0)
                            : (word[1] & (word[1] - 1)) == 0;
    }
    // False for the empty set; true when exactly one square is set.
    constexpr bool isExactlyOneSquare() const { return isNonEmpty() && isSingleSquare(); }

    // Requires: non-empty.
    constexpr Square firstSquare() const {
        assert(isNonEmpty());
        return word[0] != 0 ? std::countr_zero(word[0]) : 63 + std::countr_zero(word[1]);
    }
    // Requires: non-empty. Returns the first square and removes it.
    constexpr Square popFirstSquare() {
        assert(isNonEmpty());
        if (word[0] != 0) {
            Square sq = std::countr_zero(word[0]);
            word[0] &= word[0] - 1;
            return sq;
        }
        Square sq = 63 + std::countr_zero(word[1]);
        word[1] &= word[1] - 1;
        return sq;
    }

    constexpr bool isSet(Square sq) const;
    constexpr void set(Square sq);
    constexpr void clear(Square sq); // Requires: sq is set (toggles it off).

    constexpr Bitboard operator&(Bitboard b) const {
        return {word[0] & b.word[0], word[1] & b.word[1]};
    }
    constexpr Bitboard operator|(Bitboard b) const {
        return {word[0] | b.word[0], word[1] | b.word[1]};
    }
    constexpr Bitboard operator^(Bitboard b) const {
        return {word[0] ^ b.word[0], word[1] ^ b.word[1]};
    }
    constexpr Bitboard andNot(Bitboard b) const {
        return {word[0] & ~b.word[0], word[1] & ~b.word[1]};
    }
    constexpr Bitboard& operator&=(Bitboard b) { return *this = *this & b; }
    constexpr Bitboard& operator|=(Bitboard b) { return *this = *this | b; }
    constexpr Bitboard& operator^=(Bitboard b) { return *this = *this ^ b; }
    // One rank towards rank index 0 (a Black pawn's step) / towards rank index 8 (White's).
    // Only for sets with no square on the edge rank that would wrap into the next file.
    constexpr Bitboard shiftedTowardsRank1() const { return {word[0] >> 1, word[1] >> 1}; }
    constexpr Bitboard shiftedTowardsRank9() const { return {word[0] << 1, word[1] << 1}; }
    constexpr bool operator==(Bitboard const&) const = default;

    static constexpr int popCount(uint64_t x) {
#if defined(VORTAINE_HAS_POPCNT)
        return std::popcount(x);
#else
        // The baseline has no population-count instruction: count in pairs, nibbles, bytes.
        x = x - ((x >> 1) & 0x5555555555555555ULL);
        x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
        x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
        x += x >> 8;
        x += x >> 16;
        x += x >> 32;
        return static_cast<int>(x & 0x7f);
#endif
    }
};

constexpr bool intersects(Bitboard a, Bitboard b) { return (a & b).isNonEmpty(); }

namespace detail {
constexpr Bitboard squareBit(Square sq) {
    return sq < 63 ? Bitboard(uint64_t{1} << sq, 0) : Bitboard(0, uint64_t{1} << (sq - 63));
}
constexpr Bitboard fileBits(File f) {
    Bitboard b;
    for (Rank r = 0; r < RankCount; ++r) b |= squareBit(makeSquare(f, r));
    return b;
}
constexpr Bitboard rankBits(Rank r) {
    Bitboard b;
    for (File f = 0; f < FileCount; ++f) b |= squareBit(makeSquare(f, r));
    return b;
}
// Ranks strictly ahead of rank r from colour c's point of view.
constexpr Bitboard inFrontBits(Color c, Rank r) {
    Bitboard b;
    for (Rank x = 0; x < RankCount; ++x)
        if (c == Black ? x < r : x > r) b |= rankBits(x);
    return b;
}
struct SetMaskTable {
    Bitboard bb[SquareCount];
    constexpr SetMaskTable() : bb{} {
        for (Square s = 0; s < SquareCount; ++s) bb[s] = squareBit(s);
    }
};
struct FileRankTables {
    Bitboard file[FileCount];
    Bitboard rank[RankCount];
    Bitboard inFront[ColorCount][RankCount];
    constexpr FileRankTables() : file{}, rank{}, inFront{} {
        for (int i = 0; i < 9; ++i) {
            file[i] = fileBits(i);
            rank[i] = rankBits(i);
            inFront[Black][i] = inFrontBits(Black, i);
            inFront[White][i] = inFrontBits(White, i);
        }
    }
};
inline constexpr SetMaskTable SetMaskTableValue{};
inline constexpr FileRankTables FileRankTablesValue{};
} // namespace detail

// One entry per square / file / rank / (colour, rank); defined once for the whole program.
inline constexpr auto& SetMaskBB = detail::SetMaskTableValue.bb;
inline constexpr auto& FileMask = detail::FileRankTablesValue.file;
inline constexpr auto& RankMask = detail::FileRankTablesValue.rank;
inline constexpr auto& InFrontMask = detail::FileRankTablesValue.inFront;

constexpr bool Bitboard::isSet(Square sq) const { return (*this & SetMaskBB[sq]).isNonEmpty(); }
constexpr void Bitboard::set(Square sq) { *this |= SetMaskBB[sq]; }
constexpr void Bitboard::clear(Square sq) {
    assert(isSet(sq));
    *this ^= SetMaskBB[sq];
}

constexpr Bitboard AllZeroBB{0, 0};
constexpr Bitboard AllOneBB{0x7fffffffffffffffULL, 0x3ffffULL};

constexpr Bitboard File1Mask{0x1ffULL << (9 * 0), 0};
constexpr Bitboard File2Mask{0x1ffULL << (9 * 1), 0};
constexpr Bitboard File3Mask{0x1ffULL << (9 * 2), 0};
constexpr Bitboard File4Mask{0x1ffULL << (9 * 3), 0};
constexpr Bitboard File5Mask{0x1ffULL << (9 * 4), 0};
constexpr Bitboard File6Mask{0x1ffULL << (9 * 5), 0};
constexpr Bitboard File7Mask{0x1ffULL << (9 * 6), 0};
constexpr Bitboard File8Mask{0, 0x1ff};
constexpr Bitboard File9Mask{0, 0x3fe00};

constexpr Bitboard Rank1Mask{0x40201008040201ULL, 0x201};
constexpr Bitboard Rank2Mask{Rank1Mask.word[0] << 1, Rank1Mask.word[1] << 1};
constexpr Bitboard Rank3Mask{Rank1Mask.word[0] << 2, Rank1Mask.word[1] << 2};
constexpr Bitboard Rank4Mask{Rank1Mask.word[0] << 3, Rank1Mask.word[1] << 3};
constexpr Bitboard Rank5Mask{Rank1Mask.word[0] << 4, Rank1Mask.word[1] << 4};
constexpr Bitboard Rank6Mask{Rank1Mask.word[0] << 5, Rank1Mask.word[1] << 5};
constexpr Bitboard Rank7Mask{Rank1Mask.word[0] << 6, Rank1Mask.word[1] << 6};
constexpr Bitboard Rank8Mask{Rank1Mask.word[0] << 7, Rank1Mask.word[1] << 7};
constexpr Bitboard Rank9Mask{Rank1Mask.word[0] << 8, Rank1Mask.word[1] << 8};

// Black's view: the ranks in front of rank N are rank indexes 0..N-2.
constexpr Bitboard InFrontOfRank1Black = detail::inFrontBits(Black, 0);
constexpr Bitboard InFrontOfRank2Black = detail::inFrontBits(Black, 1);
constexpr Bitboard InFrontOfRank3Black = detail::inFrontBits(Black, 2);
constexpr Bitboard InFrontOfRank4Black = detail::inFrontBits(Black, 3); // Black's zone
constexpr Bitboard InFrontOfRank5Black = detail::inFrontBits(Black, 4);
constexpr Bitboard InFrontOfRank6Black = detail::inFrontBits(Black, 5);
constexpr Bitboard InFrontOfRank7Black = detail::inFrontBits(Black, 6);
constexpr Bitboard InFrontOfRank8Black = detail::inFrontBits(Black, 7);
constexpr Bitboard InFrontOfRank9Black = detail::inFrontBits(Black, 8);
// White's view: the ranks in front of rank N are rank indexes N..8.
constexpr Bitboard InFrontOfRank1White = detail::inFrontBits(White, 0);
constexpr Bitboard InFrontOfRank2White = detail::inFrontBits(White, 1);
constexpr Bitboard InFrontOfRank3White = detail::inFrontBits(White, 2);
constexpr Bitboard InFrontOfRank4White = detail::inFrontBits(White, 3);
constexpr Bitboard InFrontOfRank5White = detail::inFrontBits(White, 4);
constexpr Bitboard InFrontOfRank6White = detail::inFrontBits(White, 5); // White's zone
constexpr Bitboard InFrontOfRank7White = detail::inFrontBits(White, 6);
constexpr Bitboard InFrontOfRank8White = detail::inFrontBits(White, 7);
constexpr Bitboard InFrontOfRank9White = detail::inFrontBits(White, 8);

// Calls f(square) for every square of b in ascending order.
template <typename F>
constexpr void forEachSquare(Bitboard b, F&& f) {
    while (b.isNonEmpty()) f(b.popFirstSquare());
}
