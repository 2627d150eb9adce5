// The depth loop around the root search: the helper depth schedule, MultiPV and the Skill_Level
// lines, pick_best on fixed scores, the variation read back from the table, the easy-move
// record, and how time and node stops end a search.
#include <gtest/gtest.h>

#include <deque>

#include "search/easyMove.h"
#include "search/helperSchedule.h"
#include "search/skill.h"
#include "search/thread.h"
#include "search/timeManagement.h"
#include "search/tt.h"
#include "support/positionCheck.h"
#include "support/referenceRules.h"
#include "support/searchHarness.h"
#include "support/testPositions.h"
#include "usi/moveParse.h"

namespace {

using namespace search_harness;

class IterativeDeepening : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { initEngine(); }
    void SetUp() override {
        resetSearch();
        setOption("MultiPV", "1");
        setOption("Skill_Level", "20");
    }
    void TearDown() override {
        setOption("MultiPV", "1");
        setOption("Skill_Level", "20");
    }
};

TEST(HelperSchedule, SkipTable) {
    struct Row {
        std::size_t helper;
        int gamePly;
        const char* searched; // depths 1..12: 'x' searched, '.' skipped
    } const rows[] = {
        {1, 0, ".x.x.x.x.x.x"},                          // depth + ply even
        {1, 1, "x.x.x.x.x.x."},  {2, 0, "x.x.x.x.x.x."}, // depth + ply odd
        {21, 0, ".x.x.x.x.x.x"},                         // the schedule repeats every 20 helpers
        {22, 0, "x.x.x.x.x.x."}, {3, 0, "x..xx..xx..x"}, // pairs of depths
        {4, 0, "..xx..xx..xx"},  {7, 0, "xx...xxx...x"}, // runs of three
        {13, 0, "xxx....xxxx."},                         // runs of four
        {20, 0, "xxxx....xxxx"},
    };
    for (Row const& r : rows)
        for (Depth d = 1; d <= 12; ++d)
            EXPECT_EQ(helperSkipsDepth(r.helper, d, r.gamePly), r.searched[d - 1] == '.')
                << "helper " << r.helper << " depth " << d << " ply " << r.gamePly;
}

TEST_F(IterativeDeepening, MultiPvThreeWithTwoLegalMovesSearchesTwoLines) {
    // The rook on 1e checks White's king on 1a, which can only step to 2a or 2b.
    const char* sfen = "8k/9/9/9/8R/9/9/9/4K4 w - 1";
    ASSERT_EQ(reference::Board::fromSfen(sfen).legalMoves().size(), 2u);
    setOption("MultiPV", "3");
    setRoot(sfen);
    Result const r = searchToDepth(4);
    ASSERT_EQ(r.rootMoves.size(), 2u);
    EXPECT_EQ(Threads.main()->multiPvIndex, 2u) << "two lines, not three";
    for (Search::RootMove const& rm : r.rootMoves)
        EXPECT_GT(rm.score, -InfiniteScore) << "every line gets its own value";
    EXPECT_EQ(r.finishedDepth, 4);
}

TEST_F(IterativeDeepening, SkillLevelSearchesFourLinesAndPlaysItsPick) {
    setOption("Skill_Level", "10");
    setRoot("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    SkillRandom.seed(99);
    Result const r = searchToDepth(3);
    EXPECT_EQ(Threads.main()->multiPvIndex, 4u);
    // Depth 11 was never reached: the pick is made at the end, from the generator's next draws.
    std::vector<Search::RootMove> sorted = r.rootMoves;
    std::swap(sorted[0], *std::find(sorted.begin(), sorted.end(), r.bestMove()));
    EXPECT_NE(r.bestMove(), NoMove);
    EXPECT_NE(SkillRandom.state(), 99u) << "pick_best drew from the generator";
}

TEST(SkillPick, FixedScoresAndGeneratorState) {
    std::vector<Search::RootMove> moves;
    Score const scores[] = {120, 100, 60, -30};
    for (int i = 0; i < 4; ++i) {
        moves.emplace_back(makeDropMove(Pawn, 10 + i));
        moves.back().score = scores[i];
    }
    struct Row {
        int level;
        uint64_t lines;
        int chosen; // index into moves
    } const rows[] = {
        // Draws from state 0x1234 (low 32 bits of s * 0x2545F4914F6CDD1D): 1933535960,
        // 454985330, 2178410623, 3434571470. Level 10 (weakness 100, delta 90) gives the moves
        // 162, 136, 123, 136: the best stays. Level 0 (weakness 120) gives 176, 153, 188, 187.
        {10, 4, 0},
        {0, 4, 2},
        {0, 1, 0}, // one line: nothing else to pick
    };
    for (Row const& r : rows) {
        SkillRandom.seed(0x1234);
        Skill skill(r.level);
        EXPECT_EQ(skill.pickBestFrom(moves, r.lines), moves[r.chosen].pv[0]) << r.level;
        EXPECT_EQ(skill.chosenMove, moves[r.chosen].pv[0]);
    }
    SkillRandom.seed(0x1234);
    Skill skill(10);
    skill.pickBestFrom(moves, 4);
    EXPECT_EQ(SkillRandom.state(), 0x80e679ae1b6f3ea6u) << "one draw per line";
}

// Stores each move of `line` as the table move of the position it is played from, and
// returns pos to where it started.
void storeLine(Position& pos, std::vector<const char*> const& line) {
    std::deque<StateInfo> states;
    std::vector<Move> made;
    for (const char* text : line) {
        Move const m = usiToMoveBody(pos, text);
        ASSERT_NE(m, NoMove) << text;
        bool found;
        TT.probe(pos.positionKey(), found)->store(pos.positionKey(), 0, ExactBound, 5, m, 0);
        states.emplace_back();
        pos.doMove(m, states.back());
        made.push_back(m);
    }
    while (!made.empty()) {
        pos.undoMove(made.back());
        made.pop_back();
    }
}

void storeMoveAfter(Position& pos, std::vector<const char*> const& path, Move m) {
    std::deque<StateInfo> states;
    std::vector<Move> made;
    for (const char* text : path) {
        made.push_back(usiToMoveBody(pos, text));
        states.emplace_back();
        pos.doMove(made.back(), states.back());
    }
    bool found;
    TT.probe(pos.positionKey(), found)->store(pos.positionKey(), 0, ExactBound, 5, m, 0);
    while (!made.empty()) {
        pos.undoMove(made.back());
        made.pop_back();
    }
}

TEST_F(IterativeDeepening, PvFromTableFollowsPossibleMovesOnly) {
    Position pos;
    ASSERT_TRUE(pos.set(DefaultStartPositionSFEN, Threads.main()));
    position_check::Snapshot const before = position_check::snapshot(pos);
    Search::RootMove rm(usiToMoveBody(pos, "7g7f"));

    // Nothing stored after the root move: the variation is the move alone.
    rm.pv.push_back(NoMove); // left over from an earlier iteration
    rm.extractPVFromTT(pos);
    EXPECT_EQ(pvText(rm.pv), "7g7f");

    // A stored line, ended by a word that is no move where it is stored (White's king would
    // go from 5a to 9i).
    storeLine(pos, {"7g7f", "3c3d", "8h2b+"});
    storeMoveAfter(pos, {"7g7f", "3c3d", "8h2b+"}, makeBoardMove(4 * 9, 80, King, 0, false));
    rm.extractPVFromTT(pos);
    EXPECT_EQ(pvText(rm.pv), "7g7f 3c3d 8h2b+");
    EXPECT_EQ(position_check::snapshot(pos), before) << "the position is restored";
}

TEST_F(IterativeDeepening, PvFromTableStopsAtASecondPawnOnAFile) {
    Position pos;
    ASSERT_TRUE(pos.set("4k4/9/9/9/9/9/4P4/9/4K4 b P 1", Threads.main()));
    storeLine(pos, {"5i4h", "5a4a"});
    // Black's pawn drop on 5e, the file of its pawn on 5g: possible as a word, not by the rules.
    storeMoveAfter(pos, {"5i4h", "5a4a"}, makeDropMove(Pawn, 4 * 9 + 4));
    Search::RootMove rm(usiToMoveBody(pos, "5i4h"));
    rm.extractPVFromTT(pos);
    EXPECT_EQ(pvText(rm.pv), "5i4h 5a4a");
}

TEST_F(IterativeDeepening, PvFromTableTakesARepetitionWithinFiveMoves) {
    Position pos;
    ASSERT_TRUE(pos.set(DefaultStartPositionSFEN, Threads.main()));
    // The kings shuffle: each position of the cycle holds the next move of the cycle.
    storeLine(pos, {"5i5h", "5a5b", "5h5i", "5b5a"});
    Search::RootMove rm(usiToMoveBody(pos, "5i5h"));
    rm.extractPVFromTT(pos);
    // The fourth move returns to the root position and is still taken; the sixth reaches a
    // position seen four plies earlier and ends the line there.
    EXPECT_EQ(pvText(rm.pv), "5i5h 5a5b 5h5i 5b5a 5i5h 5a5b");
}

TEST_F(IterativeDeepening, EasyMoveRemembersTheThirdMoveOfAStableLine) {
    Position pos;
    ASSERT_TRUE(pos.set(DefaultStartPositionSFEN, Threads.main()));
    std::vector<Move> pv;
    {
        std::deque<StateInfo> states;
        for (const char* text : {"7g7f", "3c3d", "8h2b+"}) {
            pv.push_back(usiToMoveBody(pos, text));
            states.emplace_back();
            pos.doMove(pv.back(), states.back());
        }
        for (auto it = pv.rbegin(); it != pv.rend(); ++it) pos.undoMove(*it);
    }
    EasyMove.reset();
    EasyMove.remember(pos, pv);
    EXPECT_EQ(EasyMove.stableCount, 0);
    EasyMove.remember(pos, pv);
    EasyMove.remember(pos, pv);
    EXPECT_EQ(EasyMove.stableCount, 2);

    // Two plies along the line the third move is the easy move; anywhere else there is none.
    StateInfo st[2];
    pos.doMove(pv[0], st[0]);
    EXPECT_EQ(EasyMove.moveFor(pos.positionKey()), NoMove);
    pos.doMove(pv[1], st[1]);
    EXPECT_EQ(EasyMove.moveFor(pos.positionKey()), pv[2]);
    pos.undoMove(pv[1]);
    pos.undoMove(pv[0]);
    EasyMove.reset();
    EXPECT_EQ(EasyMove.stableCount, 0);
    EXPECT_EQ(EasyMove.line[2], NoMove);
}

TEST_F(IterativeDeepening, DepthsStopAtTheTablesSignedByte) {
    // A mate in one: every iteration is quick, so a depth limit of 200 runs into the cap.
    setRoot("4k4/9/4P4/9/9/9/9/9/4K4 b G 1");
    Result const r = searchToDepth(200);
    EXPECT_EQ(r.finishedDepth, MaxSearchDepth);
    EXPECT_EQ(r.bestMove().toUSI(), "G*5b");
    bool found;
    Position& root = Threads.main()->rootPosition;
    StateInfo st;
    root.doMove(r.bestMove(), st);
    TTSlot const* slot = TT.probe(root.positionKey(), found);
    root.undoMove(r.bestMove());
    ASSERT_TRUE(found);
    EXPECT_LE(slot->storedDepth(), MaxSearchDepth);
}

TEST_F(IterativeDeepening, NodeAndTimeStopsWaitForTheFirstIteration) {
    // An opening position with many moves; a node limit of 1 and a move time that has passed
    // would each stop the search at its first poll.
    const char* sfen = test_positions::Opening;
    for (int kind = 0; kind < 2; ++kind) {
        resetSearch();
        setRoot(sfen);
        Search::LimitsType limits;
        if (kind == 0)
            limits.nodeLimit = 1;
        else
            limits.moveTime = 1;
        Result const r = searchOnThisThread(limits);
        EXPECT_GE(r.finishedDepth, 1) << kind;
        EXPECT_GT(r.score(), -InfiniteScore) << "the answer was searched";
        EXPECT_LT(r.finishedDepth, 20) << "and the search did stop";
    }
}

TEST_F(IterativeDeepening, StopFromTheFrontEndActsAtOnce) {
    setRoot(DefaultStartPositionSFEN);
    Search::LimitsType limits;
    limits.infiniteSearch = 1;
    Search::Limits = limits;
    Search::Signals.stopNow = true;
    Threads.main()->iterationDepth = 0;
    Threads.main()->Thread::search();
    EXPECT_EQ(Threads.main()->finishedDepth, 0);
    Search::Signals.stopNow = false;
}

TEST_F(IterativeDeepening, SingleLegalMoveStopsAfterDepthOneUnderTheClock) {
    // Two legal moves, of which searchmoves keeps one.
    setRoot("8k/9/9/9/8R/9/9/9/4K4 w - 1", {"1a2a"});
    Search::LimitsType limits;
    limits.remainingTime[White] = 60000;
    limits.goTime = steadyNowMs();
    Search::Limits = limits;
    Time.init(Search::Limits, White, 0);
    Result const r = searchOnThisThread(Search::Limits);
    EXPECT_EQ(r.finishedDepth, 1);
    EXPECT_EQ(r.bestMove().toUSI(), "1a2a");
}

} // namespace
