// Every attack table against geometry computed here from files and ranks: slow ray walks for
// the sliders (every relevant occupancy of every square), step lists for the stepping pieces,
// direction walks for the line tables and a brute-force move search for the check tables.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "board/attackTables.h"
#include "support/engineSetup.h"

namespace {

// Registered during static initialisation, so the engine's set-up is in place before the first
// test body runs. The pointer itself is not used again.
[[maybe_unused]] auto* const engine = test_support::addEngineEnvironment();

// One step in files and ranks. Both parts are kept apart because a step on the square number alone
// would wrap: 8 + 1 is 9, the first square of the next file.
struct Delta {
    int df, dr;
};
constexpr Delta RookDirs[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
constexpr Delta BishopDirs[] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

bool onBoard(int f, int r) { return 0 <= f && f < 9 && 0 <= r && r < 9; }
// Squares are numbered file by file: square 40 is file 4, rank 4, and 29 is file 3, rank 2.
int fileOf(Square sq) { return sq / 9; }
int rankOf(Square sq) { return sq % 9; }
// Forward is towards rank index 0 for Black and towards rank index 8 for White.
int forward(Color c) { return c == Black ? -1 : 1; }
// The promotion zone is the three ranks farthest forward: rank indices 0 to 2 for Black and 6 to 8
// for White.
bool inZone(Color c, Square sq) { return c == Black ? rankOf(sq) <= 2 : rankOf(sq) >= 6; }

Bitboard squares(std::initializer_list<Square> list) {
    Bitboard b;
    for (Square s : list) b.set(s);
    return b;
}

std::string show(Bitboard b) {
    std::string s = "{";
    forEachSquare(b, [&](Square sq) { s += std::to_string(sq) + " "; });
    return s + "}";
}

// Every square along each direction up to and including the first occupied one.
template <typename Dirs>
Bitboard walk(Square sq, Bitboard occupied, Dirs const& dirs) {
    // Starts one step away, so sq is never part of the result. From square 0 with square 3
    // occupied, the direction {0, 1} gives 1, 2 and 3.
    Bitboard result;
    for (Delta d : dirs)
        for (int f = fileOf(sq) + d.df, r = rankOf(sq) + d.dr; onBoard(f, r);
             f += d.df, r += d.dr) {
            result.set(f * 9 + r);
            if (occupied.isSet(f * 9 + r)) break;
        }
    return result;
}

// Rays without their last square.
template <typename Dirs>
Bitboard innerRays(Square sq, Dirs const& dirs) {
    // The loop condition looks one step further than the square being set, which drops the last
    // one: from square 0 along {0, 1} the result is 1 to 7 without 8. A piece on that last square
    // has nothing behind it to hide, so it cannot change an attack set.
    Bitboard result;
    for (Delta d : dirs)
        for (int f = fileOf(sq) + d.df, r = rankOf(sq) + d.dr; onBoard(f + d.df, r + d.dr);
             f += d.df, r += d.dr)
            result.set(f * 9 + r);
    return result;
}

// Only the rank part is mirrored for White, which is enough because the step lists used here are
// symmetric in the file. A pawn on 40 reaches 39 as Black and 41 as White. Steps that leave the
// board are dropped.
Bitboard steps(Square sq, Color c, std::initializer_list<Delta> blackDeltas) {
    Bitboard result;
    for (Delta d : blackDeltas) {
        int f = fileOf(sq) + d.df, r = rankOf(sq) + (c == Black ? d.dr : -d.dr);
        if (onBoard(f, r)) result.set(f * 9 + r);
    }
    return result;
}
// Step sets as Black sees them (dr = -1 is forward); White mirrors the rank.
Bitboard kingSteps(Square sq) {
    // The king's steps are the same in both directions, so the colour passed does not matter.
    return steps(sq, Black, {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}});
}
Bitboard goldSteps(Color c, Square sq) {
    return steps(sq, c, {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {0, 1}});
}
Bitboard silverSteps(Color c, Square sq) {
    return steps(sq, c, {{-1, -1}, {0, -1}, {1, -1}, {-1, 1}, {1, 1}});
}
Bitboard knightSteps(Color c, Square sq) { return steps(sq, c, {{-1, -2}, {1, -2}}); }
Bitboard pawnSteps(Color c, Square sq) { return steps(sq, c, {{0, -1}}); }
Bitboard lanceWalk(Color c, Square sq, Bitboard occupied) {
    // A list of one direction, so that the walk written for the sliders also serves the lance.
    Delta d[] = {{0, forward(c)}};
    return walk(sq, occupied, d);
}

// Sizes of each square's slice, from the index widths.
int rookSliceSize(Square sq) { return 1 << (64 - RookShiftBits[sq]); }
// A right shift by 64 - n leaves an index of n bits and so a slice of 2 to the power n entries:
// the bishop on square 40 has 12 mask bits and 4096 entries.
int bishopSliceSize(Square sq) { return 1 << (64 - BishopShiftBits[sq]); }

#if defined(VORTAINE_HAS_BMI2)
// Tells the two index schemes apart in ordinary code: bit extraction where BMI2 is available,
// otherwise a multiplication followed by a shift.
constexpr bool MagicBuild = false;
#else
constexpr bool MagicBuild = true;
#endif

TEST(BlockMask, IsTheRaysWithoutTheirEdgeSquareAndFitsTheIndexWidth) {
    for (Square sq = 0; sq < SquareCount; ++sq) {
        EXPECT_EQ(RookBlockMask[sq], innerRays(sq, RookDirs)) << sq;
        EXPECT_EQ(BishopBlockMask[sq], innerRays(sq, BishopDirs)) << sq;
        EXPECT_EQ(RookBlockMask[sq].squareCount(), RookBlockBits[sq]) << sq;
        EXPECT_EQ(BishopBlockMask[sq].squareCount(), BishopBlockBits[sq]) << sq;
        // The index reads the or of both words, so no bit position may be used twice.
        EXPECT_EQ(RookBlockMask[sq].word[0] & RookBlockMask[sq].word[1], 0u) << sq;
        EXPECT_EQ(BishopBlockMask[sq].word[0] & BishopBlockMask[sq].word[1], 0u) << sq;

        // In the multiplying build the rook's slices for squares 17 and 53 use one index bit more
        // than their 13 mask bits. The shift is 50 instead of 51, and the slice holds 16384
        // entries instead of 8192.
        bool widened = MagicBuild && (sq == 17 || sq == 53);
        EXPECT_EQ(RookShiftBits[sq], widened ? 50 : 64 - RookBlockBits[sq]) << sq;
        EXPECT_EQ(BishopShiftBits[sq], 64 - BishopBlockBits[sq]) << sq;
    }
}

TEST(BlockMask, BitCountsFollowTheBoardShape) {
    // The counts follow from the rays without their edge squares: a rook in a corner has 7 + 7 =
    // 14, on square 1 it has 6 + 7 = 13, and on the centre square 40 it has four times 3 = 12.
    struct Row {
        Square sq;
        int rook, bishop;
    } rows[] = {{0, 14, 7},  {8, 14, 7},  {72, 14, 7}, {80, 14, 7},  {1, 13, 6},   {17, 13, 6},
                {53, 13, 6}, {10, 12, 6}, {20, 12, 8}, {30, 12, 10}, {40, 12, 12}, {31, 12, 10}};
    for (Row row : rows) {
        EXPECT_EQ(RookBlockBits[row.sq], row.rook) << row.sq;
        EXPECT_EQ(BishopBlockBits[row.sq], row.bishop) << row.sq;
    }
}

TEST(SliceLayout, OffsetsAreRunningSumsThatFillTheTablesExactly) {
    // Each offset must equal the sizes of the slices before it, so slices neither overlap nor
    // leave gaps; the final sums must then meet the table sizes.
    int32_t rook = 0, bishop = 0;
    for (Square sq = 0; sq < SquareCount; ++sq) {
        EXPECT_EQ(RookAttackIndex[sq], rook) << sq;
        EXPECT_EQ(BishopAttackIndex[sq], bishop) << sq;
        rook += rookSliceSize(sq);
        bishop += bishopSliceSize(sq);
    }
    EXPECT_EQ(rook, RookAttackTableSize);
    EXPECT_EQ(bishop, BishopAttackTableSize);
}

// Checks every subset of every block mask: the index stays inside the square's slice, the
// entry holds the walked attack set, and squares outside the mask do not change the answer.
template <typename Dirs, typename Lookup>
void checkEverySlice(Bitboard const (&mask)[SquareCount], int (*sliceSize)(Square),
                     [[maybe_unused]] uint64_t const* magic, int32_t const (&shift)[SquareCount],
                     Dirs const& dirs, Lookup lookup) {
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937_64 rng(17);
    long checked = 0;
    for (Square sq = 0; sq < SquareCount; ++sq) {
        Bitboard m = mask[sq];
        // The magic pointer is null in the extracting build and must not be read there; the factor
        // then stays 0.
        uint64_t mg = 0;
#if !defined(VORTAINE_HAS_BMI2)
        mg = magic[sq];
#endif
        uint64_t s0 = 0, s1 = 0;
        int failures = 0;
        // The outer loop runs through the subsets of the mask's first word, the inner one through
        // those of the second, so their pairs are all subsets of the mask: 16384 for 14 bits. The
        // do form is needed because the empty subset, 0, is both the starting value and the end
        // mark.
        do {
            do {
                Bitboard subset(s0, s1);
                uint64_t index = sliderIndex(subset, m, mg, shift[sq]);
                // AllOneBB cuts the random bits down to real squares. Those outside the mask are
                // then added to the subset and must leave the looked-up answer unchanged.
                Bitboard noise = Bitboard(rng(), rng()) & AllOneBB;
                Bitboard occupied = subset | noise.andNot(m);
                Bitboard expected = walk(sq, subset, dirs);
                // Two subsets may share an index without failing here, provided that the shared
                // entry is right for both.
                if (index >= static_cast<uint64_t>(sliceSize(sq)) ||
                    !(lookup(sq, subset) == expected) || !(lookup(sq, occupied) == expected)) {
                    // At most three failures are printed for a square; the rest are still counted
                    // for the check after the loops.
                    if (++failures <= 3)
                        ADD_FAILURE() << "square " << sq << " occupancy " << show(subset)
                                      << " index " << index << " got " << show(lookup(sq, subset))
                                      << " expected " << show(expected);
                }
                ++checked;
                // Steps to the next subset: subtracting the mask carries through the bits outside
                // it, and the and removes them again. For a mask of binary 101 the values are 0,
                // 1, 4, 5 and then 0 again, which ends the loop.
                s1 = (s1 - m.word[1]) & m.word[1];
            } while (s1 != 0);
            s0 = (s0 - m.word[0]) & m.word[0];
        } while (s0 != 0);
        EXPECT_EQ(failures, 0) << "square " << sq;
    }
    // Guards against a pass in which the loops checked nothing.
    EXPECT_GT(checked, 0);
}

// The choice is made here so that the tests need no conditional code; the magic table is named
// only in the build that multiplies.
uint64_t const* rookMagic() {
#if defined(VORTAINE_HAS_BMI2)
    return nullptr;
#else
    return RookMagic;
#endif
}
uint64_t const* bishopMagic() {
#if defined(VORTAINE_HAS_BMI2)
    return nullptr;
#else
    return BishopMagic;
#endif
}

TEST(SliderAttack, EveryRookEntryMatchesASlowRayWalk) {
    checkEverySlice(RookBlockMask, rookSliceSize, rookMagic(), RookShiftBits, RookDirs,
                    [](Square sq, Bitboard occ) { return rookAttack(sq, occ); });
}

TEST(SliderAttack, EveryBishopEntryMatchesASlowRayWalk) {
    checkEverySlice(BishopBlockMask, bishopSliceSize, bishopMagic(), BishopShiftBits, BishopDirs,
                    [](Square sq, Bitboard occ) { return bishopAttack(sq, occ); });
}

// An empty occupancy gives index 0 by extraction and by multiplication alike, so the first entry
// of a slice has to be the attack on an open board.
TEST(SliderAttack, EmptyOccupancyIsIndexZeroOfEverySlice) {
    for (Square sq = 0; sq < SquareCount; ++sq) {
        EXPECT_EQ(RookAttack[RookAttackIndex[sq]], walk(sq, AllZeroBB, RookDirs)) << sq;
        EXPECT_EQ(BishopAttack[BishopAttackIndex[sq]], walk(sq, AllZeroBB, BishopDirs)) << sq;
    }
}

// Bit extraction written out: the bits of source at the set bits of mask, packed low.
uint64_t softwareExtract(uint64_t source, uint64_t mask) {
    // Takes the mask's set bits from the lowest up: mask & (~mask + 1) isolates the lowest one,
    // and mask &= mask - 1 clears it. With source 1010 and mask 1110 in binary, mask bits 1, 2 and
    // 3 read 1, 0 and 1, which gives 101.
    uint64_t result = 0;
    for (int out = 0; mask != 0; mask &= mask - 1, ++out)
        if (source & mask & (~mask + 1)) result |= uint64_t{1} << out;
    return result;
}

TEST(SliderIndex, MatchesSoftwareBitExtractionWhereTheBuildExtracts) {
    if (MagicBuild) GTEST_SKIP() << "this build indexes by multiplication";
    std::mt19937_64 rng(5);
    for (Square sq = 0; sq < SquareCount; ++sq)
        for (int i = 0; i < 200; ++i) {
            Bitboard occ = Bitboard(rng(), rng()) & AllOneBB;
            // Magic and shift are passed as 0 because extraction needs neither.
            for (Bitboard m : {RookBlockMask[sq], BishopBlockMask[sq]})
                ASSERT_EQ(sliderIndex(occ, m, 0, 0),
                          softwareExtract((occ & m).wordUnion(), m.wordUnion()))
                    << sq;
        }
}

TEST(LanceAttack, EveryEntryMatchesAForwardWalkOverItsFile) {
    std::mt19937_64 rng(23);
    for (Color c : {Black, White})
        for (Square sq = 0; sq < SquareCount; ++sq) {
            Bitboard file = FileMask[fileOf(sq)];
            // The 128 values of k are the occupancies of the file's seven inner squares, bit n
            // standing for rank index n + 1. With k = 16 the square at rank index 5 is occupied,
            // so a Black lance on 8 reaches 7, 6 and 5.
            for (int k = 0; k < 128; ++k) {
                Bitboard inner;
                for (int n = 0; n < 7; ++n)
                    if ((k >> n) & 1) inner.set(fileOf(sq) * 9 + n + 1);
                Bitboard expected = lanceWalk(c, sq, inner);
                ASSERT_EQ(LanceAttack[c][sq][k], expected) << c << " " << sq << " " << k;
                // The ends of the file and the other files do not change the answer.
                Bitboard noise = Bitboard(rng(), rng()) & AllOneBB;
                // A piece on either end of the file stops a lance no earlier than the board's edge
                // does, so the ends may be filled at random.
                Bitboard ends = SetMaskBB[fileOf(sq) * 9] | SetMaskBB[fileOf(sq) * 9 + 8];
                Bitboard occupied = inner | noise.andNot(file) | (noise & ends);
                ASSERT_EQ(lanceAttack(c, sq, occupied), expected) << c << " " << sq << " " << k;
            }
            EXPECT_EQ(LanceAttackToEdge[c][sq], lanceWalk(c, sq, AllZeroBB)) << c << " " << sq;
        }
}

TEST(StepAttack, EveryStepTableMatchesItsMoveList) {
    for (Square sq = 0; sq < SquareCount; ++sq) {
        EXPECT_EQ(KingAttack[sq], kingSteps(sq)) << sq;
        EXPECT_EQ(RookAttackToEdge[sq], walk(sq, AllZeroBB, RookDirs)) << sq;
        EXPECT_EQ(BishopAttackToEdge[sq], walk(sq, AllZeroBB, BishopDirs)) << sq;
        for (Color c : {Black, White}) {
            EXPECT_EQ(GoldAttack[c][sq], goldSteps(c, sq)) << c << " " << sq;
            EXPECT_EQ(SilverAttack[c][sq], silverSteps(c, sq)) << c << " " << sq;
            EXPECT_EQ(KnightAttack[c][sq], knightSteps(c, sq)) << c << " " << sq;
            EXPECT_EQ(PawnAttack[c][sq], pawnSteps(c, sq)) << c << " " << sq;
        }
    }
}

TEST(LineTables, RelationAndBetweenMatchAWalkAlongEachDirection) {
    // Pairs that no walk below reaches, including a square with itself, keep relation 0 and an
    // empty set between them.
    int expectedRelation[SquareCount][SquareCount] = {};
    Bitboard expectedBetween[SquareCount][SquareCount] = {};
    struct Line {
        Delta d;
        // Opposite directions share a number: 2 along a file, 3 along a rank, 4 and 5 for the two
        // diagonals.
        int relation;
    } lines[] = {{{0, 1}, 2}, {{0, -1}, 2},  {{1, 0}, 3},  {{-1, 0}, 3},
                 {{1, 1}, 4}, {{-1, -1}, 4}, {{1, -1}, 5}, {{-1, 1}, 5}};
    for (Square a = 0; a < SquareCount; ++a)
        for (Line line : lines) {
            Bitboard passed;
            for (int f = fileOf(a) + line.d.df, r = rankOf(a) + line.d.dr; onBoard(f, r);
                 f += line.d.df, r += line.d.dr) {
                expectedRelation[a][f * 9 + r] = line.relation;
                // Stored before the square itself joins the passed ones, so both ends stay out:
                // between 0 and 3 lie 1 and 2, and between neighbours nothing.
                expectedBetween[a][f * 9 + r] = passed;
                passed.set(f * 9 + r);
            }
        }
    for (Square a = 0; a < SquareCount; ++a)
        for (Square b = 0; b < SquareCount; ++b) {
            ASSERT_EQ(SquareRelation[a][b], expectedRelation[a][b]) << a << " " << b;
            ASSERT_EQ(BetweenBB[a][b], expectedBetween[a][b]) << a << " " << b;
        }
    // The relation bits that the check code tests.
    for (int relation : {2, 3}) EXPECT_TRUE(relation & DirecCross) << relation;
    // In binary 2 and 3 are 10 and 11, while 4 and 5 are 100 and 101. The bit of value 2 marks a
    // file or rank, the bit of value 4 a diagonal, and the lowest bit can serve neither because 3
    // and 5 share it.
    for (int relation : {4, 5}) EXPECT_FALSE(relation & DirecCross) << relation;
    for (int relation : {4, 5}) EXPECT_TRUE(relation & DirecDiag) << relation;
    for (int relation : {2, 3}) EXPECT_FALSE(relation & DirecDiag) << relation;
}

// The squares from which a piece of colour c and this kind can move, plainly or promoting to a
// gold-mover (origin or destination in the zone), onto a square from which it attacks k. Only
// the king stands on the board. A stepping piece that already attacks k is left out: with c to
// move that would be a king in check.
enum class Kind { Gold, Silver, Knight, Lance };

// The occupancy matters to the lance alone; the other kinds step or jump regardless of what stands
// between.
Bitboard attacksOf(Kind kind, Color c, Square sq, Bitboard occupied) {
    switch (kind) {
    case Kind::Gold:
        return goldSteps(c, sq);
    case Kind::Silver:
        return silverSteps(c, sq);
    case Kind::Knight:
        return knightSteps(c, sq);
    case Kind::Lance:
        return lanceWalk(c, sq, occupied);
    }
    // Reached by no enumerator; it gives the function a return value on each path.
    return {};
}

Bitboard bruteForceCheckCandidates(Kind kind, Color c, Square k) {
    Bitboard king = SetMaskBB[k];
    Bitboard result;
    for (Square from = 0; from < SquareCount; ++from) {
        if (from == k) continue;
        // The lance is exempt because it can attack k already, move closer and still attack it: a
        // Black lance on 4 with the king on 0 may go to 2.
        if (kind != Kind::Lance && attacksOf(kind, c, from, king).isSet(k)) continue;
        bool candidate = false;
        forEachSquare(attacksOf(kind, c, from, king), [&](Square to) {
            // Leaves only this call of the lambda, so the remaining destinations are still tried;
            // capturing the king is not a check.
            if (to == k) return;
            // Example for Black with the king on 1: a silver on 20 moves to 10, from where it does
            // not attack 1 as a silver, but promoted it does so sideways as a gold-mover. Square
            // 20 is therefore a candidate.
            bool promotes = kind != Kind::Gold && (inZone(c, from) || inZone(c, to));
            if (attacksOf(kind, c, to, king).isSet(k) || (promotes && goldSteps(c, to).isSet(k)))
                candidate = true;
        });
        if (candidate) result.set(from);
    }
    return result;
}

TEST(CheckTables, EqualTheSquaresFromWhichAMoveGivesCheck) {
    struct Table {
        Kind kind;
        char const* name;
        // A reference to the whole array keeps both dimensions in the type and copies nothing.
        Bitboard const (&table)[ColorCount][SquareCount];
    } tables[] = {{Kind::Gold, "gold", GoldCheckTable},
                  {Kind::Silver, "silver", SilverCheckTable},
                  {Kind::Knight, "knight", KnightCheckTable},
                  {Kind::Lance, "lance", LanceCheckTable}};
    for (Table const& t : tables)
        for (Color c : {Black, White})
            for (Square k = 0; k < SquareCount; ++k) {
                Bitboard expected = bruteForceCheckCandidates(t.kind, c, k);
                EXPECT_EQ(t.table[c][k], expected)
                    << t.name << " colour " << c << " king " << k << " got " << show(t.table[c][k])
                    << " expected " << show(expected);
            }
}

// The expected values are written as plain square numbers, so a mistake that the geometry helpers
// above shared with the tables, such as swapped files and ranks, would still show here.
TEST(AttackTables, HandCheckedValues) {
    std::vector<Square> rook0;
    for (Square s = 1; s <= 8; ++s) rook0.push_back(s);
    for (Square s = 9; s <= 72; s += 9) rook0.push_back(s);
    Bitboard rook0bb;
    for (Square s : rook0) rook0bb.set(s);
    // What a Black lance on square 8 sees on an empty file, edge square 0 included.
    Bitboard file1Inner = squares({0, 1, 2, 3, 4, 5, 6, 7});

    struct Row {
        char const* what;
        Bitboard actual, expected;
    } rows[] = {
        {"rookAttack(0, empty)", rookAttack(0, AllZeroBB), rook0bb},
        {"KingAttack[0]", KingAttack[0], squares({1, 9, 10})},
        {"GoldAttack[Black][40]", GoldAttack[Black][40], squares({30, 31, 39, 41, 48, 49})},
        {"SilverAttack[Black][40]", SilverAttack[Black][40], squares({30, 32, 39, 48, 50})},
        {"PawnAttack[Black][40]", PawnAttack[Black][40], squares({39})},
        {"PawnAttack[White][40]", PawnAttack[White][40], squares({41})},
        {"KnightAttack[Black][40]", KnightAttack[Black][40], squares({29, 47})},
        {"LanceAttack[Black][8][0]", LanceAttack[Black][8][0], file1Inner},
        {"LanceAttack[Black][8][16]", LanceAttack[Black][8][16], squares({5, 6, 7})},
        {"BetweenBB[0][80]", BetweenBB[0][80], squares({10, 20, 30, 40, 50, 60, 70})},
        {"BetweenBB[0][1]", BetweenBB[0][1], AllZeroBB},
        {"BetweenBB[0][11]", BetweenBB[0][11], AllZeroBB},
    };
    for (Row const& row : rows)
        EXPECT_EQ(row.actual, row.expected)
            << row.what << ": " << show(row.actual) << " expected " << show(row.expected);
    // On an empty board a rook sees 8 squares along its file and 8 along its rank.
    EXPECT_EQ(rookAttack(0, AllZeroBB).squareCount(), 16);

    struct Relation {
        Square a, b;
        // Squares 0 and 80 are opposite corners on one diagonal, 8 and 72 on the other. Square 11
        // is one file and two ranks from 0, a knight's distance, so no line joins them.
        int value;
    } relations[] = {{0, 80, 4}, {8, 72, 5}, {0, 1, 2}, {0, 9, 3}, {0, 11, 0}, {40, 40, 0}};
    for (Relation r : relations) EXPECT_EQ(SquareRelation[r.a][r.b], r.value) << r.a << " " << r.b;

    for (Square sq = 0; sq < SquareCount; ++sq) {
        // A knight needs two ranks ahead of it, so from the two foremost ranks it has no move.
        if (rankOf(sq) <= 1) {
            EXPECT_TRUE(KnightAttack[Black][sq].isEmpty()) << sq;
        }
        if (rankOf(sq) >= 7) {
            EXPECT_TRUE(KnightAttack[White][sq].isEmpty()) << sq;
        }
        // The squares between two others must not depend on which end is named first.
        for (Square b = 0; b < SquareCount; ++b) EXPECT_EQ(BetweenBB[sq][b], BetweenBB[b][sq]);
    }
}

} // namespace
