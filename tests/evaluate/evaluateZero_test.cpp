// Before any load: the tables and the evaluation hash are untouched zero storage, and every
// position scores its material balance from the side to move. Nothing in this file writes a
// table.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "evaluate/evaluate.h"
#include "support/evalReference.h"
#include "support/positionCheck.h"
#include "support/referenceRules.h"
#include "support/testPositions.h"

namespace {

// Pages of [begin, begin + size) that are resident.
std::size_t residentPages(void const* begin, std::size_t size) {
    std::size_t const page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    uintptr_t const first = reinterpret_cast<uintptr_t>(begin) / page * page;
    uintptr_t const last = (reinterpret_cast<uintptr_t>(begin) + size + page - 1) / page * page;
    // The first and last pages may be shared with neighbouring variables.
    if (last - first <= 2 * page) return 0;
    std::size_t const pages = (last - first) / page - 2;
    std::vector<unsigned char> flags(pages);
    if (::mincore(reinterpret_cast<void*>(first + page), pages * page, flags.data()) != 0)
        return static_cast<std::size_t>(-1);
    std::size_t n = 0;
    for (unsigned char f : flags) n += f & 1;
    return n;
}

// Runs first in its process (each test runs in a process of its own under ctest, and first in
// file order otherwise): nothing at start-up may write the tables or the hash.
TEST(EvalStorage, TablesAndHashCostNoResidentMemoryAtStart) {
    EXPECT_EQ(residentPages(Evaluater::KPP, sizeof(Evaluater::KPP)), 0u);
    EXPECT_EQ(residentPages(Evaluater::KKP, sizeof(Evaluater::KKP)), 0u);
    EXPECT_EQ(residentPages(&g_evalTable, sizeof(g_evalTable)), 0u);
}

class ZeroTables : public ::testing::Test {
  protected:
    void SetUp() override { position_check::initTablesOnce(); }
};

TEST_F(ZeroTables, PositionsScoreTheirMaterialForTheSideToMove) {
    struct Case {
        const char* sfen;
        Score expected;
    } const cases[] = {
        {test_positions::Start, 0},
        {"lnsgkgsnl/1r5b1/pppppppp1/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b P 1", 180},
        {"lnsgkgsnl/1r5b1/pppppppp1/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w P 1", -180},
        {"lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", -(990 + 855)},
        {"4k4/9/9/9/9/9/9/9/4K4 b 2P 1", 180},
        {"4k4/9/9/9/9/9/9/9/+R3K4 b - 1", 1395},
        {"4k4/9/9/9/9/9/9/9/+R3K4 w - 1", -1395},
    };
    for (Case const& c : cases) {
        Position pos;
        ASSERT_TRUE(pos.set(c.sfen, nullptr));
        Search::Stack frames[2] = {};
        frames[0].evalTerms.blackKpp.boardTerm = UnevaluatedMark;
        frames[1].evalTerms.blackKpp.boardTerm = UnevaluatedMark;
        EXPECT_EQ(Search::evaluate(pos, &frames[1]), c.expected) << c.sfen;
    }
}

// Incrementally too: along random playouts every frame holds material * 32 and nothing else.
TEST_F(ZeroTables, PlayoutsScoreTheMaterialIncrementally) {
    test_support::FullPositionChecks everyMove;
    std::mt19937_64 rng(3);
    int evaluations = 0;
    for (int g = 0; g < 4; ++g) {
        reference::Board ref = reference::Board::fromSfen(test_positions::Start);
        Position pos;
        ASSERT_TRUE(pos.set(test_positions::Start, nullptr));
        std::vector<StateInfo> states(150);
        std::vector<Search::Stack> frames(152);
        for (Search::Stack& f : frames) f.evalTerms.blackKpp.boardTerm = UnevaluatedMark;
        Search::evaluate(pos, &frames[1]);
        for (int ply = 1; ply < 150; ++ply) {
            std::vector<reference::MoveWord> const moves = ref.legalMoves();
            if (moves.empty()) break;
            reference::MoveWord const m = moves[rng() % moves.size()];
            frames[ply].playedMove = Move(m);
            pos.doMove(Move(m), states[ply]);
            ref = ref.after(m);
            Score const s = Search::evaluate(pos, &frames[ply + 1]);
            int32_t const material = eval_reference::material(ref);
            EXPECT_EQ(s, pos.colorToMove() == Black ? material : -material) << ref.toSfen();
            EvalTerms const expected = eval_reference::materialOnlyTerms(ref);
            EXPECT_EQ(frames[ply + 1].evalTerms.kkpMaterial, expected.kkpMaterial);
            EXPECT_EQ(frames[ply + 1].evalTerms.blackKpp, expected.blackKpp);
            EXPECT_EQ(frames[ply + 1].evalTerms.whiteKpp, expected.whiteKpp);
            ++evaluations;
        }
    }
    EXPECT_GT(evaluations, 300);
}

} // namespace
