// Deep perft counts: too slow for every ordinary run, still run in CI.
#include <gtest/gtest.h>

#include "support/engineLists.h"
#include "support/engineSetup.h"
#include "support/referenceRules.h"
#include "support/testPositions.h"

namespace {

using test_positions::PerftCount;
using test_positions::PublishedPerftCounts;

TEST(PerftDeep, PublishedDeepCounts) {
    for (PerftCount const& row : PublishedPerftCounts) {
        if (!row.deep) continue;
        Position pos = test_support::positionOf(row.sfen);
        EXPECT_EQ(engine_lists::perft(pos, row.depth, true), row.nodes)
            << row.sfen << " depth " << row.depth;
    }
}

// The reference model is slow: the two deep rows below five plies.
TEST(ReferenceRulesDeep, MatchesPublishedDeepCounts) {
    for (PerftCount const& row : PublishedPerftCounts) {
        if (!row.deep || row.depth >= 5) continue;
        EXPECT_EQ(reference::Board::fromSfen(row.sfen).perft(row.depth), row.nodes)
            << row.sfen << " depth " << row.depth;
    }
}

} // namespace
