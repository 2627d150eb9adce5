// Storage of every attack table and initTable, which fills them once at start-up (see
// attackTables.h for the contract). Runs on the main thread before any other thread exists.
#include <bit>
#include <cassert>
#include <initializer_list>

#include "board/attackTables.h"
#include "book/book.h"

// clang-format off
const int32_t RookBlockBits[SquareCount] = {
    14, 13, 13, 13, 13, 13, 13, 13, 14,
    13, 12, 12, 12, 12, 12, 12, 12, 13,
    13, 12, 12, 12, 12, 12, 12, 12, 13,
    13, 12, 12, 12, 12, 12, 12, 12, 13,
    13, 12, 12, 12, 12, 12, 12, 12, 13,
    13, 12, 12, 12, 12, 12, 12, 12, 13,
    13, 12, 12, 12, 12, 12, 12, 12, 13,
    13, 12, 12, 12, 12, 12, 12, 12, 13,
    14, 13, 13, 13, 13, 13, 13, 13, 14,
};
// Counts the squares of bishopBlockMaskOf(sq), so 1 << bits is the number of blocker subsets
// initSlider runs through. The centre has 12: four rays of four squares, each without its edge
// square.
const int32_t BishopBlockBits[SquareCount] = {
    7, 6, 6, 6,  6,  6, 6, 6, 7,
    6, 6, 6, 6,  6,  6, 6, 6, 6,
    6, 6, 8, 8,  8,  8, 8, 6, 6,
    6, 6, 8, 10, 10, 10, 8, 6, 6,
    6, 6, 8, 10, 12, 10, 8, 6, 6,
    6, 6, 8, 10, 10, 10, 8, 6, 6,
    6, 6, 8, 8,  8,  8, 8, 6, 6,
    6, 6, 6, 6,  6,  6, 6, 6, 6,
    7, 6, 6, 6,  6,  6, 6, 6, 7,
};
// 64 - block bits. The magic builds give squares 17 and 53 a 14-bit index (shift 50) although
// their masks hold 13 squares.
#if defined(VORTAINE_HAS_BMI2)
const int32_t RookShiftBits[SquareCount] = {
    50, 51, 51, 51, 51, 51, 51, 51, 50,
    51, 52, 52, 52, 52, 52, 52, 52, 51,
    51, 52, 52, 52, 52, 52, 52, 52, 51,
    51, 52, 52, 52, 52, 52, 52, 52, 51,
    51, 52, 52, 52, 52, 52, 52, 52, 51,
    51, 52, 52, 52, 52, 52, 52, 52, 51,
    51, 52, 52, 52, 52, 52, 52, 52, 51,
    51, 52, 52, 52, 52, 52, 52, 52, 51,
    50, 51, 51, 51, 51, 51, 51, 51, 50,
};
#else
const int32_t RookShiftBits[SquareCount] = {
    50, 51, 51, 51, 51, 51, 51, 51, 50,
    51, 52, 52, 52, 52, 52, 52, 52, 50,
    51, 52, 52, 52, 52, 52, 52, 52, 51,
    51, 52, 52, 52, 52, 52, 52, 52, 51,
    51, 52, 52, 52, 52, 52, 52, 52, 51,
    51, 52, 52, 52, 52, 52, 52, 52, 50,
    51, 52, 52, 52, 52, 52, 52, 52, 51,
    51, 52, 52, 52, 52, 52, 52, 52, 51,
    50, 51, 51, 51, 51, 51, 51, 51, 50,
};
#endif
// 64 minus BishopBlockBits on every square, with or without BMI2, so a bishop's slice has exactly
// one slot per subset: 1 << (64 - 57) = 128 in a corner.
const int32_t BishopShiftBits[SquareCount] = {
    57, 58, 58, 58, 58, 58, 58, 58, 57,
    58, 58, 58, 58, 58, 58, 58, 58, 58,
    58, 58, 56, 56, 56, 56, 56, 58, 58,
    58, 58, 56, 54, 54, 54, 56, 58, 58,
    58, 58, 56, 54, 52, 54, 56, 58, 58,
    58, 58, 56, 54, 54, 54, 56, 58, 58,
    58, 58, 56, 56, 56, 56, 56, 58, 58,
    58, 58, 58, 58, 58, 58, 58, 58, 58,
    57, 58, 58, 58, 58, 58, 58, 58, 57,
};
// Row f holds 9 * f + 1, the number of the second square of that file. The last two rows start
// again at 1 because seven files make 63 squares: square 64 becomes 64 - 63 = 1.
const int32_t Slide[SquareCount] = {
    1,  1,  1,  1,  1,  1,  1,  1,  1,
    10, 10, 10, 10, 10, 10, 10, 10, 10,
    19, 19, 19, 19, 19, 19, 19, 19, 19,
    28, 28, 28, 28, 28, 28, 28, 28, 28,
    37, 37, 37, 37, 37, 37, 37, 37, 37,
    46, 46, 46, 46, 46, 46, 46, 46, 46,
    55, 55, 55, 55, 55, 55, 55, 55, 55,
    1,  1,  1,  1,  1,  1,  1,  1,  1,
    10, 10, 10, 10, 10, 10, 10, 10, 10,
};
// clang-format on

Bitboard RookBlockMask[SquareCount];
Bitboard BishopBlockMask[SquareCount];
// Start of each square's slice in the shared attack array. The slices lie end to end in square
// order, each 1 << (64 - shift) entries long.
int32_t RookAttackIndex[SquareCount];
int32_t BishopAttackIndex[SquareCount];
// The size must cover the sum of all slices: 4 * 16384 + 28 * 8192 + 49 * 4096 = 495616 with BMI2.
// The magic build needs 512000, since squares 17 and 53 take 8192 more each.
Bitboard RookAttack[RookAttackTableSize];
Bitboard BishopAttack[BishopAttackTableSize];
// The last index holds the occupancy of the seven inner squares of the lance's file. The two end
// squares are left out because a slide stops there whether they are occupied or not.
Bitboard LanceAttack[ColorCount][SquareCount][128];
Bitboard KingAttack[SquareCount];
Bitboard GoldAttack[ColorCount][SquareCount];
Bitboard SilverAttack[ColorCount][SquareCount];
Bitboard KnightAttack[ColorCount][SquareCount];
Bitboard PawnAttack[ColorCount][SquareCount];
Bitboard RookAttackToEdge[SquareCount];
Bitboard BishopAttackToEdge[SquareCount];
Bitboard LanceAttackToEdge[ColorCount][SquareCount];
int32_t SquareRelation[SquareCount][SquareCount];
// Squares strictly between two aligned squares; empty for neighbours, equal squares and unaligned
// pairs. moveIsPseudoLegal relies on this: a check from an adjacent square leaves no square for a
// blocking drop.
Bitboard BetweenBB[SquareCount][SquareCount];
// The four check tables are indexed by the checking side and the enemy king's square. They give
// origins from which a move could give check, and ignore occupancy, so a hit is a candidate and
// not yet a check.
Bitboard GoldCheckTable[ColorCount][SquareCount];
Bitboard SilverCheckTable[ColorCount][SquareCount];
Bitboard KnightCheckTable[ColorCount][SquareCount];
Bitboard LanceCheckTable[ColorCount][SquareCount];

namespace {

// The squares of each ray from sq, nearest first. A ray follows its square-number step while
// the next number is on the board and its rank differs from the current one by at most one;
// a larger jump has wrapped into another file.
struct Rays {
    // Eight squares are enough: the longest ray runs from one edge to the opposite one.
    Square square[4][8];
    int length[4];
};

// The range test comes first so that SquareToRank is never read off the board. From square 8, step
// 1 gives 9, whose rank differs by 8, so the ray ends there.
Rays raysOf(Square sq, int const (&steps)[4]) {
    Rays rays{};
    for (int d = 0; d < 4; ++d)
        for (Square from = sq, to = sq + steps[d]; 0 <= to && to < SquareCount &&
                                                   (SquareToRank[to] - SquareToRank[from] <= 1 &&
                                                    SquareToRank[from] - SquareToRank[to] <= 1);
             from = to, to += steps[d])
            rays.square[d][rays.length[d]++] = to;
    return rays;
}

// Every square of each ray up to and including the first occupied one.
Bitboard slidingAttack(Rays const& rays, Bitboard occupied) {
    Bitboard result;
    for (int d = 0; d < 4; ++d)
        for (int i = 0; i < rays.length[d]; ++i) {
            Square to = rays.square[d][i];
            // Set before the occupancy test, so a blocker of either colour counts as attacked.
            // Sorting out own pieces is left to the user of the set.
            result.set(to);
            if (occupied.isSet(to)) break;
        }
    return result;
}

Bitboard rookBlockMaskOf(Square sq) {
    File f = SquareToFile[sq];
    Rank r = SquareToRank[sq];
    // The exclusive or drops sq itself, the one square the file and the rank share.
    Bitboard mask = FileMask[f] ^ RankMask[r];
    // An edge square never changes the attack set when the slide ends on it, so it is left out. An
    // edge that sq stands on stays, because the rook slides along it: a corner keeps 7 + 7 = 14
    // squares.
    if (f != File1) mask = mask.andNot(File1Mask);
    if (f != File9) mask = mask.andNot(File9Mask);
    if (r != Rank1) mask = mask.andNot(Rank1Mask);
    if (r != Rank9) mask = mask.andNot(Rank9Mask);
    return mask;
}

Bitboard bishopBlockMaskOf(Square sq) {
    Bitboard mask;
    for (Square s = 0; s < SquareCount; ++s) {
        int df = SquareToFile[s] - SquareToFile[sq];
        int dr = SquareToRank[s] - SquareToRank[sq];
        if (s != sq && (df == dr || df == -dr)) mask.set(s);
    }
    // No condition is needed here, unlike for the rook: a diagonal leaves an edge at its first
    // step, so an edge square can only be the last one of a ray.
    return mask.andNot(File1Mask | File9Mask | Rank1Mask | Rank9Mask);
}

// Fills the mask, slice start and attack sets of one slider type for every square, walking the
// rays once per blocker subset. Requires: blockBits[sq] equals the number of squares in
// maskOf(sq); with a smaller value some subsets would get no entry.
void initSlider(Bitboard (&blockMask)[SquareCount], int32_t (&attackIndex)[SquareCount],
                Bitboard* attack, int32_t const (&blockBits)[SquareCount],
                [[maybe_unused]] uint64_t const* magic, int32_t const (&shiftBits)[SquareCount],
                Bitboard (*maskOf)(Square), int const (&steps)[4]) {
    int32_t offset = 0;
    for (Square sq = 0; sq < SquareCount; ++sq) {
        blockMask[sq] = maskOf(sq);
        attackIndex[sq] = offset;
        uint64_t m = 0;
#if !defined(VORTAINE_HAS_BMI2)
        m = magic[sq];
#endif
        // Bit j of the subset index stands for the j-th square of the mask, ascending.
        Bitboard maskSquare[16];
        Bitboard rest = blockMask[sq];
        for (int j = 0; rest.isNonEmpty(); ++j) maskSquare[j] = SetMaskBB[rest.popFirstSquare()];
        Rays rays = raysOf(sq, steps);
        // Subset i = 5 (binary 101) occupies mask squares 0 and 2. With magics, subsets that share
        // a slot must have equal attack sets, because the later write replaces the earlier.
        for (uint32_t i = 0; i < (1u << blockBits[sq]); ++i) {
            Bitboard occupied;
            for (uint32_t bits = i; bits != 0; bits &= bits - 1)
                occupied |= maskSquare[std::countr_zero(bits)];
            (attack + offset)[sliderIndex(occupied, blockMask[sq], m, shiftBits[sq])] =
                slidingAttack(rays, occupied);
        }
        // Advances by the index range, not by the number of subsets, which is smaller on squares
        // 17 and 53 of the magic build.
        offset += 1 << (64 - shiftBits[sq]);
    }
}

int32_t relationOf(Square a, Square b) {
    // Tested first, since equal squares would otherwise pass the df == 0 test and count as sharing
    // a file.
    if (a == b) return DirecMisc;
    int df = SquareToFile[a] - SquareToFile[b];
    int dr = SquareToRank[a] - SquareToRank[b];
    if (df == 0) return DirecFile;
    if (dr == 0) return DirecRank;
    if (dr == df) return DirecDiagNESW;
    if (dr == -df) return DirecDiagNWSE;
    return DirecMisc;
}

// Union of table[s] over every square s of squares.
Bitboard unionOver(Bitboard squares, Bitboard const (&table)[SquareCount]) {
    Bitboard result;
    forEachSquare(squares, [&](Square s) { result |= table[s]; });
    return result;
}

// Works backwards from the king: the squares from which a piece of c attacks k are those that the
// same piece of o attacks from k. A second backward step gives the origins.
void initCheckTables() {
    for (Color c : {Black, White}) {
        Color o = opposite(c);
        Bitboard zone = c == Black ? InFrontOfRank4Black : InFrontOfRank6White;
        Bitboard edge = c == Black ? Rank4Mask : Rank6Mask;
        for (Square k = 0; k < SquareCount; ++k) {
            Bitboard goldK = GoldAttack[o][k];
            Bitboard silverK = SilverAttack[o][k];
            Bitboard zoneGoldK = goldK & zone;

            // Squares that already attack k are removed, as is k itself, which the second step
            // back always reaches.
            GoldCheckTable[c][k] = unionOver(goldK, GoldAttack[o]).andNot(goldK | SetMaskBB[k]);

            Bitboard silver = unionOver(silverK, SilverAttack[o]);
            // A silver starting in the zone may promote on any gold square. The next line adds
            // silvers that enter the zone, which can only come from the rank just outside it.
            forEachSquare(goldK, [&](Square s) { silver |= SilverAttack[o][s] & zone; });
            forEachSquare(zoneGoldK, [&](Square s) { silver |= SilverAttack[o][s] & edge; });
            SilverCheckTable[c][k] = silver.andNot(silverK | SetMaskBB[k]);

            // A knight moves only forward, so every promotion lands in the zone and zoneGoldK
            // covers them all.
            KnightCheckTable[c][k] = unionOver(KnightAttack[o][k], KnightAttack[o]) |
                                     unionOver(zoneGoldK, KnightAttack[o]);

            // A zone square on the far side of k sends its backward ray through k and the square
            // before it. Both are removed; a lance on the latter already attacks k.
            LanceCheckTable[c][k] =
                (LanceAttackToEdge[o][k] | unionOver(zoneGoldK, LanceAttackToEdge[o]))
                    .andNot(SetMaskBB[k] | PawnAttack[o][k]);
        }
    }
}

} // namespace

// The order of the steps matters: each table is built from earlier ones, starting with the sliders
// that rookAttack and bishopAttack read, and the check tables come last.
void initTable() {
#ifndef NDEBUG
    static bool filled = false;
    assert(!filled && "initTable runs once");
    filled = true;
#endif
    static constexpr int RookSteps[4] = {-1, 1, -9, 9};
    static constexpr int BishopSteps[4] = {-10, -8, 10, 8};
    uint64_t const* rookMagic = nullptr;
    uint64_t const* bishopMagic = nullptr;
#if !defined(VORTAINE_HAS_BMI2)
    rookMagic = RookMagic;
    bishopMagic = BishopMagic;
#endif
    initSlider(RookBlockMask, RookAttackIndex, RookAttack, RookBlockBits, rookMagic, RookShiftBits,
               rookBlockMaskOf, RookSteps);
    initSlider(BishopBlockMask, BishopAttackIndex, BishopAttack, BishopBlockBits, bishopMagic,
               BishopShiftBits, bishopBlockMaskOf, BishopSteps);

    // On a full board every ray stops after one square, so the two sliders together give the eight
    // neighbours.
    for (Square sq = 0; sq < SquareCount; ++sq)
        KingAttack[sq] = bishopAttack(sq, AllOneBB) | rookAttack(sq, AllOneBB);

    for (Color c : {Black, White})
        for (Square sq = 0; sq < SquareCount; ++sq) {
            Bitboard ahead = InFrontMask[c][SquareToRank[sq]];
            GoldAttack[c][sq] = (ahead & KingAttack[sq]) | rookAttack(sq, AllOneBB);
        }
    for (Color c : {Black, White})
        for (Square sq = 0; sq < SquareCount; ++sq) {
            Bitboard ahead = InFrontMask[c][SquareToRank[sq]];
            SilverAttack[c][sq] = (ahead & KingAttack[sq]) | bishopAttack(sq, AllOneBB);
        }
    // The silver set contains all four diagonal neighbours, so the exclusive or leaves only the
    // square straight ahead, or nothing on the last rank.
    for (Color c : {Black, White})
        for (Square sq = 0; sq < SquareCount; ++sq)
            PawnAttack[c][sq] = bishopAttack(sq, AllOneBB) ^ SilverAttack[c][sq];
    for (Color c : {Black, White})
        for (Square sq = 0; sq < SquareCount; ++sq) {
            Bitboard knight;
            // On the last rank there is no pawn square to take, and the knight set stays empty.
            if (PawnAttack[c][sq].isNonEmpty()) {
                Square f = PawnAttack[c][sq].firstSquare();
                // The two silver sets share just the diagonals of f, and the front mask drops the
                // pair on sq's own rank. For Black on 40, f is 39 and the result is 29 and 47.
                knight = InFrontMask[c][SquareToRank[sq]] & SilverAttack[Black][f] &
                         SilverAttack[White][f];
            }
            KnightAttack[c][sq] = knight;
        }

    for (Color c : {Black, White})
        for (Square sq = 0; sq < SquareCount; ++sq) {
            File f = SquareToFile[sq];
            for (uint32_t k = 0; k < 128; ++k) {
                Bitboard occupied;
                for (int n = 0; n < 7; ++n)
                    if ((k >> n) & 1) occupied.set(makeSquare(f, n + 1));
                // The mask clears sq's own bit, which k may contain. For Black on square 4 with k
                // = 2, the blocker is square 2 and the set is 3 and 2.
                LanceAttack[c][sq][k] =
                    InFrontMask[c][SquareToRank[sq]] & rookAttack(sq, occupied & RookBlockMask[sq]);
            }
        }

    for (Square a = 0; a < SquareCount; ++a)
        for (Square b = 0; b < SquareCount; ++b) SquareRelation[a][b] = relationOf(a, b);

    for (Square sq = 0; sq < SquareCount; ++sq) {
        RookAttackToEdge[sq] = rookAttack(sq, AllZeroBB);
        BishopAttackToEdge[sq] = bishopAttack(sq, AllZeroBB);
        // Entry 0 is the empty file, so LanceAttack must be filled before this.
        for (Color c : {Black, White}) LanceAttackToEdge[c][sq] = LanceAttack[c][sq][0];
    }

    for (Square a = 0; a < SquareCount; ++a)
        for (Square b = 0; b < SquareCount; ++b) {
            // Each slide stops on the other square but leaves out its own, so the intersection
            // loses both ends: 0 and 3 give 1 and 2.
            Bitboard between;
            if (a != b && (SquareRelation[a][b] & DirecCross))
                between = rookAttack(b, SetMaskBB[a]) & rookAttack(a, SetMaskBB[b]);
            else if (a != b && (SquareRelation[a][b] & DirecDiag))
                between = bishopAttack(b, SetMaskBB[a]) & bishopAttack(a, SetMaskBB[b]);
            BetweenBB[a][b] = between;
        }

    initCheckTables();

    Book::init();
}
