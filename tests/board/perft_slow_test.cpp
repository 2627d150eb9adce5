// Deep perft counts: too slow for every run at every level, still run in CI.
#include <gtest/gtest.h>

#include "support/referenceRules.h"
#include "support/testPositions.h"

namespace {

TEST(ReferenceRulesDeep, MatchesPublishedDeeperCounts) {
    EXPECT_EQ(reference::Board::fromSfen(test_positions::MiddleGame).perft(3), 4809015u);
    EXPECT_EQ(reference::Board::fromSfen(test_positions::Opening).perft(4), 1307221u);
}

} // namespace
