// Deep perft counts: too slow for every ordinary run, still run in CI.
#include <gtest/gtest.h>

#include "support/engineLists.h"
#include "support/referenceRules.h"
#include "support/testPositions.h"

namespace {

TEST(PerftDeep, StartPositionDepthFive) {
    engine_lists::initEngine();
    Position pos = engine_lists::positionFromSfen(test_positions::Start);
    EXPECT_EQ(engine_lists::perft(pos, 5, true), 19861490u);
}

TEST(PerftDeep, PublishedDeeperCounts) {
    engine_lists::initEngine();
    Position middle = engine_lists::positionFromSfen(test_positions::MiddleGame);
    EXPECT_EQ(engine_lists::perft(middle, 3, true), 4809015u);
    Position opening = engine_lists::positionFromSfen(test_positions::Opening);
    EXPECT_EQ(engine_lists::perft(opening, 4, true), 1307221u);
}

TEST(ReferenceRulesDeep, MatchesPublishedDeeperCounts) {
    EXPECT_EQ(reference::Board::fromSfen(test_positions::MiddleGame).perft(3), 4809015u);
    EXPECT_EQ(reference::Board::fromSfen(test_positions::Opening).perft(4), 1307221u);
}

} // namespace
