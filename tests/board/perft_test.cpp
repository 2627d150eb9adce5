// Perft: the number of legal-move paths of exact depth, compared with published counts. It
// exercises generation, legality, making and unmaking together.
#include <gtest/gtest.h>

#include "support/engineLists.h"
#include "support/referenceRules.h"
#include "support/testPositions.h"

namespace {

using engine_lists::perft;
using engine_lists::positionFromSfen;

class PerftTest : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite, so the engine is set up before a test builds a
    // position.
    static void SetUpTestSuite() { engine_lists::initEngine(); }
};

TEST_F(PerftTest, MatchesPublishedCounts) {
    int rows = 0;
    for (const test_positions::PerftCount& row : test_positions::PublishedPerftCounts) {
        if (row.deep) continue;
        ++rows;
        Position pos = positionFromSfen(row.sfen);
        EXPECT_EQ(perft(pos, row.depth, true), row.nodes) << row.sfen << " depth " << row.depth;
    }
    // Guards against a table whose rows are all skipped, which would pass without testing
    // anything. Adding or removing a row that is not deep means changing this number.
    EXPECT_EQ(rows, 8);
}

TEST_F(PerftTest, MakingEveryLeafGivesTheSameCountAndRestoresThePosition) {
    for (const char* sfen : {test_positions::Start, test_positions::MiddleGame}) {
        Position pos = positionFromSfen(sfen);
        const HashKey key = pos.positionKey();
        const std::string before = pos.toSFEN();
        // Both calls work on the same position, so the key and text checks below cover what the
        // two walks leave behind.
        EXPECT_EQ(perft(pos, 2, false), perft(pos, 2, true)) << sfen;
        EXPECT_EQ(pos.positionKey(), key);
        EXPECT_EQ(pos.toSFEN(), before);
    }
}

// The reference's perft over the lists AllLegal holds (in check without the omitted plain moves).
uint64_t referencePerft(const reference::Board& b, int depth) {
    const std::vector<uint32_t> moves = engine_lists::expectedAllLegal(b);
    // The last ply is counted from the list size without playing the moves. The depth must be at
    // least 1, since 0 would step past this test.
    if (depth == 1) return moves.size();
    uint64_t n = 0;
    for (uint32_t m : moves) n += referencePerft(b.after(m), depth - 1);
    return n;
}

TEST_F(PerftTest, RandomPositionsMatchTheReferenceAtDepthTwo) {
    const std::vector<std::string> sfens =
        engine_lists::randomPlayouts(engine_lists::playoutStarts(), 60, 7);
    // Takes every ninth position (0, 9, 18 and so on), since the reference model is slow.
    for (size_t i = 0; i < sfens.size(); i += 9) {
        Position pos = positionFromSfen(sfens[i]);
        EXPECT_EQ(perft(pos, 2, true), referencePerft(reference::Board::fromSfen(sfens[i]), 2))
            << sfens[i];
    }
}

} // namespace
