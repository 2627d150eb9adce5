// The quiescence search's cases, one node on a prepared frame with the evaluation tables zero
// (scores are material: pawn 90, knight 405, gold 540; a capture gains the piece twice, once
// off the board and once into the hand).
#include <gtest/gtest.h>

#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"
#include "support/searchHarness.h"

namespace {

using namespace search_harness;

enum class Stored { Nothing, Upper, Lower, Exact };

struct Case {
    const char* name;
    const char* sfen;
    bool principal;
    Score alpha, beta;
    Depth depth;
    Square parentDestination; // of the parent's move, for the recapture stage; -1: none
    Score expected;
    int movesMade; // moves made by the node and its children; -1: not checked
    Stored stored;
    Depth storedDepth;
};

constexpr Square sq(int file, char rank) { return (file - 1) * 9 + (rank - 'a'); }

// Lone kings plus what each row names. Black to move unless the SFEN says otherwise.
const Case Cases[] = {
    // Black holds a gold: static value 540, no capture.
    {"quiet, below the window", "4k4/9/9/9/9/9/9/9/4K4 b G 1", false, 600, 601, 0, -1, 540, 0,
     Stored::Upper, 0},
    {"quiet, below the window, depth -1", "4k4/9/9/9/9/9/9/9/4K4 b G 1", false, 600, 601, -1, -1,
     540, 0, Stored::Upper, -1},
    {"quiet, stand pat above beta", "4k4/9/9/9/9/9/9/9/4K4 b G 1", false, 0, 1, 0, -1, 540, 0,
     Stored::Lower, NoDepth},
    {"quiet, principal inside the window", "4k4/9/9/9/9/9/9/9/4K4 b G 1", true, 0, 1000, 0, -1, 540,
     0, Stored::Exact, 0},
    // White's king on 5a is mated by the gold on 5b, which the pawn on 5c guards: the node at
    // plyFromRoot 4 arose 3 plies after the root.
    {"checkmated", "4k4/4G4/4P4/9/9/9/9/9/4K4 w - 1", false, -100, -99, 0, -1, 3 - MateScore, 0,
     Stored::Nothing, 0},
    {"checkmated, principal", "4k4/4G4/4P4/9/9/9/9/9/4K4 w - 1", true, -InfiniteScore,
     InfiniteScore, -3, -1, 3 - MateScore, 0, Stored::Nothing, 0},
    // The knight on 2c checks White's king on 1a; the pawn covers 1b and the silver 2b, so the
    // one evasion is 2a, after which G*2b mates: mated 5 plies after the root. The value is
    // stored relative to the node, as the read-back below checks.
    {"every evasion allows a mate in one", "8k/9/6SNP/9/9/9/9/9/4K4 w G 1", false, -100, -99, 0, -1,
     5 - MateScore, 1, Stored::Upper, 0},
    // G*5b mates.
    {"one-move mate", "4k4/9/4P4/9/9/9/9/9/4K4 b G 1", false, 0, 1, 0, -1, MateScore - 4, 0,
     Stored::Nothing, 0},
    // Pawn takes pawn: stand pat 0, futility base 128, optimistic 128 + 180 = 308.
    {"hopeless capture is not made", "4k4/9/9/9/4p4/4P4/9/9/4K4 b - 1", false, 1000, 1001, 0, -1,
     308, 0, Stored::Upper, 0},
    {"capture that may reach alpha is made", "4k4/9/9/9/4p4/4P4/9/9/4K4 b - 1", false, 200, 201, 0,
     -1, 180, 1, Stored::Upper, 0},
    // The pawn promotes on 5c, where the gold on 6c takes it: a losing exchange, still searched.
    // The gold's capture of the new tokin is the second move made.
    {"losing pawn promotion is searched", "4k4/9/3g5/4P4/9/9/9/9/4K4 b - 1", false, -450, -449, 0,
     -1, -1, 2, Stored::Nothing, 0},
    // The knight can take the pawn on 4c (with or without promotion), which the gold on 3b
    // guards: every capture loses material and none is made.
    {"losing knight capture is skipped", "4k4/6g2/5p3/9/4N4/9/9/9/4K4 b - 1", false, -225, -224, 0,
     -1, -225, 0, Stored::Upper, 0},
    // The gold on 5f can take either pawn; below depth -4 only the one on the parent's square.
    {"captures at depth -4", "4k4/9/9/9/3p1p3/4G4/9/9/4K4 b - 1", true, -InfiniteScore,
     InfiniteScore, -4, sq(4, 'e'), -1, 2, Stored::Nothing, 0},
    {"only the recapture at depth -5", "4k4/9/9/9/3p1p3/4G4/9/9/4K4 b - 1", true, -InfiniteScore,
     InfiniteScore, -5, sq(4, 'e'), -1, 1, Stored::Nothing, 0},
};

class Quiescence : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { initEngine(); }
    void SetUp() override { resetSearch(); }
};

TEST_F(Quiescence, CaseTable) {
    for (Case const& c : Cases) {
        resetSearch();
        Position pos;
        ASSERT_TRUE(pos.set(c.sfen, Threads.main())) << c.name;
        Frames frames;
        Search::Stack* ss = frames.at(4);
        if (c.parentDestination >= 0)
            (ss - 1)->playedMove = makeBoardMove(sq(5, 'i'), c.parentDestination, Gold, 0, false);
        uint64_t const before = pos.nodeCount();
        bool const inCheck = pos.underCheck();
        Score v;
        if (c.principal)
            v = inCheck ? Search::qsearch<PrincipalNode, true>(pos, ss, c.alpha, c.beta, c.depth)
                        : Search::qsearch<PrincipalNode, false>(pos, ss, c.alpha, c.beta, c.depth);
        else
            v = inCheck ? Search::qsearch<NullWindowNode, true>(pos, ss, c.alpha, c.beta, c.depth)
                        : Search::qsearch<NullWindowNode, false>(pos, ss, c.alpha, c.beta, c.depth);
        if (c.expected != -1) {
            EXPECT_EQ(v, c.expected) << c.name;
        }
        if (c.movesMade >= 0) {
            EXPECT_EQ(pos.nodeCount() - before, static_cast<uint64_t>(c.movesMade)) << c.name;
        }

        bool found;
        TTSlot const* slot = TT.probe(pos.positionKey(), found);
        if (c.stored == Stored::Nothing && c.expected != -1) {
            EXPECT_FALSE(found) << c.name;
            continue;
        }
        if (c.stored == Stored::Nothing) continue;
        ASSERT_TRUE(found) << c.name;
        ScoreBound const bound = c.stored == Stored::Upper   ? UpperBound
                                 : c.stored == Stored::Lower ? LowerBound
                                                             : ExactBound;
        EXPECT_EQ(slot->bound(), bound) << c.name;
        EXPECT_EQ(slot->storedDepth(), c.storedDepth) << c.name;
        EXPECT_EQ(fromTableScore(slot->storedScore(), 4), v) << c.name;
        EXPECT_EQ(slot->packedMove(), 0) << c.name;
    }
}

TEST_F(Quiescence, OneMoveMateReturnsBeforeAnyEvaluation) {
    Position pos;
    ASSERT_TRUE(pos.set("4k4/9/4P4/9/9/9/9/9/4K4 b G 1", Threads.main()));
    Frames frames;
    Search::Stack* ss = frames.at(4);
    Score const v =
        Search::qsearch<PrincipalNode, false>(pos, ss, -InfiniteScore, InfiniteScore, 0);
    EXPECT_EQ(v, MateScore - 4);
    EXPECT_EQ(ss->evalTerms.blackKpp.boardTerm, UnevaluatedMark);
    EXPECT_EQ(ss->pv[0], NoMove);
}

TEST_F(Quiescence, PrincipalVariationFollowsTheCaptures) {
    // The gold takes the pawn on 5e and nothing can take back: the line is that one capture.
    Position pos;
    ASSERT_TRUE(pos.set("4k4/9/9/9/4p4/4G4/9/9/4K4 b - 1", Threads.main()));
    Frames frames;
    Search::Stack* ss = frames.at(4);
    Score const v =
        Search::qsearch<PrincipalNode, false>(pos, ss, -InfiniteScore, InfiniteScore, 0);
    EXPECT_EQ(v, 540 + 90);
    EXPECT_EQ(ss->pv[0].toUSI(), "5f5e");
    EXPECT_EQ(ss->pv[1], NoMove);
}

} // namespace
