// The fixed search tables, the history bonus and update rule, and the two statistics updates,
// checked against values worked out by hand.
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "search/history.h"
#include "search/searchTables.h"
#include "search/thread.h"
#include "search/tt.h"
#include "support/deadline.h"
#include "support/engineLists.h"
#include "support/testThread.h"
#include "usi/options.h"

namespace {

using Search::FutilityMoveCounts;
using Search::Reductions;

class SearchTables : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Search::init(); }
};

TEST_F(SearchTables, ReductionsSpotValues) {
    struct Case {
        int node, improving, depth, moves, expected;
    } const cases[] = {
        {NullWindowNode, 0, 63, 63, 10},
        {NullWindowNode, 1, 63, 63, 9},
        {PrincipalNode, 0, 63, 63, 8},
        {NullWindowNode, 0, 10, 10, 4},
        {NullWindowNode, 1, 10, 10, 3},
        {PrincipalNode, 1, 10, 10, 2},
        {NullWindowNode, 0, 3, 2, 0},
        {NullWindowNode, 0, 5, 7, 3}, // r = 2, +1 not improving
        {NullWindowNode, 1, 5, 7, 2},
        {PrincipalNode, 0, 5, 7, 1},
        {NullWindowNode, 0, 1, 63, 0},
        {NullWindowNode, 0, 63, 1, 0}, // ln 1 = 0
        // r = 1 is not raised when not improving.
        {NullWindowNode, 0, 4, 4, 1},
        {PrincipalNode, 0, 4, 4, 0},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Reductions[c.node][c.improving][c.depth][c.moves], c.expected)
            << c.node << " " << c.improving << " " << c.depth << " " << c.moves;
    for (int node = 0; node < 2; ++node)
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 64; ++k) {
                EXPECT_EQ(Reductions[node][i][0][k], 0);
                EXPECT_EQ(Reductions[node][i][k][0], 0);
            }
}

TEST_F(SearchTables, FutilityMoveCountsBothRows) {
    const int32_t expected[2][16] = {
        {2, 3, 4, 7, 11, 15, 20, 26, 32, 39, 46, 55, 64, 73, 83, 94},
        {5, 6, 9, 14, 21, 30, 41, 54, 69, 86, 105, 126, 149, 174, 201, 230},
    };
    for (int i = 0; i < 2; ++i)
        for (int d = 0; d < 16; ++d) EXPECT_EQ(FutilityMoveCounts[i][d], expected[i][d]) << i << d;
    EXPECT_EQ(Search::razorMargin[1], 570);
    EXPECT_EQ(Search::razorMargin[2], 603);
    EXPECT_EQ(Search::razorMargin[3], 554);
}

TEST(HistoryBonus, SpotValues) {
    struct Case {
        Depth d;
        int bonus;
    } const cases[] = {{1, 1}, {2, 6}, {3, 13}, {10, 118}, {17, 321}, {18, 0}, {100, 0}};
    for (Case const& c : cases) EXPECT_EQ(historyBonus(c.d), c.bonus) << c.d;
}

TEST(HistoryUpdate, WorkedExamples) {
    struct Case {
        int bonus, divisor;
        int32_t first, second;
    } const cases[] = {
        {118, FromToDivisor, 3776, 6177},
        {118, ReplyDivisor, 3776, 7076},
        {-118, ReplyDivisor, -3776, -7076}, // the division truncates toward zero
        {0, FromToDivisor, 0, 0},
    };
    for (Case const& c : cases) {
        const int32_t once = historyUpdated(0, c.bonus, c.divisor);
        EXPECT_EQ(once, c.first) << c.bonus << "/" << c.divisor;
        EXPECT_EQ(historyUpdated(once, c.bonus, c.divisor), c.second)
            << c.bonus << "/" << c.divisor;
    }
}

// Whatever the sequence of bonuses the search can give, an entry stays within 32 x divisor, so
// the sums the picker and the reductions build never come near the 32-bit range.
TEST(HistoryUpdate, StaysBoundedUnderAnySequence) {
    std::mt19937 rng(11);
    for (int divisor : {FromToDivisor, ReplyDivisor}) {
        int32_t v = 0;
        for (int i = 0; i < 200000; ++i) {
            const int bonus = historyBonus(static_cast<Depth>(rng() % 19)) * (rng() % 2 ? 1 : -1);
            v = historyUpdated(v, bonus, divisor);
            ASSERT_LE(v < 0 ? -v : v, 32 * divisor);
        }
        for (int i = 0; i < 100; ++i) v = historyUpdated(v, 321, divisor);
        EXPECT_GT(v, 30 * divisor) << "repeated rewards approach the bound";
    }
}

// ----- the updates on a real position and frames -----

class Updates : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { engine_lists::initEngine(); }

    void SetUp() override {
        test_thread::release(thread);
        thread = test_thread::make();
        thread->replyHistory.clear();
    }
    void TearDown() override { test_thread::release(thread); }

    // Binds the position and points frame ss-k at slice [pc][sq] with move m, or at the sentinel.
    void bind(std::string const& sfen) { ASSERT_TRUE(pos.set(sfen, thread.get())); }
    void setFrame(int back, Move m, Piece pc, Square sq) {
        ss[-back].playedMove = m;
        ss[-back].replyScores =
            isRealMove(m) ? &thread->replyHistory[pc][sq] : thread->replyHistory.sentinel();
    }
    int32_t reply(int back, Move m) const {
        return (*ss[-back].replyScores)[pos.movedPiece(m)][m.toSquare()];
    }
    int32_t fromTo(Move m) const { return thread->fromToHistory.of(pos.colorToMove(), m); }
    bool sentinelIntact() {
        PieceSquareScores const& s = *thread->replyHistory.sentinel();
        for (auto const& row : s.values)
            for (int32_t v : row)
                if (v != -1) return false;
        return true;
    }

    std::unique_ptr<Thread> thread;
    Position pos;
    Search::Stack frames[8] = {};
    Search::Stack* ss = frames + 5;
};

Move usiMove(Position const& pos, const char* text) {
    std::vector<ExtMove> list(MoveListCapacity);
    ExtMove* const end = generateMoves<AllLegal>(list.data(), pos);
    for (ExtMove const* e = list.data(); e != end; ++e)
        if (e->move.toUSI() == text) return e->move;
    ADD_FAILURE() << "no legal move " << text;
    return NoMove;
}

TEST_F(Updates, UpdateStatsTableOfCases) {
    // Black to move after White's last move 3c3d; the frame two plies up holds Black's
    // 7g7f, the one four plies up White's 8c8d.
    const char* sfen = "lnsgkgsnl/1r5b1/p1pppp1pp/1p4p2/9/2P4P1/PP1PPPP1P/1B5R1/LNSGKGSNL b - 7";
    bind(sfen);
    const Move m = usiMove(pos, "2f2e");
    const Move q1 = usiMove(pos, "6i7h");
    const Move q2 = usiMove(pos, "9g9f");
    const Move other = usiMove(pos, "4i5h");
    const Move white3c3d =
        makeBoardMove(makeSquare(File3, Rank3), makeSquare(File3, Rank4), Pawn, NoPieceType, false);
    const Move black7g7f =
        makeBoardMove(makeSquare(File7, Rank7), makeSquare(File7, Rank6), Pawn, NoPieceType, false);
    const Move white8c8d =
        makeBoardMove(makeSquare(File8, Rank3), makeSquare(File8, Rank4), Pawn, NoPieceType, false);
    const Piece whitePawn = makePiece(White, Pawn), blackPawn = makePiece(Black, Pawn);
    const Square sq3d = makeSquare(File3, Rank4);

    struct Case {
        const char* what;
        Move f1, f2, f4; // frames 1, 2 and 4 plies up
        Move k0, k1;     // killers before
        int quiets;      // q1, q2 listed
        int bonus;
        int calls;          // the same update once or twice: the second shows the divisor
        Move e0, e1;        // killers after
        int32_t fromToGain; // from-to entry of m; the listed quiets get its negation
        int32_t replyGain;  // reply entry of m in each real frame; the quiets its negation
        bool counterSet;
    } const cases[] = {
        {"new move becomes the first killer", white3c3d, black7g7f, white8c8d, other, q1, 2, 118, 1,
         m, other, 3776, 3776, true},
        {"a first killer stays where it is", white3c3d, black7g7f, white8c8d, m, other, 0, 118, 1,
         m, other, 3776, 3776, true},
        {"the second killer swaps to the front", white3c3d, black7g7f, white8c8d, other, m, 1, 118,
         1, m, other, 3776, 3776, true},
        {"after a null move no counter and no first reply", NullMove, black7g7f, white8c8d, NoMove,
         NoMove, 2, 118, 1, m, NoMove, 3776, 3776, false},
        {"frames without moves are skipped", white3c3d, NoMove, NoMove, NoMove, NoMove, 2, 118, 1,
         m, NoMove, 3776, 3776, true},
        {"a zero bonus still moves killers and sets the counter", white3c3d, black7g7f, white8c8d,
         other, NoMove, 2, 0, 1, m, other, 0, 0, true},
        {"a penalty lowers the move", white3c3d, black7g7f, white8c8d, NoMove, NoMove, 0, -118, 1,
         m, NoMove, -3776, -3776, true},
        {"from-to entries divide by 324, reply entries by 936", white3c3d, black7g7f, white8c8d,
         NoMove, NoMove, 2, 118, 2, m, NoMove, 6177, 7076, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        bind(sfen);
        setFrame(1, c.f1, whitePawn, sq3d);
        setFrame(2, c.f2, blackPawn, makeSquare(File7, Rank6));
        setFrame(4, c.f4, whitePawn, makeSquare(File8, Rank4));
        setFrame(3, NoMove, NoPiece, 0);
        ss->killerMoves[0] = c.k0;
        ss->killerMoves[1] = c.k1;
        Move quiets[2] = {q1, q2};

        for (int call = 0; call < c.calls; ++call)
            updateStats(pos, ss, m, quiets, c.quiets, c.bonus);

        EXPECT_EQ(ss->killerMoves[0], c.e0);
        EXPECT_EQ(ss->killerMoves[1], c.e1);
        EXPECT_EQ(fromTo(m), c.fromToGain);
        for (int back : {1, 2, 4}) {
            const bool real = isRealMove(ss[-back].playedMove);
            EXPECT_EQ(reply(back, m), real ? c.replyGain : -1) << back;
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(reply(back, quiets[i]), !real          ? -1
                                                  : i < c.quiets ? -c.replyGain
                                                                 : 0)
                    << back << " quiet " << i;
        }
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(fromTo(quiets[i]), i < c.quiets ? -c.fromToGain : 0) << "quiet " << i;
        EXPECT_EQ(fromTo(other), 0);
        // The counter-move row is the piece standing on the previous move's destination.
        EXPECT_EQ(thread->counterMoveTable[whitePawn][sq3d], c.counterSet ? m : NoMove);
        EXPECT_TRUE(sentinelIntact());
    }
}

TEST_F(Updates, DropsAndWhiteUseTheirOwnIndexes) {
    // White to move with a silver in hand; Black's last move promoted a silver on 2b.
    bind("lnsgkg1nl/1r5+S1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LN1GKGSNL w bs 1");
    const Move drop = usiMove(pos, "S*5e");
    const Move quiet = usiMove(pos, "9c9d");
    const Square sq2b = makeSquare(File2, Rank2);
    const Move blackPromotion =
        makeBoardMove(makeSquare(File3, Rank3), sq2b, Silver, NoPieceType, true);
    setFrame(1, blackPromotion, makePiece(Black, Silver), sq2b);
    setFrame(2, NoMove, NoPiece, 0);
    setFrame(3, NoMove, NoPiece, 0);
    setFrame(4, NoMove, NoPiece, 0);
    Move quiets[1] = {quiet};

    updateStats(pos, ss, drop, quiets, 1, 6);

    EXPECT_EQ(thread->fromToHistory[White][DropFromBase + Silver][makeSquare(File5, Rank5)], 192);
    EXPECT_EQ(thread->fromToHistory[Black][DropFromBase + Silver][makeSquare(File5, Rank5)], 0);
    EXPECT_EQ((*ss[-1].replyScores)[makePiece(White, Silver)][makeSquare(File5, Rank5)], 192);
    EXPECT_EQ((*ss[-1].replyScores)[makePiece(White, Pawn)][makeSquare(File9, Rank4)], -192);
    EXPECT_EQ(thread->fromToHistory[White][makeSquare(File9, Rank3)][makeSquare(File9, Rank4)],
              -192);
    // After a promotion the row is the promoted piece now on the square.
    EXPECT_EQ(thread->counterMoveTable[makePiece(Black, PromotedSilver)][sq2b], drop);
    EXPECT_EQ(thread->counterMoveTable[makePiece(Black, Silver)][sq2b], NoMove);
}

TEST_F(Updates, UpdateCMStatsTouchesTheRealFramesOnly) {
    const Move some =
        makeBoardMove(makeSquare(File7, Rank7), makeSquare(File7, Rank6), Pawn, NoPieceType, false);
    const Piece pc = makePiece(Black, Gold);
    const Square sq = makeSquare(File5, Rank8);
    setFrame(1, some, makePiece(White, Pawn), 10);
    setFrame(2, NullMove, NoPiece, 0);
    setFrame(3, some, makePiece(White, Lance), 12); // three plies up is never read
    setFrame(4, some, makePiece(Black, Pawn), 11);

    updateCMStats(ss, pc, sq, -13);
    updateCMStats(ss, pc, sq, -13);

    const int32_t twice = historyUpdated(historyUpdated(0, -13, ReplyDivisor), -13, ReplyDivisor);
    EXPECT_EQ(twice, -827); // -416, then -416 - 416 + 5 (416 x 13 / 936 truncated)
    EXPECT_EQ(thread->replyHistory[makePiece(White, Pawn)][10][pc][sq], twice);
    EXPECT_EQ(thread->replyHistory[makePiece(Black, Pawn)][11][pc][sq], twice);
    EXPECT_EQ(thread->replyHistory[makePiece(White, Lance)][12][pc][sq], 0);
    EXPECT_TRUE(sentinelIntact());
}

TEST(HistoryTables, ClearZeroesAndMarksTheSentinel) {
    std::unique_ptr<Thread> th = test_thread::make();
    // A new thread's statistics start at zero, the sentinel included.
    EXPECT_EQ(th->replyHistory.sentinel()->values[0][0], 0);
    th->fromToHistory[White][87][80] = 5;
    th->counterMoveTable[30][80] = NullMove;
    th->replyHistory[30][80][30][80] = 7;
    th->replyHistory.sentinel()->values[30][80] = 9;
    th->fromToHistory.clear();
    th->counterMoveTable.clear();
    th->replyHistory.clear();
    EXPECT_EQ(th->fromToHistory[White][87][80], 0);
    EXPECT_EQ(th->counterMoveTable[30][80], NoMove);
    EXPECT_EQ(th->replyHistory[30][80][30][80], 0);
    EXPECT_EQ(th->replyHistory.sentinel()->values[30][80], -1);
    EXPECT_EQ(th->replyHistory[NoPiece][1][0][0], 0) << "only slice [NoPiece][0] is the sentinel";
    test_thread::release(th);
}

// ----- Search::clear on the pool -----

class SearchClear : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_lists::initEngine();
        TT.resize(1);
        test_thread::registerOptionsWithThreads(3);
        Threads.init();
        ASSERT_EQ(Threads.size(), 3u);
    }
    void TearDown() override {
        deadline::run("pool exit", [] { Threads.exit(); });
    }
};

// Everything a search leaves behind: statistics in every table, a raised poll flag cleared, a
// last score, a table entry.
void dirty(Thread& th, int seed) {
    for (auto& byOrigin : th.fromToHistory.values)
        for (auto& row : byOrigin)
            for (int32_t& v : row) v = seed;
    for (auto& row : th.counterMoveTable.values)
        for (Move& m : row) m = NullMove;
    for (auto& row : th.replyHistory.slices)
        for (PieceSquareScores& slice : row) slice.fill(seed);
    th.pollResetRequested = false;
}

// Every table at its cleared value; the sentinel reads `sentinel` (-1 after a clear, 0 in a new
// thread).
bool clean(Thread const& th, int32_t sentinel = -1) {
    for (auto const& byOrigin : th.fromToHistory.values)
        for (auto const& row : byOrigin)
            for (int32_t v : row)
                if (v != 0) return false;
    for (auto const& row : th.counterMoveTable.values)
        for (Move m : row)
            if (m != NoMove) return false;
    for (Piece pc = 0; pc < PieceCodeCount; ++pc)
        for (Square sq = 0; sq < SquareCount; ++sq)
            for (auto const& row : th.replyHistory.slices[pc][sq].values)
                for (int32_t v : row)
                    if (v != (pc == NoPiece && sq == 0 ? sentinel : 0)) return false;
    return true;
}

// Memory handed back by one thread may come back to the next (the heap keeps large blocks once
// freed, and a sanitizer's heap fills new blocks): a new thread must still read all zero.
TEST(HistoryTables, ANewThreadReadsZeroWhereAnEarlierOneWrote) {
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<Thread> th = test_thread::make();
        EXPECT_TRUE(clean(*th, 0));
        dirty(*th, 55 + round);
        th->replyHistory.sentinel()->fill(9);
        test_thread::release(th);
    }
}

TEST_F(SearchClear, ResetsEveryThreadAndTheTable) {
    // Twice: directly and through the "Clear_Hash" button.
    for (bool button : {false, true}) {
        SCOPED_TRACE(button ? "button" : "direct");
        for (Thread* th : Threads) dirty(*th, 77);
        Threads.main()->lastSearchScore = 123;
        TT.newSearch();
        const uint8_t generation = TT.generation();
        const HashKey key = 0x123456789abcdef0ull;
        bool found = false;
        TT.probe(key, found)->store(key, 10, ExactBound, 5, NoMove, 0);
        TT.probe(key, found);
        ASSERT_TRUE(found);

        if (button) {
            std::istringstream is("name Clear_Hash");
            setOption(is);
        } else {
            Search::clear();
        }

        for (Thread* th : Threads) {
            EXPECT_TRUE(clean(*th)) << "thread " << th->threadIndex;
            EXPECT_TRUE(th->pollResetRequested.load());
        }
        EXPECT_EQ(Threads.main()->lastSearchScore, InfiniteScore);
        TT.probe(key, found);
        EXPECT_FALSE(found);
        EXPECT_EQ(TT.generation(), generation);
    }
}

} // namespace
