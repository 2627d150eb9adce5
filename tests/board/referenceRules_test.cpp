// The reference rules model is the oracle of the move-generation tests, so it is checked here
// against published perft counts before anything else trusts it.
#include <gtest/gtest.h>

#include "support/referenceRules.h"
#include "support/testPositions.h"

namespace {

using reference::Board;

TEST(ReferenceRules, MatchesPublishedPerftCounts) {
    for (const test_positions::PerftCount& row : test_positions::PublishedPerftCounts) {
        if (row.deep) continue;
        EXPECT_EQ(Board::fromSfen(row.sfen).perft(row.depth), row.nodes)
            << row.sfen << " depth " << row.depth;
    }
}

TEST(ReferenceRules, SfenRoundTripsThroughItsOwnWriter) {
    for (const char* sfen : {test_positions::Start, test_positions::MiddleGame,
                             test_positions::Opening, test_positions::MostMoves}) {
        const std::string text = sfen;
        const std::string withoutMoveNumber = text.substr(0, text.rfind(' '));
        const std::string written = Board::fromSfen(text).toSfen();
        EXPECT_EQ(written.substr(0, written.rfind(' ')), withoutMoveNumber);
    }
}

struct PawnDropRow {
    const char* sfen;
    const char* why;
    bool pawnDropToFrontOfKingAllowed;
    int to;
};

TEST(ReferenceRules, PawnDropRulesHold) {
    // White king on 1a (square 0); a Black pawn dropped on 1b (square 1) gives check.
    const PawnDropRow rows[] = {
        {"7nk/9/7G1/9/9/9/9/9/K8 b P 1", "gold covers 2b and guards 1b: the drop mates", false, 1},
        {"8k/9/7G1/9/9/9/9/9/K8 b P 1", "king escapes to 2a", true, 1},
        {"7nk/9/9/9/9/9/9/9/K8 b P 1", "king takes the unguarded pawn", true, 1},
        {"7nk/9/9/9/9/9/9/8P/K8 b P 1", "an own pawn on file 1: no drop at all", false, 1},
        {"7nk/9/9/9/9/9/9/8+P/K8 b P 1", "a promoted pawn does not block the file", true, 1},
    };
    for (const PawnDropRow& row : rows) {
        const Board b = Board::fromSfen(row.sfen);
        bool found = false;
        for (reference::MoveWord m : b.legalMoves())
            if (m == reference::dropMove(row.to, reference::Pawn)) found = true;
        EXPECT_EQ(found, row.pawnDropToFrontOfKingAllowed) << row.why;
    }
}

} // namespace
