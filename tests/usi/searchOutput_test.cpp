// The "info" blocks a search shows, read through a pipe: MultiPV searches stopped at many
// points show for every line only a score that a search gave that move at the depth shown, and
// the last finished depth is shown before the bestmove also when the interval between blocks
// held its block back. Positions and claimed mates are judged with the reference rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/engineProcess.h"
#include "support/referenceRules.h"
#include "support/usiReferee.h"
#include "support/usiSearchChecks.h"

namespace {

using engine_process::EnginePath;
using engine_process::EngineProcess;
using reference::Board;

using usi_search::StartSfen;
// Both sides with many pieces in hand: far more than 40 legal moves, most of them drops.
const char* const HandsSfen = "l2gkg2l/9/p1ppppp1p/9/9/9/P1PPPPP1P/9/L2GKG2L b RBS2NPrbs2np 1";

// One line of an info block.
struct PvLine {
    int depth = 0;
    int multipv = 0;
    std::string score; // "cp 12", "mate -3"
    bool bound = false;
    std::vector<std::string> pv;
};

std::optional<PvLine> parsePvLine(std::string const& text) {
    std::istringstream in(text);
    std::string word;
    in >> word;
    if (word != "info" || text.find(" multipv ") == std::string::npos) return std::nullopt;
    PvLine line;
    while (in >> word) {
        if (word == "depth") {
            in >> line.depth;
        } else if (word == "multipv") {
            in >> line.multipv;
        } else if (word == "score") {
            std::string kind, value;
            in >> kind >> value;
            line.score = kind + " " + value;
        } else if (word == "lowerbound" || word == "upperbound") {
            line.bound = true;
        } else if (word == "pv") {
            while (in >> word) line.pv.push_back(word);
        }
    }
    return line;
}

// The info blocks of one search, each ending with its "multipv 1" line; false when a line of
// the text is not a whole info line.
bool blocksOf(std::vector<std::string> const& lines, std::vector<std::vector<PvLine>>& blocks) {
    blocks.clear();
    std::vector<PvLine> open;
    for (std::string const& text : lines) {
        if (text.rfind("info depth", 0) != 0 && text.rfind("info", 0) == 0 &&
            text.find(" multipv ") == std::string::npos)
            continue; // the time lines, "info string ..."
        if (text.rfind("bestmove", 0) == 0) break;
        auto line = parsePvLine(text);
        if (!line || line->pv.empty() || line->score.empty()) return false;
        open.push_back(*line);
        if (line->multipv == 1) {
            blocks.push_back(open);
            open.clear();
        }
    }
    return open.empty();
}

// What is wrong with the blocks of one search of `board` showing `shown` lines per finished
// iteration; empty when nothing is.
std::string judgeBlocks(Board const& board, std::vector<std::vector<PvLine>> const& blocks,
                        std::size_t shown) {
    // The scores of each finished iteration, by move: a line at that depth shown later reports
    // the move's score from there.
    std::map<int, std::map<std::string, std::string>> finished;
    for (auto const& block : blocks) {
        int top = 0;
        for (PvLine const& l : block) top = std::max(top, l.depth);
        for (PvLine const& l : block) {
            std::string const where = "depth " + std::to_string(l.depth) + " multipv " +
                                      std::to_string(l.multipv) + " " + l.score + " pv " + l.pv[0];
            if (l.depth < top - 1 || l.depth < 1) return where + ": a depth of no iteration here";
            if (l.bound && l.depth != top) return where + ": a bound on an earlier depth";
            auto const move = usi_referee::legalMove(board, l.pv[0]);
            if (!move) return where + ": not a legal move";
            if (l.score.rfind("mate ", 0) == 0) {
                int const plies = std::stoi(l.score.substr(5));
                if (plies > 0 && !reference::losesWithin(board.after(*move), plies - 1))
                    return where + ": the move does not mate within that";
            }
            auto const earlier = finished.find(l.depth);
            if (earlier != finished.end()) {
                auto const it = earlier->second.find(l.pv[0]);
                if (it != earlier->second.end() && it->second != l.score)
                    return where + ": that depth gave the move " + it->second;
                if (it == earlier->second.end() && earlier->second.size() == shown &&
                    shown == board.legalMoves().size())
                    return where + ": that depth gave the move no score";
            }
        }
        bool const whole =
            block.size() == shown && std::all_of(block.begin(), block.end(), [&](PvLine const& l) {
                return l.depth == block.front().depth;
            });
        if (whole && !finished.count(block.front().depth))
            for (PvLine const& l : block) finished[l.depth][l.pv[0]] = l.score;
    }
    return "";
}

TEST(SearchOutput, StoppedMultiPvLinesShowOnlyScoresASearchGave) {
    EngineProcess e(EnginePath);
    auto options = usi_search::smallEngine(1);
    options.push_back({"MultiPV", "40"});
    options.push_back({"PvInterval", "0"});
    ASSERT_TRUE(engine_process::startSession(e, options));
    // Node limits stop the one search thread at the same point every time; "stop" after the
    // n-th shown line stops it wherever it is then.
    struct Case {
        char const* sfen;
        char const* go;
        int stopAfterLines; // 0: the go command ends the search itself
    };
    std::vector<Case> cases;
    for (char const* sfen : {HandsSfen, StartSfen}) {
        for (char const* nodes :
             {"go nodes 500", "go nodes 3000", "go nodes 20000", "go nodes 60000",
              "go nodes 120000", "go nodes 170000", "go nodes 230000", "go nodes 300000"})
            cases.push_back({sfen, nodes, 0});
        for (int n : {1, 2, 29, 41, 75, 110}) cases.push_back({sfen, "go infinite", n});
    }
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.sfen) + " " + c.go + " stop after " +
                     std::to_string(c.stopAfterLines));
        Board const board = Board::fromSfen(c.sfen);
        // Each search from an empty table, as it would run on its own.
        ASSERT_TRUE(e.send("usinewgame"));
        ASSERT_TRUE(e.send(std::string("position sfen ") + c.sfen));
        ASSERT_TRUE(e.send(c.go));
        std::vector<std::string> lines;
        if (c.stopAfterLines > 0) {
            int seen = 0;
            auto before = e.readUntil([&](std::string const& l) {
                return l.rfind("info depth", 0) == 0 && ++seen == c.stopAfterLines;
            });
            ASSERT_TRUE(before);
            lines = *before;
            ASSERT_TRUE(e.send("stop"));
        }
        auto rest = e.readUntilPrefix("bestmove ");
        ASSERT_TRUE(rest);
        lines.insert(lines.end(), rest->begin(), rest->end());
        EXPECT_EQ(usi_search::judge(board, usi_search::bestmoveText(lines.back())), "");
        std::vector<std::vector<PvLine>> blocks;
        ASSERT_TRUE(blocksOf(lines, blocks)) << "a line that is no whole info line";
        EXPECT_EQ(judgeBlocks(board, blocks, std::min<std::size_t>(40, board.legalMoves().size())),
                  "");
        // The last line shown is the one of the move played.
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(blocks.back().back().pv[0], usi_search::bestmoveText(lines.back()));
    }
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);
}

TEST(SearchOutput, TheLastDepthIsShownBeforeTheBestmove) {
    struct Case {
        char const* go;
        char const* pvInterval;
        char const* multiPv;
        std::vector<int> depths; // of the blocks in order; empty: only the last one is known
        int lastAtLeast;
    };
    Case cases[] = {
        {"go depth 9", "100", "1", {}, 9},
        {"go depth 9", "10000", "1", {1, 2, 3, 9}, 9},
        {"go depth 6", "10000", "3", {1, 2, 3, 6}, 6},
        // Stopped within an iteration: the block written at the stop, or that of the last
        // iteration it finished.
        {"go nodes 300000", "10000", "1", {}, 4},
        {"go nodes 300000", "10000", "3", {}, 4},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.go) + " PvInterval " + c.pvInterval + " MultiPV " + c.multiPv);
        EngineProcess e(EnginePath);
        auto options = usi_search::smallEngine(1);
        options.push_back({"PvInterval", c.pvInterval});
        options.push_back({"MultiPV", c.multiPv});
        ASSERT_TRUE(engine_process::startSession(e, options));
        ASSERT_TRUE(e.send("position startpos"));
        ASSERT_TRUE(e.send(c.go));
        auto lines = e.readUntilPrefix("bestmove ");
        ASSERT_TRUE(lines);
        ASSERT_GE(lines->size(), 2u);
        EXPECT_NE((*lines)[lines->size() - 2].find(" multipv 1 "), std::string::npos)
            << "the line before the bestmove: " << (*lines)[lines->size() - 2];
        std::vector<std::vector<PvLine>> blocks;
        ASSERT_TRUE(blocksOf(*lines, blocks));
        ASSERT_FALSE(blocks.empty());
        std::vector<int> depths;
        bool const stoppedWithin = std::string(c.go).rfind("go nodes", 0) == 0;
        for (auto const& block : blocks) {
            // Every line of a block that ends a finished iteration is at its depth; a block
            // written at a stop may show earlier depths for the lines it did not search again.
            if (!stoppedWithin || &block != &blocks.back()) {
                for (PvLine const& l : block) EXPECT_EQ(l.depth, block.back().depth);
                EXPECT_EQ(block.size(), std::size_t(std::stoi(c.multiPv)));
            }
            depths.push_back(block.back().depth);
        }
        // No block twice: each shows a deeper iteration than the one before.
        EXPECT_EQ(std::adjacent_find(depths.begin(), depths.end(), std::greater_equal<int>()),
                  depths.end());
        if (!c.depths.empty()) {
            EXPECT_EQ(depths, c.depths);
        }
        EXPECT_GE(depths.back(), c.lastAtLeast);
        EXPECT_EQ(blocks.back().back().pv[0], usi_search::bestmoveText(lines->back()));
        if (std::string(c.go).rfind("go depth", 0) == 0) {
            EXPECT_EQ(depths.back(), c.lastAtLeast);
        }
        ASSERT_TRUE(e.send("quit"));
        EXPECT_EQ(e.waitExit(), 0);
    }
}

} // namespace
