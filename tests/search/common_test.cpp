// Score conventions, mate conversions, search limits and frame layout.
#include <cstddef>

#include <gtest/gtest.h>

#include "search/common.h"
#include "search/usiOutput.h"

namespace {

// These values depend on one another, so changing one usually means changing others. A null-window
// search and the table conversions rely on the order MateScore < InfiniteScore < NoScore, each one
// apart.
TEST(ScoreConstants, HaveTheirFixedValues) {
    EXPECT_EQ(MateScore, 32600);
    EXPECT_EQ(InfiniteScore, 32601);
    EXPECT_EQ(NoScore, 32602);
    // The margin below MateScore is 256, twice PlyLimit: one PlyLimit covers the heights at which
    // a mate can be found, the other the shift a bound gets when it is stored at one height and
    // read at another.
    EXPECT_EQ(MateBoundScore, 32344);
    EXPECT_EQ(KnownWinScore, 15000);
    EXPECT_EQ(OnePawn, 90);
    EXPECT_EQ(NoDepth, -6);
    EXPECT_EQ(PlyLimit, 128);
    EXPECT_EQ(StackSize, 135);
    // The node kinds double as the first index of the Reductions table, so their numbers matter
    // and not just their being different.
    EXPECT_EQ(NullWindowNode, 0);
    EXPECT_EQ(PrincipalNode, 1);
}

// Values at or beyond MateBoundScore on either side move away from zero by the ply when stored;
// all others are stored as they are. So 32592 at ply 5 is stored as 32597, while 32343 at ply 7
// stays 32343.
TEST(TableScore, MateValuesBecomeRelativeToTheNode) {
    struct Case {
        Score v;
        int ply;
        Score stored;
    } const cases[] = {
        {MateScore - 8, 5, MateScore - 3}, // a mate 8 plies from the root, seen at plyFromRoot 5
        {-(MateScore - 8), 5, -(MateScore - 3)},
        {MateBoundScore, 7, MateBoundScore + 7},
        {-MateBoundScore, 7, -MateBoundScore - 7},
        {MateBoundScore - 1, 7, MateBoundScore - 1}, // not a mate value
        {-MateBoundScore + 1, 7, -MateBoundScore + 1},
        {0, 100, 0},
        {1234, 3, 1234},
    };
    for (Case const& c : cases) EXPECT_EQ(toTableScore(c.v, c.ply), c.stored) << c.v;
    // Stored at ply 5, read back at ply 2: the mate is 3 plies farther from the new root.
    EXPECT_EQ(fromTableScore(toTableScore(MateScore - 8, 5), 2), MateScore - 5);
}

// A node at plyFromRoot p scores between matedAt(p) and -matedAt(p) (a repetition won there);
// beyond that a stored value could reach NoScore, so the round trip is checked over the values
// that occur.
TEST(TableScore, RoundTripsEveryReachableScoreAtEveryPly) {
    // The extreme stored value is the same at every height: at ply 129 the limit is 32472, stored
    // as 32472 + 129 = 32601, and at ply 1 it is 32600 + 1 = 32601. Both stay one short of
    // NoScore, 32602.
    for (int ply = 1; ply <= PlyLimit + 1; ++ply)
        for (Score v = matedAt(ply); v <= -matedAt(ply); ++v)
            ASSERT_EQ(fromTableScore(toTableScore(v, ply), ply), v) << v << " at " << ply;
}

// The root's value of a game that ends at a node, shown as USI's plies from the root. A
// value changes sign with each ply between the node and the root.
TEST(MateDistance, ShownAsThePliesFromTheRoot) {
    // Two helpers give the values: matedAt(p) is -32601 + p for a side with no move at ply p, and
    // mateAt(p) is 32600 - p for a mate in one seen at ply p without playing it. Hence mateAt(p)
    // equals -matedAt(p + 1), and the shortcut scores the same as searching the mating move. The
    // root is ply 1, not 0.
    struct Case {
        const char* how;
        Score atRoot;
        const char* text;
    } const cases[] = {
        {"the root has no legal move", matedAt(1), "mate 0"},
        {"the root's move leaves no legal reply", -matedAt(2), "mate 1"},
        {"the reply leaves the root side no legal move", matedAt(3), "mate -2"},
        {"the reply mates in one by the shortcut", -mateAt(2), "mate -2"},
        {"the root side mates by the shortcut at the third ply", mateAt(3), "mate 3"},
        {"mated five plies after the root", -matedAt(6), "mate 5"},
        {"the root side mated six plies after the root", matedAt(7), "mate -6"},
        {"the opponent declares at the second ply", -mateAt(2), "mate -2"},
        {"a repetition lost by the opponent at plyFromRoot 4", -matedAt(4), "mate 3"},
    };
    // The number shown is 32600 less the size of the score, with the score's sign: -matedAt(2) is
    // 32599 and gives "mate 1", matedAt(3) is -32598 and gives "mate -2".
    for (Case const& c : cases) EXPECT_EQ(scoreToUSI(c.atRoot), c.text) << c.how;
    EXPECT_EQ(matedAt(1), -MateScore) << "the line of an empty root list";
    // A mated node stored at plyFromRoot 6 and found again at plyFromRoot 4 (the same position
    // two plies sooner) is a mate two plies sooner.
    EXPECT_EQ(fromTableScore(toTableScore(matedAt(6), 6), 4), matedAt(4));
    // Worked through: mateAt(5) is 32595, stored as 32600, and read at ply 3 it becomes 32597,
    // which is mateAt(3).
    EXPECT_EQ(fromTableScore(toTableScore(mateAt(5), 5), 3), mateAt(3));
    // Every mated node stores the same value, whatever its height.
    for (int ply = 1; ply <= PlyLimit + 1; ++ply)
        EXPECT_EQ(toTableScore(matedAt(ply), ply), -MateScore - 1) << ply;
}

// A found mate ends the game within the height limit; the repetition's bound, as the search
// returns it or as any slot gives it back, is no mate.
TEST(MateScore, OnlyMatesWithinTheHeightLimitAreFound) {
    // The cut lies at 32600 - 128 = 32472 on both sides: 32472 is a mate and 32471 is not. The
    // negative side reaches it at matedAt(PlyLimit + 1), since matedAt runs one ply behind mateAt.
    struct Case {
        const char* what;
        Score v;
        bool mate;
    } const cases[] = {
        {"the root's move mates", mateAt(1), true},
        {"the deepest node mates", mateAt(PlyLimit), true},
        {"the root mated", matedAt(1), true},
        {"mated at the deepest node", matedAt(PlyLimit), true},
        {"a repetition lost beyond the deepest node", matedAt(PlyLimit + 1), true},
        {"one short of the deepest mate", mateAt(PlyLimit) - 1, false},
        {"one short of the deepest mated", matedAt(PlyLimit + 1) + 1, false},
        {"more in hand at a repetition", MateBoundScore, false},
        {"less in hand at a repetition", -MateBoundScore, false},
        {"a known win", KnownWinScore, false},
        {"even", 0, false},
    };
    for (Case const& c : cases) EXPECT_EQ(isMateScore(c.v), c.mate) << c.what;
    // The worst pair is stored at 128 and read at 1: 32344 + 128 - 1 = 32471, one short of the
    // mate cut. A higher MateBoundScore would let a repetition's bound come back as a mate.
    for (int stored = 1; stored <= PlyLimit; ++stored)
        for (int read = 1; read <= PlyLimit + 1; ++read)
            for (Score bound : {MateBoundScore, -MateBoundScore})
                ASSERT_FALSE(isMateScore(fromTableScore(toTableScore(bound, stored), read)))
                    << bound << " stored at " << stored << ", read at " << read;
}

// NoScore lies above MateBoundScore, so it has to be singled out before the mate adjustment;
// otherwise reading it at ply 50 would give 32552, which passes for a mate.
TEST(TableScore, NoScoreStaysNoScore) {
    for (int ply : {0, 1, 50, 129}) EXPECT_EQ(fromTableScore(NoScore, ply), NoScore);
}

// Limits with nothing set already count as time controlled; filling in the clock changes nothing,
// and any one of the five other limits turns it off.
TEST(Limits, StartZeroAndOnlyTheClockMeansTimeControlled) {
    Search::LimitsType limits;
    EXPECT_TRUE(limits.timeControlled());
    EXPECT_EQ(limits.goTime, 0);
    limits.remainingTime[Black] = 60000;
    limits.remainingTime[White] = 60000;
    limits.increment[Black] = 1000;
    EXPECT_TRUE(limits.timeControlled());

    using Set = void (*)(Search::LimitsType&);
    Set const setters[] = {
        [](Search::LimitsType& l) { l.moveTime = 1000; },
        [](Search::LimitsType& l) { l.depthLimit = 5; },
        [](Search::LimitsType& l) { l.nodeLimit = 100000; },
        [](Search::LimitsType& l) { l.mateLimit = 3; },
        [](Search::LimitsType& l) { l.infiniteSearch = 1; },
    };
    for (Set set : setters) {
        // A fresh copy for each setter, so that a single limit has to be enough by itself.
        Search::LimitsType l = limits;
        set(l);
        EXPECT_FALSE(l.timeControlled());
    }
}

// Pondering and infinite search override every other limit. A mate count gives way to a depth,
// move time or node limit, but not to remaining time.
TEST(Limits, OnlyPonderInfiniteOrAMateCountAloneEndOnlyOnStop) {
    struct Row {
        const char* what;
        void (*set)(Search::LimitsType&);
        bool endsOnlyOnStop;
    };
    const Row rows[] = {
        {"nothing: the clock", [](Search::LimitsType&) {}, false},
        {"remaining time", [](Search::LimitsType& l) { l.remainingTime[Black] = 1000; }, false},
        {"move time", [](Search::LimitsType& l) { l.moveTime = 1000; }, false},
        {"depth", [](Search::LimitsType& l) { l.depthLimit = 5; }, false},
        {"nodes", [](Search::LimitsType& l) { l.nodeLimit = 1000; }, false},
        {"mate alone", [](Search::LimitsType& l) { l.mateLimit = 3; }, true},
        {"mate and remaining time",
         [](Search::LimitsType& l) {
             l.mateLimit = 3;
             l.remainingTime[Black] = 1000;
         },
         true},
        {"mate and depth",
         [](Search::LimitsType& l) {
             l.mateLimit = 3;
             l.depthLimit = 2;
         },
         false},
        {"mate and move time",
         [](Search::LimitsType& l) {
             l.mateLimit = 3;
             l.moveTime = 200;
         },
         false},
        {"mate and nodes",
         [](Search::LimitsType& l) {
             l.mateLimit = 3;
             l.nodeLimit = 1000;
         },
         false},
        {"infinite", [](Search::LimitsType& l) { l.infiniteSearch = 1; }, true},
        {"infinite with a depth",
         [](Search::LimitsType& l) {
             l.infiniteSearch = 1;
             l.depthLimit = 2;
         },
         true},
        {"ponder with a move time",
         [](Search::LimitsType& l) {
             l.pondering = 1;
             l.moveTime = 200;
         },
         true},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        Search::LimitsType l;
        row.set(l);
        EXPECT_EQ(l.endsOnlyOnStop(), row.endsOnlyOnStop);
    }
}

// Atomic members delete the implicit copy operations, so the copying is written by hand and a
// field can be forgotten. A new field of LimitsType needs a value and a check here too.
TEST(Limits, CopyTakesEveryFieldIncludingTheAtomicOnes) {
    Search::LimitsType a;
    a.remainingTime[White] = 7;
    a.increment[Black] = 8;
    a.nodesPerMs = 9;
    a.movesLeft = 10;
    a.depthLimit = 11;
    a.moveTime = 12;
    a.mateLimit = 13;
    a.infiniteSearch = 1;
    a.pondering = 1;
    // Too large for 32 bits, so a copy that narrowed the count would show.
    a.nodeLimit = int64_t{1} << 40;
    a.goTime = 15;
    Search::LimitsType b;
    // Assignment and copy construction are separate functions, so both are exercised.
    b = a;
    Search::LimitsType c(a);
    for (Search::LimitsType const* l : {&b, &c}) {
        EXPECT_EQ(l->remainingTime[White], 7);
        EXPECT_EQ(l->increment[Black], 8);
        EXPECT_EQ(l->nodesPerMs, 9);
        EXPECT_EQ(l->movesLeft, 10);
        EXPECT_EQ(l->depthLimit, 11);
        EXPECT_EQ(l->moveTime.load(), 12);
        EXPECT_EQ(l->mateLimit, 13);
        EXPECT_EQ(l->infiniteSearch, 1);
        EXPECT_EQ(l->pondering.load(), 1);
        EXPECT_EQ(l->nodeLimit, int64_t{1} << 40);
        EXPECT_EQ(l->goTime, 15);
    }
}

// The global signals are shared by the whole process: a test that ran earlier in it and left one
// raised would make this fail.
TEST(StopSignals, StartFalse) {
    Search::StopSignals s;
    EXPECT_FALSE(s.stopNow.load());
    EXPECT_FALSE(s.stopAtPonderhit.load());
    EXPECT_FALSE(s.stopRequested.load());
    EXPECT_FALSE(Search::Signals.stopNow.load());
    EXPECT_FALSE(Search::Signals.stopAtPonderhit.load());
    EXPECT_FALSE(Search::Signals.stopRequested.load());
    EXPECT_EQ(Search::SetUpStates, nullptr);
}

// Both conditions are needed: the offset places the member within a frame, and the frame's own
// alignment keeps that place valid for every element of an array, as sizeof is a multiple of
// alignof.
TEST(SearchStack, EvalTermsAreAlignedForTheVectorUnit) {
    EXPECT_EQ(offsetof(Search::Stack, evalTerms) % EvalTermsAlignment, 0u);
    EXPECT_EQ(alignof(Search::Stack) % EvalTermsAlignment, 0u);
    Search::Stack frames[3];
    for (Search::Stack const& f : frames)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&f.evalTerms) % EvalTermsAlignment, 0u);
#if defined(VORTAINE_HAS_AVX2)
    // Aligned 256-bit loads and stores fault on an address that is not a multiple of 32.
    EXPECT_EQ(EvalTermsAlignment, 32u);
#endif
}

} // namespace
