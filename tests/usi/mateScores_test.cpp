// The mate distances that the real program shows through a pipe: "score mate N" counts the
// plies from the root to the end of the game, negative when the side to move is mated, however
// the search found the mate. Hand-checked positions; every line shown with a mate score is
// replayed on the reference rules model, and the game must end within N plies along it. Every
// read has a timeout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "book/book.h"
#include "support/bookFiles.h"
#include "support/engineLists.h"
#include "support/engineProcess.h"
#include "support/evalFiles.h"
#include "support/positionCheck.h"
#include "support/referenceRules.h"
#include "support/usiReferee.h"
#include "support/usiSearchChecks.h"

namespace {

using engine_process::EnginePath;
using engine_process::EngineProcess;

// What one info line of a search says.
struct InfoLine {
    int multipv = 0;
    std::string score; // "mate 3", "cp 120"
    std::vector<std::string> pv;
};

InfoLine parseInfo(std::string const& line) {
    InfoLine info;
    std::istringstream words(line);
    std::string w;
    while (words >> w) {
        if (w == "multipv") {
            words >> info.multipv;
        } else if (w == "score") {
            std::string kind, value;
            words >> kind >> value;
            info.score = kind + " " + value;
        } else if (w == "pv") {
            while (words >> w) info.pv.push_back(w);
        }
    }
    return info;
}

// Searches `sfen` to `depth` with every info block shown; the info lines of the search.
std::vector<InfoLine> search(std::string const& sfen, int depth, int multiPv) {
    EngineProcess e(EnginePath);
    auto options = usi_search::smallEngine();
    options.push_back({"PvInterval", "0"});
    options.push_back({"MultiPV", std::to_string(multiPv)});
    EXPECT_TRUE(engine_process::startSession(e, options));
    EXPECT_TRUE(e.send("position sfen " + sfen));
    EXPECT_TRUE(e.send("go depth " + std::to_string(depth)));
    auto lines = e.readUntilPrefix("bestmove ");
    EXPECT_TRUE(lines) << sfen;
    std::vector<InfoLine> infos;
    if (lines)
        for (std::string const& l : *lines)
            if (l.rfind("info depth", 0) == 0 && l.find(" score ") != std::string::npos)
                infos.push_back(parseInfo(l));
    return infos;
}

// Empty when the line shown with a mate score N, played from `sfen`, is legal and leads to a
// position from which the game ends within the rest of the N plies (the line itself may stop
// short where the table holds no move): N > 0, the root's side mates; N < 0, it is mated after
// -N plies. Otherwise what is wrong.
std::string mateLineFault(std::string const& sfen, InfoLine const& info) {
    if (info.score.rfind("mate ", 0) != 0) return "no mate score: " + info.score;
    int const n = std::atoi(info.score.c_str() + 5);
    int const rest = std::abs(n) - static_cast<int>(info.pv.size());
    if (rest < 0)
        return info.score + " with a line of " + std::to_string(info.pv.size()) + " plies";
    reference::Board b = reference::Board::fromSfen(sfen);
    for (std::string const& m : info.pv) {
        auto move = usi_referee::legalMove(b, m);
        if (!move) return "illegal move " + m + " in " + b.toSfen();
        b = b.after(*move);
    }
    bool const rootSideToMove = info.pv.size() % 2 == 0;
    bool const ends = rootSideToMove == (n > 0) ? reference::matesWithin(b, rest)
                                                : reference::losesWithin(b, rest);
    if (!ends)
        return info.score + ": the game does not end within " + std::to_string(rest) +
               " more plies after the line";
    return "";
}

TEST(MateScores, CountThePliesFromTheRoot) {
    struct Case {
        const char* name;
        const char* sfen;
        int depth;
        const char* score;
    };
    const Case cases[] = {
        // G*5b mates at once: the king cannot take the gold guarded by the one on 5c.
        {"mate in 1", "4k4/9/4G4/9/9/9/9/9/4K4 b G2r2b2g4s4n4l18p 1", 3, "mate 1"},
        // 3c2c+ checks and whatever White answers, Black mates next move; no mate in 1 exists.
        {"mate in 3", "7k1/9/6R2/9/9/9/9/9/4K4 b BG 1", 4, "mate 3"},
        // 7e7a+ 5b6a B*1e 5a4a 7a6a; no mate in 3 exists.
        {"mate in 5", "4k1g2/4s4/5G3/1S7/2+R6/9/2K6/9/9 b B 1", 6, "mate 5"},
        // Black's king can only step to 4i or 6i (the rook on 9h holds rank h); then a rook
        // dropped two squares away on rank i mates, a drop the one-move detector never tries.
        {"every move allows a distant mate in 1", "4k4/9/9/9/9/9/9/r8/4K4 b r 1", 3, "mate -2"},
        // The same with the gold on 5g: after 4i or 6i, G*4h or G*6h mates next to the king.
        {"every move allows a mate in 1 next to the king", "4k4/9/9/9/9/9/4g4/9/4K4 b 2g 1", 3,
         "mate -2"},
    };
    for (Case const& c : cases) {
        std::vector<InfoLine> const infos = search(c.sfen, c.depth, 1);
        ASSERT_FALSE(infos.empty()) << c.name;
        EXPECT_EQ(infos.back().score, c.score) << c.name;
        for (InfoLine const& info : infos) {
            if (info.score.rfind("mate ", 0) == 0) {
                EXPECT_EQ(mateLineFault(c.sfen, info), "") << c.name;
            }
        }
    }
}

TEST(MateScores, EveryMultiPvLineCountsThePliesFromTheRoot) {
    // Both of Black's moves allow the distant rook-drop mate: two lines, each "mate -2".
    const char* sfen = "4k4/9/9/9/9/9/9/r8/4K4 b r 1";
    std::vector<InfoLine> const infos = search(sfen, 3, 2);
    ASSERT_GE(infos.size(), 2u);
    InfoLine const& second = infos[infos.size() - 2];
    InfoLine const& first = infos.back();
    EXPECT_EQ(second.multipv, 2);
    EXPECT_EQ(first.multipv, 1);
    for (InfoLine const* info : {&second, &first}) {
        EXPECT_EQ(info->score, "mate -2");
        EXPECT_EQ(mateLineFault(sfen, *info), "");
    }
}

// A repetition in which the side to move holds at least as much in hand scores the bound 32344
// for that side, a value the search treats as decisive but which is no mate: the game goes on.
// Here the line is N*2e R*8i G*7i 8i7i 6i7i G*6i 7i6i: Black's checks give away its rook and the
// gold it took, and the board after the knight drop returns with Black to move and less in
// hand. The line shown is replayed on the reference rules to see that it returns to a board.
TEST(MateScores, ARepetitionWithMoreInHandIsNoMate) {
    char const* sfen = "9/4+b1l2/3+b4S/4+r4/1n7/7G1/+S8/8K/3k2S2 w R2gn 49";
    EngineProcess e(EnginePath);
    auto options = usi_search::smallEngine();
    for (auto& [name, value] : options)
        if (name == "USI_Hash") value = "16";
    options.push_back({"PvInterval", "0"});
    ASSERT_TRUE(engine_process::startSession(e, options));
    ASSERT_TRUE(e.send(std::string("position sfen ") + sfen));
    ASSERT_TRUE(e.send("go depth 12 searchmoves N*2e"));
    auto lines = e.readUntilPrefix("bestmove ");
    ASSERT_TRUE(lines);
    std::vector<InfoLine> infos;
    for (std::string const& l : *lines) {
        if (l.rfind("info depth", 0) != 0 || l.find(" score ") == std::string::npos) continue;
        infos.push_back(parseInfo(l));
        EXPECT_NE(infos.back().score.rfind("mate ", 0), 0u) << l;
    }
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back().score, "cp 35937") << "the root no longer gets the bound";

    std::vector<reference::Board> seen{reference::Board::fromSfen(sfen)};
    for (std::string const& m : infos.back().pv) {
        auto move = usi_referee::legalMove(seen.back(), m);
        ASSERT_TRUE(move) << m << " in " << seen.back().toSfen();
        seen.push_back(seen.back().after(*move));
    }
    reference::Board const& last = seen.back();
    bool const repeats = std::any_of(seen.begin(), seen.end() - 1, [&](reference::Board const& b) {
        return b.sideToMove == last.sideToMove &&
               std::equal(std::begin(b.square), std::end(b.square), std::begin(last.square));
    });
    EXPECT_TRUE(repeats) << "the line does not return to an earlier board: " << last.toSfen();
}

TEST(MateScores, ASideMatedAtTheRootShowsMateZero) {
    EngineProcess e(EnginePath);
    ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine()));
    ASSERT_TRUE(e.send("position sfen 4k4/4G4/4P4/9/9/9/9/9/4K4 w - 1"));
    ASSERT_TRUE(e.send("go depth 3"));
    auto lines = e.readUntilPrefix("bestmove ");
    ASSERT_TRUE(lines);
    ASSERT_GE(lines->size(), 2u);
    EXPECT_EQ((*lines)[lines->size() - 2], "info depth 0 score mate 0");
    EXPECT_EQ(lines->back(), "bestmove resign");
}

TEST(MateScores, BookScoresAtTheEdgeShowAsAMateInOne) {
    engine_lists::initEngine();
    Position const start =
        position_check::fromSFEN("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    uint16_t const move = static_cast<uint16_t>(book_files::legalMove(start, "2g2f").value());
    for (auto [stored, shown] : {std::pair{32601, "mate 1"}, std::pair{-32601, "mate -1"}}) {
        ScratchDir dir;
        book_files::writeBook(dir.path() / "book.bin", {{Book::bookKey(start), move, 1, stored}});
        EngineProcess e(EnginePath);
        auto options = usi_search::smallEngine();
        options.push_back({"OwnBook", "true"});
        options.push_back({"Book_File", (dir.path() / "book.bin").string()});
        options.push_back({"Min_Book_Score", "-32601"});
        ASSERT_TRUE(engine_process::startSession(e, options));
        ASSERT_TRUE(e.send("position startpos"));
        ASSERT_TRUE(e.send("go btime 1000 wtime 1000"));
        auto lines = e.readUntilPrefix("bestmove ");
        ASSERT_TRUE(lines);
        std::string const expected = "info score " + std::string(shown) + " pv 2g2f";
        EXPECT_NE(std::find(lines->begin(), lines->end(), expected), lines->end()) << stored;
    }
}

} // namespace
