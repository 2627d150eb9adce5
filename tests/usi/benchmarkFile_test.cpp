// The shipped benchmark.sfen: every line is a "position" argument that the engine accepts in
// full (every move made), describes a position the rules allow (checked with the tests' own
// reference model), and the file covers the kinds of position it is meant to.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "search/common.h"
#include "support/engineLists.h"
#include "support/referenceRules.h"
#include "usi/positionCommand.h"

namespace {

std::vector<std::string> benchmarkLines() {
    std::ifstream file(std::string(VORTAINE_SOURCE_DIR) + "/benchmark.sfen");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

TEST(BenchmarkFile, EveryLineIsALegalPositionTakenInFull) {
    engine_lists::initEngine();
    const std::vector<std::string> lines = benchmarkLines();
    ASSERT_GE(lines.size(), 10u);
    int inCheck = 0, manyInHand = 0, withMoves = 0;
    for (std::string const& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(line.find('\r'), std::string::npos);
        std::istringstream words(line);
        std::string first;
        words >> first;
        ASSERT_TRUE(first == "startpos" || first == "sfen");
        size_t moveWords = 0;
        bool afterMoves = false;
        for (std::string w; words >> w;) {
            if (afterMoves) ++moveWords;
            if (w == "moves") afterMoves = true;
        }
        // A sentinel that no line describes: a refused text would leave it in place.
        Position pos;
        ASSERT_TRUE(pos.set("8k/9/9/9/9/9/9/9/K8 b - 1", nullptr));
        std::istringstream positionWords(line);
        setPosition(pos, positionWords, nullptr);
        ASSERT_NE(pos.toSFEN(), "8k/9/9/9/9/9/9/9/K8 b - 1");
        EXPECT_EQ(Search::SetUpStates->size(), moveWords);
        withMoves += moveWords > 0;

        const reference::Board board = reference::Board::fromSfen(pos.toSFEN());
        const int us = board.sideToMove;
        EXPECT_FALSE(board.inCheck(us ^ 1)) << "the side not to move is in check";
        EXPECT_TRUE(board.hasLegalMove()) << "no legal move: nothing to search";
        inCheck += board.inCheck(us);
        for (int c = 0; c < 2; ++c) {
            for (int file = 0; file < 9; ++file) {
                int pawns = 0;
                for (int rank = 0; rank < 9; ++rank)
                    pawns += board.square[file * 9 + rank] == c * 16 + reference::Pawn;
                EXPECT_LE(pawns, 1) << "two pawns of one side on a file";
            }
            int held = 0;
            for (int t = 1; t < 8; ++t) held += board.hand[c][t];
            manyInHand += held >= 10;
        }
    }
    EXPECT_GE(inCheck, 1);
    EXPECT_GE(manyInHand, 3);
    EXPECT_GE(withMoves, 1);
}

} // namespace
