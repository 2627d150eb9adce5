// Move generation against hand-checked lists and against the reference rules model.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "board/generateMoves.h"
#include "board/position.h"
#include "support/engineLists.h"
#include "support/generatedSets.h"
#include "support/referenceRules.h"
#include "support/testPositions.h"

namespace {

using engine_lists::generate;
using engine_lists::positionFromSfen;
using engine_lists::sorted;
using engine_lists::usi;
using Strings = std::vector<std::string>;

class GenerateMovesTest : public ::testing::Test {
  protected:
    // GoogleTest runs this once before the first test of a suite. RandomPositions inherits it, so
    // its suite runs the same initialisation before its own tests.
    static void SetUpTestSuite() { engine_lists::initEngine(); }
};

// Nothing is sorted here, so comparing the result with a Strings list checks the order of the
// moves as well as their content.
template <MoveType MT>
Strings usiOf(const char* sfen) {
    return usi(generate<MT>(positionFromSfen(sfen)));
}

// ----- order: hand-checked lists -----

TEST_F(GenerateMovesTest, StartPositionListsInGenerationOrder) {
    // The blocks run pawns by destination, lances, silvers, rook, golds and king, each by origin
    // and then destination. The knights and the bishop add nothing because their own pieces block
    // them. That makes 9 + 2 + 4 + 6 + 6 + 3 = 30 moves.
    const Strings quiets = {"1g1f", "2g2f", "3g3f", "4g4f", "5g5f", "6g6f", "7g7f", "8g8f",
                            "9g9f", "1i1h", "9i9h", "3i3h", "3i4h", "7i6h", "7i7h", "2h1h",
                            "2h3h", "2h4h", "2h5h", "2h6h", "2h7h", "4i3h", "4i4h", "4i5h",
                            "6i5h", "6i6h", "6i7h", "5i4h", "5i5h", "5i6h"};
    EXPECT_EQ(usiOf<QuietsExceptPawnPromotions>(test_positions::Start), quiets);
    // With no capture possible and both hands empty, the quiets are the whole legal list. The two
    // checks below pin down that the other generators add nothing.
    EXPECT_EQ(usiOf<AllLegal>(test_positions::Start), quiets);
    EXPECT_TRUE(usiOf<CapturesAndPawnPromotions>(test_positions::Start).empty());
    EXPECT_TRUE(usiOf<Drops>(test_positions::Start).empty());
}

// One row is one generator run on one position. The expected list fixes order as well as content,
// and the description is printed on a mismatch.
struct OrderRow {
    const char* what;
    const char* sfen;
    MoveType type;
    Strings expected;
};

// The captures and quiets lists deliberately leave out some legal plain moves: a pawn, bishop or
// rook that may promote gets the promotion alone, while a lance keeps its plain twin just for a
// capture on the third rank. AllLegal out of check has the twins again, which is why 2d2c and 4c4b
// appear in the third row but in neither of the first two.
TEST_F(GenerateMovesTest, ListsFollowTheBlockOrderAndPromotionRules) {
    // The legal filter row can be traced by hand. The evasions are 5e4d, 5e4f, 5e5d, 5e5f, 5e6d,
    // 5e6f, G*6e. The silver on 4c covers 4d, so entry 0 is overwritten by the last move, G*6e,
    // and the list shrinks by one. 5e4f stays. 5d is covered too, so 5e5d is overwritten by 5e6f,
    // now the last. What remains is G*6e, 5e4f, 5e6f, 5e5f, 5e6d.
    const OrderRow rows[] = {
        {"pawn captures and steps into the zone: promotion only, zone pushes first",
         "k8/5p3/5P3/7P1/3P5/9/9/9/8K b - 1",
         CapturesAndPawnPromotions,
         {"2d2c+", "4c4b+"}},
        {"no pawn move into the zone among the quiets",
         "k8/5p3/5P3/7P1/3P5/9/9/9/8K b - 1",
         QuietsExceptPawnPromotions,
         {"6e6d", "1i1h", "1i2h", "1i2i"}},
        {"out of check a pawn capture on the third rank keeps its plain twin",
         "k8/5p3/5P3/7P1/3P5/9/9/9/8K b - 1",
         AllLegal,
         {"2d2c+", "2d2c", "4c4b+", "4c4b", "6e6d", "1i1h", "1i2h", "1i2i"}},
        {"lance captures: plain twin only on the third rank",
         "k3s4/6p2/4L3p/6L2/8L/9/9/9/K8 b - 1",
         CapturesAndPawnPromotions,
         {"1e1c+", "1e1c", "3d3b+", "5c5a+"}},
        {"lance quiets into the zone: promotion only",
         "k3s4/6p2/4L3p/6L2/8L/9/9/9/K8 b - 1",
         QuietsExceptPawnPromotions,
         {"1e1d", "3d3c+", "5c5b+", "9i8h", "9i8i", "9i9h"}},
        {"knights: plain move only on the third rank",
         "4k4/9/7N1/1N7/4N4/9/9/9/4K4 b - 1",
         QuietsExceptPawnPromotions,
         {"2c1a+", "2c3a+", "5e4c+", "5e4c", "5e6c+", "5e6c", "8d7b+", "8d9b+", "5i4h", "5i4i",
          "5i5h", "5i6h", "5i6i"}},
        {"silver always keeps its plain twin, a bishop touching the zone does not",
         "k8/9/4S2B1/9/9/9/9/9/K8 b - 1",
         QuietsExceptPawnPromotions,
         {"5c4b+", "5c4b",  "5c4d+", "5c4d",  "5c5b+", "5c5b",  "5c6b+", "5c6b",
          "5c6d+", "5c6d",  "2c1b+", "2c1d+", "2c3b+", "2c3d+", "2c4a+", "2c4e+",
          "2c5f+", "2c6g+", "2c7h+", "2c8i+", "9i8h",  "9i8i",  "9i9h"}},
        {"evasions: king steps off the rook's whole line, then the interposing drop",
         "k8/9/9/9/2r1K4/9/9/9/9 b G 1",
         CheckEvasions,
         {"5e4d", "5e4f", "5e5d", "5e5f", "5e6d", "5e6f", "G*6e"}},
        {"a promoted rook checking diagonally bans only what it sees: 4d behind the gold is free",
         "k8/9/9/3+rG4/4K4/9/9/9/9 b - 1",
         CheckEvasions,
         {"5e4d", "5e4e", "5e4f", "5e5f", "5e6d", "5d6d"}},
        {"with 5d empty the promoted rook's rank bans 4d",
         "k8/9/9/3+r5/4K4/9/9/9/9 b - 1",
         CheckEvasions,
         {"5e4e", "5e4f", "5e5f", "5e6d"}},
        {"double check: king moves only, although the silver could take the knight",
         "k3l4/9/5n3/5S3/4K4/9/9/9/9 b - 1",
         CheckEvasions,
         {"5e4e", "5e4f", "5e6d", "5e6e", "5e6f"}},
        {"a knight check answered by a pawn: only the promoting capture",
         "k8/9/5n3/5P3/4K4/9/9/9/9 b - 1",
         CheckEvasions,
         {"5e4e", "5e4f", "5e5d", "5e5f", "5e6d", "5e6e", "5e6f", "4d4c+"}},
        {"legal filter: each illegal entry takes the last entry's move",
         "k8/9/5s3/9/2r1K4/9/9/9/9 b G 1",
         AllLegal,
         {"G*6e", "5e4f", "5e6f", "5e5f", "5e6d"}},
        {"recapture-free position: nothing to capture",
         "4k4/9/9/9/9/9/9/9/4K4 b - 1",
         CapturesAndPawnPromotions,
         {}},
    };
    for (const OrderRow& row : rows) {
        Strings got;
        // The move type is a template argument and must be a constant, so each value used in the
        // rows needs its own case. A row with another type ends the whole test through FAIL, and
        // later rows do not run.
        switch (row.type) {
        case CapturesAndPawnPromotions:
            got = usiOf<CapturesAndPawnPromotions>(row.sfen);
            break;
        case QuietsExceptPawnPromotions:
            got = usiOf<QuietsExceptPawnPromotions>(row.sfen);
            break;
        case CheckEvasions:
            got = usiOf<CheckEvasions>(row.sfen);
            break;
        case AllLegal:
            got = usiOf<AllLegal>(row.sfen);
            break;
        default:
            FAIL() << "no such row type";
        }
        EXPECT_EQ(got, row.expected) << row.what;
    }
}

TEST_F(GenerateMovesTest, GoldMoversAreOneBlockInSquareOrder) {
    // Promoted rook on square 10, promoted pawn on 20, gold on 30.
    const Position pos = positionFromSfen("k8/7+R1/6+P2/5G3/9/9/9/9/K8 b - 1");
    // Only a change of origin is recorded, so a piece whose moves were split by those of another
    // would show up twice. The expected list therefore proves that each piece's moves are
    // contiguous and that the three kinds are ordered by square, not by kind.
    std::vector<int> origins;
    for (uint32_t m : generate<QuietsExceptPawnPromotions>(pos)) {
        const int from = Move(m).fromSquare();
        if (from == 10 || from == 20 || from == 30)
            if (origins.empty() || origins.back() != from) origins.push_back(from);
    }
    EXPECT_EQ(origins, (std::vector<int>{10, 20, 30}));
}

// The order is by origin square: 4g is 33 and 5g is 42, so the pawn comes before the king. Squares
// count down each file, file times 9 plus rank, both from zero.
TEST_F(GenerateMovesTest, RecapturesOnePerAttackerInSquareOrder) {
    const Position pos = positionFromSfen("k8/9/7p1/7S1/5s3/5p3/4KP3/9/9 b - 1");
    // 4f (square 32) is defended by the silver on 4e: the king move is written all the same.
    auto recaptures = [&pos](Square to) {
        ExtMove list[MoveListCapacity];
        return usi(engine_lists::words(list, generateMoves<Recaptures>(list, pos, to)));
    };
    EXPECT_EQ(recaptures(32), (Strings{"4g4f", "5g4f"}));
    // A silver recapturing inside the zone: the promotion only.
    EXPECT_EQ(recaptures(11), (Strings{"2d2c+"}));
}

TEST_F(GenerateMovesTest, DropsByRegionThenKindOrder) {
    const Strings drops = usiOf<Drops>("k8/9/9/9/9/9/9/9/K8 b NG 1");
    // The far rank has 8 free squares because the enemy king stands on 9a, and the second rank has
    // 9, with the gold alone on both. The other 63 squares lose 9i to the own king, and 62 squares
    // take both pieces, giving 8 + 9 + 124 = 141. The indexes 8 and 17 below are the starts of the
    // second and third regions.
    ASSERT_EQ(drops.size(), 8u + 9u + 62u * 2u);
    EXPECT_EQ(drops[0], "G*1a");  // far rank first, gold only
    EXPECT_EQ(drops[8], "G*1b");  // then the second rank, still no knight
    EXPECT_EQ(drops[17], "N*1c"); // then the rest, knight before gold
    EXPECT_EQ(drops[18], "G*1c");
    EXPECT_EQ(drops.back(), "G*9h");
}

TEST_F(GenerateMovesTest, PawnDropInFrontOfTheKingComesFirst) {
    const Strings drops = usiOf<Drops>("9/9/4k4/9/9/9/8P/7+P1/K8 b P 1");
    // File 1 is closed by the pawn on 1g. The other 8 files offer 8 ranks each, since a pawn
    // cannot be dropped on the last rank. From these 64 squares 5c, 2h and 9i are occupied, which
    // leaves 61.
    ASSERT_EQ(drops.size(), 61u);
    EXPECT_EQ(drops[0], "P*5d");
    EXPECT_EQ(drops[1], "P*2b"); // a promoted pawn does not block its file
    // In a drop such as P*1b the character at index 2 is the file digit.
    for (const std::string& d : drops) EXPECT_NE(d[2], '1') << d; // own pawn on file 1
    // With the king on the far side there is no front square: plain ascending order.
    const Strings ascending = usiOf<Drops>("9/9/9/9/9/9/9/9/K3k4 b P 1");
    EXPECT_EQ(ascending.front(), "P*1b");
}

TEST_F(GenerateMovesTest, PawnDropMateIsNeverWritten) {
    // P*5b would mate: the knights cannot take it and the gold covers every flight.
    const Strings drops = usiOf<Drops>("3nkn3/9/4G4/9/9/9/9/9/K8 b P 1");
    EXPECT_EQ(std::count(drops.begin(), drops.end(), "P*5b"), 0);
    // 5b is the square in front of the king, so its drop would have led the list. With the mate
    // left out, the list starts directly with the ascending part.
    EXPECT_EQ(drops.front(), "P*1b");
}

TEST_F(GenerateMovesTest, MostMovesPositionHas593LegalMoves) {
    // This checks the size alone. The moves themselves are compared with the reference for the
    // same position in the capacity test at the end.
    EXPECT_EQ(generate<AllLegal>(positionFromSfen(test_positions::MostMoves)).size(), 593u);
}

// ----- against the reference rules model -----

using generated_sets::expectedFor;

// The argument is taken by value because it has to be sorted: adjacent_find sees equal words only
// when they are neighbours.
bool hasDuplicates(std::vector<uint32_t> v) {
    v = sorted(v);
    return std::adjacent_find(v.begin(), v.end()) != v.end();
}

class RandomPositions : public GenerateMovesTest {
  protected:
    // GoogleTest makes a new fixture object for each test, so the playouts sit in a function-local
    // static. They are generated on the first call and shared by the whole suite.
    static const std::vector<std::string>& sfens() {
        static const std::vector<std::string> v =
            engine_lists::randomPlayouts(engine_lists::playoutStarts(), 80, 20261226);
        return v;
    }
};

TEST_F(RandomPositions, LegalListEqualsTheReferenceMinusTheInCheckOmissions) {
    int inCheck = 0;
    for (const std::string& sfen : sfens()) {
        const reference::Board b = reference::Board::fromSfen(sfen);
        const Position pos = positionFromSfen(sfen);
        const std::vector<uint32_t> got = generate<AllLegal>(pos);
        EXPECT_FALSE(hasDuplicates(got)) << sfen;
        // In check the list is built from the evasions, which omit some legal plain moves. With a
        // pawn on 4d able to take a checking knight on 4c, for example, 4d4c+ is written and 4d4c
        // is not. The expected list leaves out the same moves, so a change to what the evasions
        // omit must be made on both sides.
        EXPECT_EQ(sorted(got), engine_lists::expectedAllLegal(b)) << sfen;
        // Given the caller's CheckInfo, the same list in the same order.
        ExtMove list[MoveListCapacity];
        const CheckInfo ci(pos);
        EXPECT_EQ(engine_lists::words(list, generateMoves<AllLegal>(list, pos, ci)), got) << sfen;
        inCheck += b.inCheck(b.sideToMove);
    }
    // Without enough positions in check, the comparison above could pass while hardly touching the
    // evasion path.
    EXPECT_GT(inCheck, 50) << "the playouts should visit many positions in check";
}

TEST_F(RandomPositions, EachGeneratorWritesExactlyItsMoves) {
    for (const std::string& sfen : sfens()) {
        const reference::Board b = reference::Board::fromSfen(sfen);
        // Positions in check are covered by the evasion test below.
        if (b.inCheck(b.sideToMove)) continue;
        const Position pos = positionFromSfen(sfen);
        for (MoveType mt : {CapturesAndPawnPromotions, QuietsExceptPawnPromotions, Drops}) {
            // The template argument must be constant, so the loop value is mapped to an
            // instantiation by hand. The last arm takes whatever is not named before it, so a type
            // added to the loop needs an arm of its own.
            const std::vector<uint32_t> got = mt == Drops ? generate<Drops>(pos)
                                              : mt == CapturesAndPawnPromotions
                                                  ? generate<CapturesAndPawnPromotions>(pos)
                                                  : generate<QuietsExceptPawnPromotions>(pos);
            EXPECT_FALSE(hasDuplicates(got)) << sfen << " type " << mt;
            EXPECT_EQ(sorted(got), expectedFor(mt, b)) << sfen << " type " << mt;
        }
        // AllPseudoLegal is more than the three lists above joined together, because it also holds
        // the plain twins they omit. It is therefore compared with the reference's complete
        // pseudo-legal set. generateWith takes the side as a template argument, hence the branch
        // on colour.
        const std::vector<uint32_t> all =
            pos.colorToMove() == Black ? engine_lists::generateWith<AllPseudoLegal, Black>(pos)
                                       : engine_lists::generateWith<AllPseudoLegal, White>(pos);
        EXPECT_EQ(sorted(all), sorted(b.pseudoLegalMoves())) << sfen;
    }
}

// The list is held between two bounds instead of being compared exactly. It must contain each
// legal answer that is not deliberately omitted, and it may also contain illegal ones, such as a
// king step onto a square covered by a piece that gives no check. Those are removed later, when
// AllLegal filters the list.
TEST_F(RandomPositions, EvasionsHoldEveryLegalAnswerAndOnlyPseudoLegalOnes) {
    for (const std::string& sfen : sfens()) {
        const reference::Board b = reference::Board::fromSfen(sfen);
        if (!b.inCheck(b.sideToMove)) continue;
        const std::vector<uint32_t> got = generate<CheckEvasions>(positionFromSfen(sfen));
        EXPECT_FALSE(hasDuplicates(got)) << sfen;
        const std::vector<uint32_t> pseudo = sorted(b.pseudoLegalMoves());
        const std::vector<uint32_t> legal = engine_lists::expectedAllLegal(b);
        for (uint32_t m : got) {
            EXPECT_TRUE(std::binary_search(pseudo.begin(), pseudo.end(), m))
                << sfen << " " << Move(m).toUSI();
            EXPECT_FALSE(engine_lists::omittedFromEvasions(b, m)) << sfen << Move(m).toUSI();
        }
        const std::vector<uint32_t> sortedGot = sorted(got);
        for (uint32_t m : legal)
            EXPECT_TRUE(std::binary_search(sortedGot.begin(), sortedGot.end(), m))
                << sfen << " misses " << Move(m).toUSI();
    }
}

TEST_F(RandomPositions, RecapturesAreEveryCaptureOntoTheSquare) {
    for (const std::string& sfen : sfens()) {
        const reference::Board b = reference::Board::fromSfen(sfen);
        if (b.inCheck(b.sideToMove)) continue;
        const Position pos = positionFromSfen(sfen);
        for (int to = 0; to < 81; ++to) {
            const int p = b.square[to];
            // A piece is coded as colour times 16 plus type, with 0 for an empty square. An empty
            // square shifted by 4 looks like a Black piece, so it has to be tested separately or
            // it would slip through when White is to move.
            if (p == 0 || (p >> 4) == b.sideToMove) continue;
            // One entry per attacker: the promotion where allowed, else the plain capture.
            std::vector<uint32_t> expected;
            const std::vector<reference::MoveWord> pseudo = b.pseudoLegalMoves();
            for (reference::MoveWord m : pseudo) {
                // In a move word bits 0 to 6 are the destination, bits 7 to 13 the origin, bit 14
                // the promotion flag and bits 16 to 19 the type of the moving piece. An origin
                // above 80 marks a drop.
                if ((m & 127) != static_cast<uint32_t>(to) || ((m >> 7) & 127) > 80) continue;
                const uint32_t promoted = m | 1u << 14;
                const bool canPromote = ((m >> 16) & 15) <= reference::Rook &&
                                        std::count(pseudo.begin(), pseudo.end(), promoted) > 0;
                // Of each pair of twins this keeps one. For a silver going from 2d to 2c, both
                // words find the promoted one in the pseudo-legal list, so the plain word has flag
                // 0 against true and is dropped, while the promoted word stays. A gold cannot
                // promote, so its plain word has flag 0 against false and stays.
                if (canPromote == static_cast<bool>((m >> 14) & 1)) expected.push_back(m);
            }
            ExtMove list[MoveListCapacity];
            const std::vector<uint32_t> rec =
                engine_lists::words(list, generateMoves<Recaptures>(list, pos, to));
            // The set comparison below ignores order, so the order by origin square is checked
            // separately here.
            EXPECT_TRUE(std::is_sorted(rec.begin(), rec.end(), [](uint32_t x, uint32_t y) {
                return ((x >> 7) & 127) < ((y >> 7) & 127);
            })) << sfen;
            EXPECT_EQ(sorted(rec), sorted(expected)) << sfen << " onto " << to;
        }
    }
}

// The order of the legal list: the legal moves of the pseudo-legal list (evasions in check), each
// once; those in front of the first illegal move keep their places.
TEST_F(RandomPositions, LegalListKeepsThePseudoLegalOrderUpToTheFirstIllegalMove) {
    int filtered = 0;
    for (const std::string& sfen : sfens()) {
        const reference::Board b = reference::Board::fromSfen(sfen);
        const Position pos = positionFromSfen(sfen);
        const bool check = pos.underCheck();
        // These are the unfiltered lists that the legal list is expected to start from: evasions
        // in check, the full pseudo-legal list otherwise.
        const std::vector<uint32_t> list =
            pos.colorToMove() == Black
                ? (check ? engine_lists::generateWith<CheckEvasions, Black>(pos)
                         : engine_lists::generateWith<AllPseudoLegal, Black>(pos))
                : (check ? engine_lists::generateWith<CheckEvasions, White>(pos)
                         : engine_lists::generateWith<AllPseudoLegal, White>(pos));
        const std::vector<uint32_t> legal = sorted(b.legalMoves());
        std::vector<uint32_t> expected;
        for (uint32_t m : list)
            if (std::binary_search(legal.begin(), legal.end(), m)) expected.push_back(m);
        const std::vector<uint32_t> got = generate<AllLegal>(pos);
        EXPECT_EQ(sorted(got), sorted(expected)) << sfen;
        size_t prefix = 0;
        // Counts the moves in front of the first illegal one. Filtering puts the last entry in
        // place of an illegal one, so positions are guaranteed only up to there. In the
        // hand-checked filter row the very first evasion is illegal and the prefix is 0.
        while (prefix < list.size() && std::binary_search(legal.begin(), legal.end(), list[prefix]))
            ++prefix;
        filtered += prefix < list.size();
        // ASSERT rather than EXPECT, because the loop below would read past the end of a shorter
        // list.
        ASSERT_GE(got.size(), prefix) << sfen;
        for (size_t i = 0; i < prefix; ++i) EXPECT_EQ(got[i], list[i]) << sfen << " entry " << i;
    }
    EXPECT_GT(filtered, 100) << "the playouts should hold many positions with illegal moves";
}

// Where a move stands in its generator's list, worked out from the move and the board alone.
// Out of check the drops come first, in evasions last, after the king steps and the board
// moves. Board blocks: pawn (pushes into the zone first), lance, knight, silver, bishop, rook,
// gold movers, king, each by origin, destination and promotion first. Drops: the pawn drop in
// front of the enemy king, the other pawn drops, then by rank region (far, second, rest), square
// and kind (knight, lance, silver, gold, bishop, rook).
using OrderKey = std::tuple<int, int, int, int>;

// The tuple compares from left to right, so its first field is the block. Out of check, pawn drops
// are block -3 and other drops -2, pawns 0 and 1, the remaining board pieces 2 to 7 and the king
// 9. In evasions the king moves to -1 and the drops to 10 and 11, which puts them at the two ends.
OrderKey orderKey(const reference::Board& b, uint32_t m, bool evasion) {
    const int us = b.sideToMove;
    const int to = m & 127, from = (m >> 7) & 127, type = (m >> 16) & 15;
    const int plainLast = (m >> 14) & 1 ? 0 : 1;
    // Gives the rank as the mover sees it, with 0 for the far rank, so one set of rules serves
    // both colours.
    auto fromFar = [us](int sq) { return us == 0 ? sq % 9 : 8 - sq % 9; };
    const int dropBlock = evasion ? 10 : -3;
    if (from > 80) {
        const int kind = from - 80;
        if (kind == reference::Pawn) {
            const int enemyKing = b.kingSquare(us ^ 1);
            // No check for the board edge is needed. If White's king stands on 5i, square 44, then
            // adding 1 gives 45, which is 6a, and Black cannot drop a pawn on that rank. The same
            // holds for White with the king on the first rank.
            const bool front = to == (us == 0 ? enemyKing + 1 : enemyKing - 1);
            return {dropBlock, front ? 0 : 1, to, 0};
        }
        // Drop rank of each kind, indexed by piece type.
        const int kindRank[8] = {0, 0, 1, 0, 2, 4, 5, 3};
        // Capping the rank at 2 merges the third rank and everything nearer into one region. N*1c
        // gives (-2, 2, 2, 0) and G*1c gives (-2, 2, 2, 3), so the knight comes first on a shared
        // square, and both follow G*1b with (-2, 1, 1, 3).
        return {dropBlock + 1, std::min(fromFar(to), 2), to, kindRank[kind]};
    }
    if (type == reference::King) return {evasion ? -1 : 9, to, 0, 0};
    // The destination is enough to identify the pawn, as it can come only from the square directly
    // behind.
    if (type == reference::Pawn) return {fromFar(to) <= 2 ? 0 : 1, to, plainLast, 0};
    // Types 1 to 6 have a block each. Golds and promoted pieces share block 7, where the origin
    // square decides.
    const int block = type <= reference::Rook ? type : 7;
    return {block, from, to, plainLast};
}

TEST_F(RandomPositions, EveryListIsInItsGenerationOrder) {
    for (const std::string& sfen : sfens()) {
        const reference::Board b = reference::Board::fromSfen(sfen);
        const Position pos = positionFromSfen(sfen);
        auto expectOrdered = [&](const std::vector<uint32_t>& list, bool evasion,
                                 const char* what) {
            // Each neighbouring pair must be strictly increasing, which orders the whole list and
            // also rules out a repeated move. The lambda returns after the first failure, so one
            // misplaced move does not flood the output.
            for (size_t i = 1; i < list.size(); ++i)
                if (!(orderKey(b, list[i - 1], evasion) < orderKey(b, list[i], evasion))) {
                    ADD_FAILURE() << sfen << " " << what << ": " << Move(list[i - 1]).toUSI()
                                  << " before " << Move(list[i]).toUSI();
                    return;
                }
        };
        if (pos.underCheck()) {
            expectOrdered(generate<CheckEvasions>(pos), true, "evasions");
            continue;
        }
        expectOrdered(generate<CapturesAndPawnPromotions>(pos), false, "captures");
        expectOrdered(generate<QuietsExceptPawnPromotions>(pos), false, "quiets");
        expectOrdered(generate<Drops>(pos), false, "drops");
        expectOrdered(pos.colorToMove() == Black
                          ? engine_lists::generateWith<AllPseudoLegal, Black>(pos)
                          : engine_lists::generateWith<AllPseudoLegal, White>(pos),
                      false, "all");
    }
}

TEST_F(RandomPositions, WhiteListsMirrorBlackLists) {
    for (const std::string& sfen : sfens()) {
        const reference::Board b = reference::Board::fromSfen(sfen);
        const Position pos = positionFromSfen(sfen);
        const Position mirror = positionFromSfen(b.colourFlipped().toSfen());
        // Flipping the colours moves each move to other squares, so the ascending order of one
        // list does not carry over to the other. Both sides are sorted, and this test compares
        // content alone.
        auto mirror_all = [](std::vector<uint32_t> v) {
            for (uint32_t& m : v) m = reference::Board::colourFlipped(m);
            return sorted(v);
        };
        EXPECT_EQ(mirror_all(generate<AllLegal>(pos)), sorted(generate<AllLegal>(mirror))) << sfen;
        if (pos.underCheck()) {
            EXPECT_EQ(mirror_all(generate<CheckEvasions>(pos)),
                      sorted(generate<CheckEvasions>(mirror)))
                << sfen;
        } else {
            EXPECT_EQ(mirror_all(generate<CapturesAndPawnPromotions>(pos)),
                      sorted(generate<CapturesAndPawnPromotions>(mirror)))
                << sfen;
            EXPECT_EQ(mirror_all(generate<QuietsExceptPawnPromotions>(pos)),
                      sorted(generate<QuietsExceptPawnPromotions>(mirror)))
                << sfen;
            EXPECT_EQ(mirror_all(generate<Drops>(pos)), sorted(generate<Drops>(mirror))) << sfen;
        }
    }
}

TEST_F(RandomPositions, EveryPackedWordIsAcceptedExactlyWhenLegal) {
    const std::vector<std::string>& all = sfens();
    // Each position costs 65536 expansions and checks, so only one in seven is used.
    for (size_t i = 0; i < all.size(); i += 7) {
        const reference::Board b = reference::Board::fromSfen(all[i]);
        const Position pos = positionFromSfen(all[i]);
        const std::vector<uint32_t> legal = sorted(b.legalMoves());
        const Bitboard pinned = pos.hiddenCheckers<true, true>();
        size_t accepted = 0;
        for (uint32_t w = 0; w < 65536; ++w) {
            const Move m = expandPackedMove(pos, static_cast<uint16_t>(w));
            // The order of the three conditions matters: the last test judges moves already known
            // to be pseudo-legal, and short-circuiting keeps the others away from it.
            const bool ok = m != NoMove && pos.moveIsPseudoLegal(m, true) &&
                            pos.pseudoLegalMoveIsLegal<false, false>(m, pinned);
            // The lookup uses the full expanded value, not the 16-bit word, so the piece types
            // filled in by the expansion have to be right as well.
            const bool expected = std::binary_search(legal.begin(), legal.end(), m.value());
            if (ok != expected) {
                ADD_FAILURE() << all[i] << " word " << w << " " << m.toUSI() << " accepted " << ok;
                break;
            }
            accepted += ok;
        }
        // The loop shows that nothing illegal is accepted. The count adds that each legal move is
        // reached by exactly one word: a missing one would make it too small, and two words
        // expanding to the same move would make it too large.
        EXPECT_EQ(accepted, legal.size()) << all[i];
    }
}

TEST_F(GenerateMovesTest, LegalListFitsWhenDropsAndBoardMovesTogetherWouldNot) {
    // Big hands and mobile pieces: drops plus pseudo-legal board moves exceed the list's
    // capacity estimate, so AllLegal takes its buffered path. ASan sees any overrun.
    for (const char* sfen :
         {test_positions::MostMoves, "R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1",
          "4k4/9/9/9/9/9/9/9/4K4 b RBGSNLPrbgsnlp 1"}) {
        const reference::Board b = reference::Board::fromSfen(sfen);
        const Position pos = positionFromSfen(sfen);
        EXPECT_EQ(sorted(generate<AllLegal>(pos)), engine_lists::expectedAllLegal(b)) << sfen;
        // Generators write moves only; the ordering keys belong to the caller.
        ExtMove list[MoveListCapacity];
        // A marker value goes into the whole array, not just the part that will hold moves, so a
        // stray write behind the end of the list is noticed too.
        for (ExtMove& e : list) e.sortKey = 0x5a5a5a5a;
        generateMoves<AllLegal>(list, pos);
        EXPECT_TRUE(std::all_of(list, list + MoveListCapacity, [](const ExtMove& e) {
            return e.sortKey == 0x5a5a5a5a;
        })) << sfen;
    }
}

} // namespace
