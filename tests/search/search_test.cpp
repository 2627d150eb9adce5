// Whole searches on one thread with the evaluation tables zero: tactics found at fixed depth
// (checked against the reference rules model), the root position restored after every search,
// also one stopped part way, and the same result twice from the same start.
#include <gtest/gtest.h>

#include <random>

#include "search/search.h"
#include "search/thread.h"
#include "support/positionCheck.h"
#include "support/referenceRules.h"
#include "support/searchHarness.h"
#include "support/testPositions.h"

namespace {

using namespace search_harness;

class WholeSearch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { initEngine(); }
    void SetUp() override {
        resetSearch();
        setOption("MultiPV", "1");
        setOption("Skill_Level", "20");
    }
};

// Does the side to move in b mate with m within `moves` of its own moves, whatever the reply?
bool forcesMate(reference::Board const& b, reference::MoveWord m, int moves) {
    reference::Board const after = b.after(m);
    if (!after.inCheck(after.sideToMove)) return false;
    for (reference::MoveWord reply : after.legalMoves()) {
        if (moves == 1) return false;
        reference::Board const next = after.after(reply);
        bool mates = false;
        for (reference::MoveWord again : next.legalMoves())
            if (forcesMate(next, again, moves - 1)) {
                mates = true;
                break;
            }
        if (!mates) return false;
    }
    return true;
}

TEST_F(WholeSearch, MateInOneAtTheRootIsWorthOnePly) {
    // G*5b mates; the root takes no one-move shortcut, so the value is that of the mated node
    // at plyFromRoot 2, whose position arose one ply after the root: MateScore - 1.
    const char* sfen = "4k4/9/4P4/9/9/9/9/9/4K4 b G 1";
    for (Depth d : {1, 2, 4}) {
        resetSearch();
        setRoot(sfen);
        Result const r = searchToDepth(d);
        EXPECT_EQ(r.bestMove().toUSI(), "G*5b") << d;
        EXPECT_EQ(r.score(), MateScore - 1) << d;
        EXPECT_TRUE(forcesMate(reference::Board::fromSfen(sfen), r.bestMove().value(), 1));
    }
}

TEST_F(WholeSearch, MateInThreeComesFromTheOneMoveShortcut) {
    // The rook promotes on 2c with check; whatever White answers, Black mates next move. The
    // node after the answer finds its one-move mate, the third ply: MateScore - 3.
    const char* sfen = "7k1/9/6R2/9/9/9/9/9/4K4 b BG 1";
    reference::Board const b = reference::Board::fromSfen(sfen);
    for (reference::MoveWord m : b.legalMoves())
        ASSERT_FALSE(forcesMate(b, m, 1)) << "no mate in one";
    for (Depth d : {2, 4}) {
        resetSearch();
        setRoot(sfen);
        Result const r = searchToDepth(d);
        EXPECT_TRUE(forcesMate(b, r.bestMove().value(), 2)) << r.bestMove().toUSI();
        EXPECT_EQ(r.bestMove().toUSI(), "3c2c+");
        EXPECT_EQ(r.score(), MateScore - 3) << d;
    }
}

TEST_F(WholeSearch, HangingPieceIsTakenFromDepthTwo) {
    struct Case {
        const char* sfen;
        const char* capture;
    } const cases[] = {
        {"4k4/9/9/9/4r4/4G4/9/9/4K4 b - 1", "5f5e"}, // the gold takes the rook
        {"4k4/9/9/4g4/4R4/9/9/9/4K4 w - 1", "5d5e"}, // the same for White
        // White's bishop on 2h, which nothing guards, taken by the silver from 3i (Black's
        // rook is in hand).
        {"lnsgkgsnl/1r7/ppppppppp/9/9/9/PPPPPPPPP/1B5b1/LNSGKGSNL b R 1", "3i2h"},
    };
    for (Case const& c : cases)
        for (Depth d : {2, 3, 5}) {
            resetSearch();
            setRoot(c.sfen);
            Result const r = searchToDepth(d);
            EXPECT_EQ(r.bestMove().toUSI(), c.capture) << c.sfen << " depth " << d;
            EXPECT_GT(r.score(), 500) << c.sfen << " depth " << d;
        }
}

TEST_F(WholeSearch, SearchmovesSubsetIsAllTheRootSearches) {
    // The gold could take the rook on 5e, but only two king moves are to be searched.
    setRoot("4k4/9/9/9/4r4/4G4/9/9/4K4 b - 1", {"5i4h", "5i6h"});
    ASSERT_EQ(Threads.main()->rootMoveList.size(), 2u);
    Result const r = searchToDepth(4);
    ASSERT_EQ(r.rootMoves.size(), 2u);
    std::string const best = r.bestMove().toUSI();
    EXPECT_TRUE(best == "5i4h" || best == "5i6h") << best;
    EXPECT_LT(r.score(), 500) << "the capture was not searched at the root";
}

TEST_F(WholeSearch, RootPositionIsRestoredAlsoWhenStoppedPartWay) {
    std::vector<std::string> sfens = {
        test_positions::Start, test_positions::MiddleGame, test_positions::Opening,
        "7k1/9/6R2/9/9/9/9/9/4K4 b BG 1",
        "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL b RGgsn5p 1"};
    std::mt19937 rng(2026);
    for (std::string const& sfen : sfens)
        for (int stopped = 0; stopped < 2; ++stopped) {
            resetSearch();
            setRoot(sfen);
            Position const& root = Threads.main()->rootPosition;
            position_check::Snapshot const before = position_check::snapshot(root);
            StateInfo const* const state = root.state();
            std::string const text = root.toSFEN();
            Search::LimitsType limits;
            if (stopped)
                limits.nodeLimit = 2000 + rng() % 30000; // stops inside an iteration
            else
                limits.depthLimit = 5;
            Result const r = searchOnThisThread(limits);
            EXPECT_EQ(position_check::snapshot(root), before) << sfen;
            EXPECT_EQ(root.state(), state) << sfen;
            EXPECT_EQ(root.toSFEN(), text) << sfen;
            EXPECT_EQ(position_check::derivedStateMismatch(root), "") << sfen;
            EXPECT_TRUE(isLegal(root, r.bestMove())) << sfen;
        }
}

TEST_F(WholeSearch, SameStartGivesTheSameSearch) {
    for (const char* sfen : {test_positions::MiddleGame, test_positions::Opening}) {
        Result runs[2];
        for (Result& r : runs) {
            resetSearch();
            setRoot(sfen);
            r = searchToDepth(6);
        }
        EXPECT_EQ(runs[0].nodes, runs[1].nodes) << sfen;
        ASSERT_EQ(runs[0].rootMoves.size(), runs[1].rootMoves.size());
        for (std::size_t i = 0; i < runs[0].rootMoves.size(); ++i) {
            EXPECT_EQ(runs[0].rootMoves[i].score, runs[1].rootMoves[i].score) << i;
            EXPECT_EQ(pvText(runs[0].rootMoves[i].pv), pvText(runs[1].rootMoves[i].pv)) << i;
        }
    }
}

// The node count of one fixed search. It depends on the search, the move picker, the move
// generator and the material values, but not on the instruction-set level: the sse2, sse41
// and avx2 builds of this test must all see the same number. A deliberate change to the
// search changes it; update it then from the failure message.
TEST_F(WholeSearch, NodeCountIsTheSameAtEveryLevel) {
    setRoot(test_positions::MiddleGame);
    Result const r = searchToDepth(7);
    EXPECT_EQ(r.nodes, 28864u) << "best " << r.bestMove().toUSI() << " score " << r.score();
}

} // namespace
