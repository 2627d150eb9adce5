// Loads of full-size evaluation files through a pipe to the real program: a sound set loads
// without a word, and a load that fails names what is wrong and leaves the tables in use as
// they were, seen through the score of a search. The sound set is sparse: zero except for one
// two-kings term that is worth 900 (1000 cp) to Black in every position with the kings on
// their start squares.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/engineProcess.h"
#include "support/evalFiles.h"
#include "support/usiSearchChecks.h"

namespace {

using engine_process::EnginePath;
using engine_process::EngineProcess;

// The score of the last "score cp" line of a depth-1 search of the start position.
std::optional<int> startScore(EngineProcess& e) {
    if (!e.send("usinewgame") || !e.send("position startpos") || !e.send("go depth 1"))
        return std::nullopt;
    auto lines = e.readUntilPrefix("bestmove ");
    if (!lines) return std::nullopt;
    std::optional<int> score;
    for (std::string const& l : *lines) {
        std::size_t const at = l.find(" score cp ");
        if (at != std::string::npos) score = std::stoi(l.substr(at + 10));
    }
    return score;
}

TEST(EvalFilesThroughThePipe, ASoundSetLoadsSilentlyAndAFailedLoadKeepsIt) {
    ScratchDir scratch;
    std::string const good = scratch.str() + "/good";
    std::filesystem::create_directory(good);
    // Black's king on 5i (44), White's on 5a (36): element (44 x 81 + 36) of the KK file.
    writeEvalFiles(good, {}, {}, {{(44u * 81 + 36) * 8, termBytes(900 * 32, 0, 4)}});
    std::vector<EvalFault> const faults = writeEvalFaults(scratch.path());

    EngineProcess e(EnginePath, {}, scratch.str());
    ASSERT_TRUE(engine_process::startSession(e, usi_search::smallEngine()));
    std::optional<int> const material = startScore(e);
    ASSERT_TRUE(material);
    EXPECT_LT(*material, 100) << "the tables are zero before any load";

    ASSERT_TRUE(e.send("setoption name Eval_Dir value " + good));
    ASSERT_TRUE(e.send("isready"));
    EXPECT_EQ(e.readLine(), "readyok") << "a sound set loads without a word";
    std::optional<int> const loaded = startScore(e);
    ASSERT_TRUE(loaded);
    EXPECT_GE(*loaded, 900);

    for (EvalFault const& f : faults) {
        SCOPED_TRACE(f.what);
        std::string const line = engine_process::EvalNotLoaded + f.problem;
        ASSERT_TRUE(e.send("setoption name Eval_Dir value " + f.dir));
        EXPECT_EQ(e.readLine(), line);
        ASSERT_TRUE(e.send("isready"));
        EXPECT_EQ(e.readLine(), line);
        EXPECT_EQ(e.readLine(), "readyok");
        EXPECT_EQ(startScore(e), loaded) << "the tables in use changed";
    }

    ASSERT_TRUE(e.send("setoption name Eval_Dir value " + good));
    ASSERT_TRUE(e.send("isready"));
    EXPECT_EQ(e.readLine(), "readyok");
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);
}

} // namespace
