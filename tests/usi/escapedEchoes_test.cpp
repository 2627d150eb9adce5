// Every reply that repeats text from outside (a command's words, a file name, a line of a file)
// shows its control bytes as \xNN, as the reply to an unknown command does, so that nothing the
// front end sent or a file held reaches its text channel raw. Conversations with the real
// program through a pipe; every read has a timeout.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/engineProcess.h"
#include "support/evalFiles.h"

namespace {

using engine_process::EnginePath;
using engine_process::EngineProcess;
using engine_process::hasControlByte;

// The bytes that must never come back raw, inside a name or a line.
constexpr char Raw[] = "a\x01z\x7f";
constexpr char Escaped[] = "a\\x01z\\x7f";

struct Row {
    std::string what;
    std::string fileName; // written into the working directory first, unless empty
    std::string fileText;
    std::vector<std::string> commands;
    bool searches; // the last command searches: its bestmove comes before "isready"
    std::string expected;
};

TEST(EscapedEchoes, RepliesThatRepeatOutsideTextEscapeItsControlBytes) {
    std::string const raw = Raw;
    std::string const escaped = Escaped;
    // A mated position answers at once, whatever the limits.
    std::string const mated = "sfen 8k/8G/8P/9/9/9/9/9/K8 w - 1 moves ";
    Row const rows[] = {
        {"unknown option",
         "",
         "",
         {"setoption name " + raw + " value 1"},
         false,
         "No such option: " + escaped},
        {"evaluation directory",
         "",
         "",
         {"setoption name Eval_Dir value " + raw},
         false,
         std::string(engine_process::EvalNotLoaded) + "directory " + escaped + " does not exist"},
        {"book maker's missing records", "", "", {"b " + raw}, false, "I cannot open " + escaped},
        {"book maker's illegal move",
         "games.txt",
         "a b c d 1\n77" + raw + "\n",
         {"b games.txt"},
         false,
         "!!! Illegal move = 77" + escaped + " !!!"},
        {"book file",
         "",
         "",
         {"setoption name OwnBook value true", "setoption name Book_File value " + raw,
          "go depth 1"},
         true,
         "info string book file not opened: " + escaped + " does not exist"},
        {"benchmark line", "benchmark.sfen", mated + raw + "\n", {"bench"}, true, mated + escaped},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        if (!row.fileName.empty()) std::ofstream(dir.path() / row.fileName) << row.fileText;
        EngineProcess e(EnginePath, {}, dir.str());
        ASSERT_TRUE(engine_process::startSession(
            e, {{"USI_Hash", "16"}, {"Threads", "1"}, {"Eval_Dir", "no/such/dir"}}));
        for (std::string const& c : row.commands) ASSERT_TRUE(e.send(c));
        std::vector<std::string> lines;
        if (row.searches) {
            auto answer = e.readUntilPrefix("bestmove ");
            ASSERT_TRUE(answer.has_value()) << "no bestmove";
            lines = *answer;
        }
        ASSERT_TRUE(e.send("isready"));
        auto rest = e.readUntil([](std::string const& l) { return l == "readyok"; });
        ASSERT_TRUE(rest.has_value()) << "no readyok";
        lines.insert(lines.end(), rest->begin(), rest->end());
        EXPECT_NE(std::count(lines.begin(), lines.end(), row.expected), 0) << row.expected;
        for (std::string const& l : lines) EXPECT_FALSE(hasControlByte(l)) << l;
        ASSERT_TRUE(e.send("quit"));
        EXPECT_EQ(e.waitExit(), 0);
    }
}

} // namespace
