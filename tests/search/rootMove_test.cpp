// Root moves: what a new one holds, how a list is found by its first move, and the best-first
// order that a stable sort keeps for equal scores.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "search/rootMove.h"

namespace {

TEST(RootMove, ANewRootMoveHoldsOnlyItsMoveAndNoValue) {
    Move const m = makeDropMove(Pawn, 40);
    Search::RootMove const rm(m);
    EXPECT_EQ(rm.score, -32601);
    EXPECT_EQ(rm.priorScore, -32601);
    ASSERT_EQ(rm.pv.size(), 1u);
    EXPECT_EQ(rm.pv[0], m);
    EXPECT_TRUE(rm == m);
    EXPECT_FALSE(rm == makeDropMove(Pawn, 41));
}

TEST(RootMove, AStableSortPutsGreaterScoresFirstAndKeepsTiesInOrder) {
    struct Entry {
        int square;
        Score score;
    };
    Entry const entries[] = {{0, 5}, {1, -32601}, {2, 100}, {3, 5}, {4, -7}, {5, 100}, {6, 5}};
    std::vector<Search::RootMove> list;
    for (Entry const& e : entries) {
        list.emplace_back(makeDropMove(Gold, e.square));
        list.back().score = e.score;
    }
    std::stable_sort(list.begin(), list.end());
    std::vector<int> order;
    for (Search::RootMove const& rm : list) order.push_back(rm.pv[0].toSquare());
    EXPECT_EQ(order, (std::vector<int>{2, 5, 0, 3, 6, 4, 1}));
    // Found by the first move, the first match in list order.
    auto const it = std::find(list.begin(), list.end(), makeDropMove(Gold, 3));
    ASSERT_NE(it, list.end());
    EXPECT_EQ(it - list.begin(), 3);
}

} // namespace
