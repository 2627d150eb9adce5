// Bitboard operations against a plain std::set of squares on random sets, the fixed masks
// against file/rank geometry, and the values the layout fixes.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <set>
#include <vector>

#include "board/bitboard.h"

namespace {

using Model = std::set<Square>;

Bitboard fromModel(Model const& m) {
    // The set calls below only add squares, so a default-constructed board has to start empty for
    // the result to equal the model.
    Bitboard b;
    for (Square s : m) b.set(s);
    return b;
}

// Reads the words directly so a layout fault is not hidden behind the class's own accessors.
Model toModel(Bitboard b) {
    Model m;
    // Both words are read over all 64 bits, past the 18 that word 1 uses: a stray bit 18 there
    // would come out as square 81, which no model holds, and the comparison would fail.
    for (int bit = 0; bit < 64; ++bit) {
        if ((b.word[0] >> bit) & 1) m.insert(bit);
        if ((b.word[1] >> bit) & 1) m.insert(63 + bit);
    }
    return m;
}

// The list passes through a set, so its order and any repeated square make no difference.
Bitboard squares(std::initializer_list<Square> list) { return fromModel(Model(list)); }

// Random sets of varied density; squares 62 and 63, either side of the word split, and the
// last square 80 are drawn far more often than the rest.
Model randomModel(std::mt19937_64& rng) {
    Model m;
    // One density from 0 to 99 percent holds for the whole board, so sets range from nearly bare
    // to nearly full. The four boundary squares ignore it and are each drawn half the time.
    int density = static_cast<int>(rng() % 100);
    for (Square s = 0; s < SquareCount; ++s) {
        bool boundary = s == 62 || s == 63 || s == 0 || s == 80;
        if (static_cast<int>(rng() % 100) < (boundary ? 50 : density)) m.insert(s);
    }
    // Empty and one-square sets would be rare by chance, yet they decide the emptiness and
    // single-square tests. The one-square case comes second, so it also replaces a set that was
    // just cleared.
    if (rng() % 8 == 0) m.clear();
    if (rng() % 8 == 0) m = {static_cast<Square>(rng() % SquareCount)};
    return m;
}

TEST(Bitboard, SetOperationsMatchASetOfSquares) {
    // A fixed seed makes the run repeatable, so a failing set turns up again at the same
    // iteration.
    std::mt19937_64 rng(11);
    for (int i = 0; i < 20000; ++i) {
        Model ma = randomModel(rng), mb = randomModel(rng);
        Bitboard a = fromModel(ma), b = fromModel(mb);
        Model both, either, one, aOnly;
        // The expected results are built one square at a time from membership alone, without any
        // Bitboard operation.
        for (Square s = 0; s < SquareCount; ++s) {
            bool inA = ma.count(s) != 0, inB = mb.count(s) != 0;
            if (inA && inB) both.insert(s);
            if (inA || inB) either.insert(s);
            if (inA != inB) one.insert(s);
            if (inA && !inB) aOnly.insert(s);
        }
        // The round trip is checked first; once it holds, a mismatch further down points at the
        // operator and not at how the operands were built.
        ASSERT_EQ(toModel(a), ma);
        ASSERT_EQ(toModel(a & b), both);
        ASSERT_EQ(toModel(a | b), either);
        ASSERT_EQ(toModel(a ^ b), one);
        ASSERT_EQ(toModel(a.andNot(b)), aOnly);
        Bitboard c = a;
        c &= b;
        ASSERT_EQ(toModel(c), both);
        // Each compound assignment changes c, so c is reset to a before the next one.
        c = a;
        c |= b;
        ASSERT_EQ(toModel(c), either);
        c = a;
        c ^= b;
        ASSERT_EQ(toModel(c), one);
        ASSERT_EQ(intersects(a, b), !both.empty());
        ASSERT_EQ(a == b, ma == mb);

        ASSERT_EQ(a.isNonEmpty(), !ma.empty());
        ASSERT_EQ(a.isEmpty(), ma.empty());
        ASSERT_EQ(a.squareCount(), static_cast<int>(ma.size()));
        ASSERT_EQ(a.isExactlyOneSquare(), ma.size() == 1);
        // An empty board has no first square, and begin() of an empty set must not be
        // dereferenced. isSingleSquare is likewise compared on non-empty boards only, while
        // isExactlyOneSquare above is held to the right answer for zero squares too.
        if (!ma.empty()) {
            ASSERT_EQ(a.isSingleSquare(), ma.size() == 1);
            ASSERT_EQ(a.firstSquare(), *ma.begin());
        }
        for (Square s = 0; s < SquareCount; ++s) ASSERT_EQ(a.isSet(s), ma.count(s) != 0) << s;

        // Iteration: ascending order, every square once, and the source left untouched.
        std::vector<Square> visited;
        forEachSquare(a, [&](Square s) { visited.push_back(s); });
        ASSERT_EQ(visited, std::vector<Square>(ma.begin(), ma.end()));
        std::vector<Square> popped;
        // There is no step expression: popFirstSquare has to remove the square it returns, or the
        // loop would not end. It works on the copy d, so a keeps its squares.
        for (Bitboard d = a; d.isNonEmpty();) popped.push_back(d.popFirstSquare());
        ASSERT_EQ(popped, visited);
        ASSERT_EQ(toModel(a), ma);
    }
}

TEST(Bitboard, WordSplitKeepsSquares62And63ApartAndUnusedBitsClear) {
    for (Square s = 0; s < SquareCount; ++s) {
        Bitboard b = SetMaskBB[s];
        // Square 62 is bit 62 of word 0, square 63 is bit 0 of word 1 and square 80 is bit 17. The
        // conditional also keeps each shift count in range, since only the chosen branch is
        // evaluated.
        EXPECT_EQ(b.word[0], s < 63 ? uint64_t{1} << s : 0u) << s;
        EXPECT_EQ(b.word[1], s >= 63 ? uint64_t{1} << (s - 63) : 0u) << s;
        Bitboard t;
        t.set(s);
        EXPECT_EQ(t, b) << s;
        t.clear(s);
        EXPECT_TRUE(t.isEmpty()) << s;
    }
    // The two squares are neighbours in number but lie in different words with one bit each, so a
    // single-square test that looked at one word alone would be fooled, and the second pop has to
    // move on to word 1.
    Bitboard pair = squares({62, 63});
    EXPECT_EQ(pair.firstSquare(), 62);
    EXPECT_EQ(pair.squareCount(), 2);
    EXPECT_FALSE(pair.isSingleSquare());
    Bitboard b = pair;
    EXPECT_EQ(b.popFirstSquare(), 62);
    EXPECT_EQ(b.popFirstSquare(), 63);
    EXPECT_TRUE(b.isEmpty());
    // Operations on full-board values never set bit 63 of word 0 or bits 18..63 of word 1.
    std::mt19937_64 rng(3);
    for (int i = 0; i < 1000; ++i) {
        Bitboard x = fromModel(randomModel(rng));
        // The first two values are both the complement of x within the 81 squares and the third is
        // the full board, so the unused bits get their chance to be set.
        for (Bitboard y : {AllOneBB ^ x, AllOneBB.andNot(x), x | AllOneBB}) {
            EXPECT_EQ(y.word[0] >> 63, 0u);
            EXPECT_EQ(y.word[1] >> 18, 0u);
        }
    }
}

TEST(Bitboard, RankShiftsMoveEverySquareAlongItsFile) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 5000; ++i) {
        Model m = randomModel(rng), withoutRank1, withoutRank9;
        for (Square s : m) {
            // Squares number down each file, nine to a file, so rank 1 is remainder 0 and rank 9
            // is remainder 8. The edge rank is removed before shifting because square 9 minus 1 is
            // 8, the far end of another file. As 63 is a multiple of 9, no remaining square
            // crosses between the words.
            if (s % 9 != 0) withoutRank1.insert(s);
            if (s % 9 != 8) withoutRank9.insert(s);
        }
        Model up, down;
        for (Square s : withoutRank1) up.insert(s - 1);
        for (Square s : withoutRank9) down.insert(s + 1);
        ASSERT_EQ(toModel(fromModel(withoutRank1).shiftedTowardsRank1()), up);
        ASSERT_EQ(toModel(fromModel(withoutRank9).shiftedTowardsRank9()), down);
    }
}

// The software count of the baseline and the instruction of the other levels agree.
TEST(Bitboard, PopCountMatchesTheStandardCount) {
    std::mt19937_64 rng(13);
    std::vector<uint64_t> values = {0,
                                    1,
                                    ~uint64_t{0},
                                    0x7fffffffffffffffULL,
                                    0x8000000000000000ULL,
                                    0x5555555555555555ULL,
                                    0xaaaaaaaaaaaaaaaaULL};
    // The AND of two random words has about 16 bits set and the OR about 48, so sparse and dense
    // values are both covered.
    for (int i = 0; i < 10000; ++i) values.push_back(rng() & rng());
    for (int i = 0; i < 10000; ++i) values.push_back(rng() | rng());
    for (uint64_t v : values) ASSERT_EQ(Bitboard::popCount(v), std::popcount(v)) << v;
}

TEST(Masks, FilesRanksAndInFrontMatchTheGeometry) {
    for (int i = 0; i < 9; ++i) {
        Model file, rank, blackAhead, whiteAhead;
        for (Square s = 0; s < SquareCount; ++s) {
            if (s / 9 == i) file.insert(s);
            if (s % 9 == i) rank.insert(s);
            // The rank itself is left out: for i = 3 Black's mask holds remainders 0 to 2, which
            // is 27 squares, and White's holds 4 to 8.
            if (s % 9 < i) blackAhead.insert(s);
            if (s % 9 > i) whiteAhead.insert(s);
        }
        EXPECT_EQ(toModel(FileMask[i]), file) << i;
        EXPECT_EQ(toModel(RankMask[i]), rank) << i;
        EXPECT_EQ(toModel(InFrontMask[Black][i]), blackAhead) << i;
        EXPECT_EQ(toModel(InFrontMask[White][i]), whiteAhead) << i;
    }
    Bitboard const files[] = {File1Mask, File2Mask, File3Mask, File4Mask, File5Mask,
                              File6Mask, File7Mask, File8Mask, File9Mask};
    Bitboard const ranks[] = {Rank1Mask, Rank2Mask, Rank3Mask, Rank4Mask, Rank5Mask,
                              Rank6Mask, Rank7Mask, Rank8Mask, Rank9Mask};
    Bitboard const black[] = {InFrontOfRank1Black, InFrontOfRank2Black, InFrontOfRank3Black,
                              InFrontOfRank4Black, InFrontOfRank5Black, InFrontOfRank6Black,
                              InFrontOfRank7Black, InFrontOfRank8Black, InFrontOfRank9Black};
    Bitboard const white[] = {InFrontOfRank1White, InFrontOfRank2White, InFrontOfRank3White,
                              InFrontOfRank4White, InFrontOfRank5White, InFrontOfRank6White,
                              InFrontOfRank7White, InFrontOfRank8White, InFrontOfRank9White};
    // The arrays were checked against the geometry above, so equality here carries that result
    // over to the named constants and also catches two of them being swapped.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(files[i], FileMask[i]) << i;
        EXPECT_EQ(ranks[i], RankMask[i]) << i;
        EXPECT_EQ(black[i], InFrontMask[Black][i]) << i;
        EXPECT_EQ(white[i], InFrontMask[White][i]) << i;
    }
    EXPECT_EQ(toModel(AllOneBB).size(), 81u);
    EXPECT_TRUE(AllZeroBB.isEmpty());
}

TEST(Masks, HandCheckedValues) {
    // Expected values are mostly written as literal words, independent of the loops above.
    // Rank1Mask, for example, has squares 63 and 72 in word 1 as bits 0 and 9, giving 0x201.
    struct Row {
        char const* what;
        Bitboard actual, expected;
    } rows[] = {
        {"SetMaskBB[62]", SetMaskBB[62], Bitboard(uint64_t{1} << 62, 0)},
        {"SetMaskBB[63]", SetMaskBB[63], Bitboard(0, 1)},
        {"SetMaskBB[80]", SetMaskBB[80], Bitboard(0, uint64_t{1} << 17)},
        {"Rank1Mask", Rank1Mask, Bitboard(0x40201008040201ULL, 0x201)},
        {"Rank9Mask", Rank9Mask, Bitboard(0x4020100804020100ULL, 0x20100)},
        {"File8Mask", File8Mask, Bitboard(0, 0x1ff)},
        {"File9Mask", File9Mask, squares({72, 73, 74, 75, 76, 77, 78, 79, 80})},
        {"full board", AllOneBB, Bitboard(0x7fffffffffffffffULL, 0x3ffff)},
        {"InFrontOfRank4Black", InFrontOfRank4Black, Bitboard(0x1c0e070381c0e07ULL, 0xe07)},
        {"InFrontOfRank6White", InFrontOfRank6White, Bitboard(0x70381c0e070381c0ULL, 0x381c0)},
        {"InFrontMask[Black][3]", InFrontMask[Black][3], InFrontOfRank4Black},
        {"InFrontMask[White][5]", InFrontMask[White][5], InFrontOfRank6White},
        {"InFrontMask[Black][0]", InFrontMask[Black][0], AllZeroBB},
        {"InFrontMask[White][8]", InFrontMask[White][8], AllZeroBB},
        {"InFrontOfRank1Black", InFrontOfRank1Black, AllZeroBB},
        {"InFrontOfRank9White", InFrontOfRank9White, AllZeroBB},
        {"SetMaskBB[10] one rank up", SetMaskBB[10].shiftedTowardsRank1(), SetMaskBB[9]},
    };
    for (Row const& row : rows) EXPECT_EQ(row.actual, row.expected) << row.what;

    std::vector<Square> order;
    // The squares are given out of order and on both sides of the word split; the visit must still
    // ascend, with 5 from word 0 before 63 and 70 from word 1.
    forEachSquare(squares({70, 5, 63}), [&](Square s) { order.push_back(s); });
    EXPECT_EQ(order, (std::vector<Square>{5, 63, 70}));
    EXPECT_EQ(AllOneBB.squareCount(), 81);
    EXPECT_TRUE(SetMaskBB[63].isSingleSquare());
    // Squares 0 and 63 are both bit 0 of their words, so merging the words with OR would leave one
    // bit and make two squares look like one.
    EXPECT_FALSE((SetMaskBB[0] | SetMaskBB[63]).isSingleSquare());
    EXPECT_FALSE(AllZeroBB.isExactlyOneSquare());
    EXPECT_TRUE(SetMaskBB[80].isExactlyOneSquare());
    EXPECT_FALSE(squares({62, 63}).isExactlyOneSquare());
}

} // namespace
