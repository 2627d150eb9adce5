// Attack tables of every piece, the line tables and the one-move-mate candidate tables.
// initTable() fills all of them once at start-up, before any position is set and before any
// other thread exists; from then on they are read-only and every thread reads them without
// synchronisation. They are zero-initialised static storage: untouched pages cost nothing.
#pragma once

#include <cstdint>

#include "board/bitboard.h"

// Slider index: bit extraction where BMI2 exists, magic multiplication elsewhere. The two
// schemes give the same attack sets; only the rook table's size differs.
#if defined(VORTAINE_HAS_BMI2)
#include <immintrin.h>
constexpr int RookAttackTableSize = 495616;
#else
constexpr int RookAttackTableSize = 512000;
#endif
constexpr int BishopAttackTableSize = 20224;

extern Bitboard RookBlockMask[SquareCount];
extern Bitboard BishopBlockMask[SquareCount];
extern const int32_t RookBlockBits[SquareCount];
extern const int32_t BishopBlockBits[SquareCount];
extern const int32_t RookShiftBits[SquareCount];
extern const int32_t BishopShiftBits[SquareCount];
#if !defined(VORTAINE_HAS_BMI2)
// In magics.cpp, written by tools/magicGenerator.cpp.
extern const uint64_t RookMagic[SquareCount];
extern const uint64_t BishopMagic[SquareCount];
#endif
extern int32_t RookAttackIndex[SquareCount];
extern int32_t BishopAttackIndex[SquareCount];
extern Bitboard RookAttack[RookAttackTableSize];
extern Bitboard BishopAttack[BishopAttackTableSize];

// Bit position, inside the square's bitboard word, of rank index 1 of the square's file.
extern const int32_t Slide[SquareCount];
extern Bitboard LanceAttack[ColorCount][SquareCount][128];

extern Bitboard KingAttack[SquareCount];
extern Bitboard GoldAttack[ColorCount][SquareCount];
extern Bitboard SilverAttack[ColorCount][SquareCount];
extern Bitboard KnightAttack[ColorCount][SquareCount];
extern Bitboard PawnAttack[ColorCount][SquareCount];

extern Bitboard RookAttackToEdge[SquareCount];
extern Bitboard BishopAttackToEdge[SquareCount];
extern Bitboard LanceAttackToEdge[ColorCount][SquareCount];

// Line through two squares: 0 none, 2 same file, 3 same rank, 4 diagonal with square numbers
// differing by a multiple of 10, 5 diagonal differing by a multiple of 8. Bit 2 marks the
// orthogonal lines and bit 4 the diagonal ones.
enum : int32_t {
    DirecMisc = 0,
    DirecFile = 2,
    DirecRank = 3,
    DirecDiagNESW = 4,
    DirecDiagNWSE = 5,
    DirecCross = 2,
    DirecDiag = 4,
};
extern int32_t SquareRelation[SquareCount][SquareCount];
extern Bitboard BetweenBB[SquareCount][SquareCount];

// [checking colour][enemy king square]: origins of candidate checking moves, for the one-move
// mate search only. Filters: every candidate is still tested.
extern Bitboard GoldCheckTable[ColorCount][SquareCount];
extern Bitboard SilverCheckTable[ColorCount][SquareCount];
extern Bitboard KnightCheckTable[ColorCount][SquareCount];
extern Bitboard LanceCheckTable[ColorCount][SquareCount];

// Fills every table above in a fixed order, then draws the opening book's key tables.
// Requires: called exactly once, before any position is set and before other threads start.
void initTable();

inline uint64_t sliderIndex(Bitboard occupied, Bitboard mask, [[maybe_unused]] uint64_t magic,
                            [[maybe_unused]] int shiftBits) {
#if defined(VORTAINE_HAS_BMI2)
    return _pext_u64((occupied & mask).wordUnion(), mask.wordUnion());
#else
    return ((occupied & mask).wordUnion() * magic) >> shiftBits;
#endif
}

inline Bitboard rookAttack(Square sq, Bitboard occupied) {
#if defined(VORTAINE_HAS_BMI2)
    return (RookAttack + RookAttackIndex[sq])[sliderIndex(occupied, RookBlockMask[sq], 0, 0)];
#else
    return (RookAttack + RookAttackIndex[sq])[sliderIndex(occupied, RookBlockMask[sq],
                                                          RookMagic[sq], RookShiftBits[sq])];
#endif
}

inline Bitboard bishopAttack(Square sq, Bitboard occupied) {
#if defined(VORTAINE_HAS_BMI2)
    return (BishopAttack + BishopAttackIndex[sq])[sliderIndex(occupied, BishopBlockMask[sq], 0, 0)];
#else
    return (BishopAttack + BishopAttackIndex[sq])[sliderIndex(
        occupied, BishopBlockMask[sq], BishopMagic[sq], BishopShiftBits[sq])];
#endif
}

inline Bitboard lanceAttack(Color c, Square sq, Bitboard occupied) {
    return LanceAttack[c][sq][(occupied.word[sq >= 63 ? 1 : 0] >> Slide[sq]) & 0x7f];
}
