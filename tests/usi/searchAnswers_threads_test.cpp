// The answer to "go" as a front end sees it through a pipe to the real program: resignation,
// the entering-king declaration, a book move, a search instead of a book move that searchmoves
// leaves out, pondering answers that wait for "stop", and "ponderhit" racing the end of a
// pondering search. Every read has a timeout. The program is the one VORTAINE_ENGINE_PATH names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/bookFiles.h"
#include "support/engineLists.h"
#include "support/engineProcess.h"
#include "support/evalFiles.h"
#include "support/testPositions.h"

namespace {

using engine_process::EnginePath;
using engine_process::EngineProcess;

constexpr char const* Mated = "8k/8G/8P/9/9/9/9/9/K8 w - 1";
constexpr char const* EnteringKing = "RRBBGGGG1/SSSSK4/9/9/9/9/9/9/4k4 b - 1";

bool startsWith(std::string const& s, char const* prefix) { return s.rfind(prefix, 0) == 0; }

class SearchAnswers : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { engine_lists::initEngine(); }

    void start(std::vector<std::pair<std::string, std::string>> options = {}) {
        options.insert(options.begin(),
                       {{"USI_Hash", "1"}, {"Threads", "1"}, {"Eval_Dir", "no/such/dir"}});
        ASSERT_TRUE(engine_process::startSession(engine, options));
    }
    // The lines of one answer, up to and including "bestmove", without the two time lines.
    std::vector<std::string> answer() {
        auto lines = engine.readUntilPrefix("bestmove");
        EXPECT_TRUE(lines.has_value()) << "no bestmove";
        if (!lines) return {};
        std::erase_if(*lines, [](std::string const& l) {
            return startsWith(l, "info string optimum_search_time = ") ||
                   startsWith(l, "info string maximum_search_time = ");
        });
        return *lines;
    }

    ScratchDir dir;
    EngineProcess engine{EnginePath};
};

// One session for the answers that need no search.
TEST_F(SearchAnswers, ResignationWaitsInPonderAndInfiniteModeAndTheDeclarationHasNoBookLine) {
    start({{"OwnBook", "true"}});
    engine.send(std::string("position sfen ") + Mated);
    engine.send("go btime 1000 wtime 1000");
    EXPECT_EQ(answer(), (std::vector<std::string>{"info depth 0 score mate 0", "bestmove resign"}));

    for (char const* go : {"go ponder btime 1000 wtime 1000", "go infinite"}) {
        engine.send(go);
        // The engine's replies keep their order: "readyok" before "bestmove" shows that the
        // answer waited.
        engine.send("isready");
        auto before = engine.readUntil([](std::string const& l) { return l == "readyok"; });
        ASSERT_TRUE(before.has_value()) << go;
        for (std::string const& l : *before) EXPECT_FALSE(startsWith(l, "bestmove")) << go;
        engine.send("stop");
        std::vector<std::string> rest = answer();
        ASSERT_FALSE(rest.empty()) << go;
        EXPECT_EQ(rest.back(), "bestmove resign") << go;
    }

    engine.send(std::string("position sfen ") + EnteringKing);
    engine.send("go btime 1000 wtime 1000");
    EXPECT_EQ(answer(), (std::vector<std::string>{"bestmove win"}));
}

TEST_F(SearchAnswers, ABookMoveAndASearchWhenSearchmovesLeavesItOut) {
    Position startPos = engine_lists::positionFromSfen(test_positions::Start);
    book_files::writeBook(dir.path() / "book.bin", {book_files::entryOf(startPos, "2g2f", 2, 45)});
    start({{"OwnBook", "true"}, {"Book_File", (dir.path() / "book.bin").string()}});
    engine.send("position startpos");
    engine.send("go btime 1000 wtime 1000");
    EXPECT_EQ(answer(), (std::vector<std::string>{"info string book_ply 256",
                                                  "info score cp 50 pv 2g2f", "bestmove 2g2f"}));

    engine.send("go depth 1 searchmoves 7g7f");
    std::vector<std::string> searched = answer();
    ASSERT_FALSE(searched.empty());
    EXPECT_EQ(searched.front(), "info string book_ply 256");
    for (std::string const& l : searched) EXPECT_FALSE(startsWith(l, "info score ")) << l;
    EXPECT_TRUE(startsWith(searched.back(), "bestmove 7g7f")) << searched.back();
}

TEST_F(SearchAnswers, PonderhitRacingTheEndOfAPonderingSearch) {
    start();
    for (int i = 0; i < 200; ++i) {
        engine.send(std::string("position sfen ") + (i % 2 ? Mated : test_positions::Start));
        engine.send("go ponder depth 1");
        engine.send("ponderhit");
        std::vector<std::string> lines = answer();
        ASSERT_FALSE(lines.empty()) << "round " << i;
    }
}

} // namespace
