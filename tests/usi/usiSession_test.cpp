// Conversations with the real program through a pipe, as a front end or a person at a terminal
// holds them, for everything that needs no search: the identification block byte for byte,
// readiness, unknown commands, the stop words with nothing to stop, the position commands seen
// through "key", the debugging commands, line ends and bytes from other systems, one-shot
// mode, and "bench" without positions to search. Every read has a timeout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "support/engineLists.h"
#include "support/engineProcess.h"
#include "support/evalFiles.h"

namespace {

using engine_process::EnginePath;
using engine_process::EngineProcess;
using engine_process::Millis;

// Nothing is shared between tests: each one starts its own EngineProcess, and the fixture holds
// only static helpers. Expected keys are computed in the test process and compared as text with
// what the child program prints.
class UsiSession : public ::testing::Test {
  protected:
    // Runs once, before the first test of the suite, and sets up the engine code in the test
    // process, where keyOf builds its positions. The child programs do their own start-up.
    static void SetUpTestSuite() { engine_lists::initEngine(); }

    // A session with a small table and one thread, so that start-up stays quick.
    static void start(EngineProcess& e) {
        // A failed ASSERT here leaves only start(), not the calling test, which runs on against a
        // session that is not ready. The missing Eval_Dir makes every load of the evaluation files
        // fail, and the bench test counts on that message.
        ASSERT_TRUE(engine_process::startSession(
            e, {{"USI_Hash", "1"}, {"Threads", "1"}, {"Eval_Dir", "no/such/dir"}}));
    }
    // Sends the command, then "isready"; the lines before "readyok" are the command's reply
    // (without what the isready itself says about the evaluation files).
    static std::vector<std::string> reply(EngineProcess& e, std::string const& command) {
        // The "isready" works as a fence: a command that prints nothing gives an empty list at
        // once instead of a wait for a timeout. EXPECT is used because ASSERT cannot stand in a
        // function that returns a value. When no "readyok" comes the result is empty too, but the
        // failure has been recorded by then.
        EXPECT_TRUE(e.send(command));
        EXPECT_TRUE(e.send("isready"));
        auto lines = engine_process::readToReadyok(e);
        EXPECT_TRUE(lines.has_value()) << "no readyok after " << command;
        if (!lines) return {};
        return *lines;
    }
    // Gives the key as decimal text, the form in which the program prints it.
    static std::string keyOf(std::string const& sfen) {
        return std::to_string(engine_lists::positionFromSfen(sfen).positionKey());
    }
};

// The whole block with a newline after each line, so it can be compared both with lines joined
// again and with the raw output of one-shot mode. Only the default of Threads depends on the
// machine, so it is computed.
std::string expectedUsiBlock() {
    // hardware_concurrency() may return 0 when the number is unknown. The result is held within
    // the option's own range: 0 gives 1, 8 stays 8, 1024 gives 512.
    const unsigned hardware = std::max(1u, std::min(512u, std::thread::hardware_concurrency()));
    return "id name VORTAINE 1.25\n"
           "id author the vortaine developers\n"
           "\n"
           "option name Best_Book_Move type check default false\n"
           "option name Book_File type string default book/20150503/book.bin\n"
           "option name Byoyomi_Margin type spin default 0 min 0 max 2147483647\n"
           "option name Clear_Hash type button\n"
           "option name Contempt type spin default 0 min -100 max 100\n"
           "option name Eval_Dir type string default 20161007\n"
           "option name Inc_Margin type spin default 3000 min 0 max 2147483647\n"
           "option name Max_Book_Ply type spin default 256 min 0 max 256\n"
           "option name Min_Book_Ply type spin default 256 min 0 max 256\n"
           "option name Min_Book_Score type spin default -180 min -32601 max 32601\n"
           "option name Minimum_Thinking_Time type spin default 10 min 0 max 2147483647\n"
           "option name Move_Overhead type spin default 30 min 0 max 5000\n"
           "option name MultiPV type spin default 1 min 1 max 594\n"
           "option name nodestime type spin default 0 min 0 max 10000\n"
           "option name OwnBook type check default false\n"
           "option name PvInterval type spin default 100 min 0 max 10000\n"
           "option name Skill_Level type spin default 20 min 0 max 20\n"
           "option name Slow_Mover type spin default 89 min 10 max 1000\n"
           "option name Threads type spin default " +
           std::to_string(hardware) +
           " min 1 max 512\n"
           "option name USI_Hash type spin default 64 min 1 max 1048576\n"
           "option name USI_Ponder type check default false\n"
           "usiok\n";
}

// The second "usi" comes after USI_Hash was set to 2 and must still show 64, since the block lists
// defaults and not current values.
TEST_F(UsiSession, UsiBlockIsExactAndShowsDefaultsAfterSettings) {
    EngineProcess e(EnginePath);
    ASSERT_TRUE(e.send("usi"));
    auto first = e.readUntil([](std::string const& l) { return l == "usiok"; });
    ASSERT_TRUE(first);
    std::string text;
    for (auto const& l : *first) text += l + "\n";
    EXPECT_EQ(text, expectedUsiBlock());

    ASSERT_TRUE(e.send("setoption name USI_Hash value 2"));
    ASSERT_TRUE(e.send("setoption name Foo value 1"));
    // An accepted setting prints nothing, so the first line to arrive must be the answer to Foo. A
    // line from the USI_Hash setting would be read here instead and fail the comparison.
    EXPECT_EQ(e.readLine(), "No such option: Foo");
    ASSERT_TRUE(e.send("usi"));
    auto second = e.readUntil([](std::string const& l) { return l == "usiok"; });
    ASSERT_TRUE(second);
    std::string again;
    for (auto const& l : *second) again += l + "\n";
    EXPECT_EQ(again, expectedUsiBlock());
    // Ends the session without "quit": the end of input alone must lead to exit status 0.
    e.closeInput();
    EXPECT_EQ(e.waitExit(), 0);
}

// Every load that fails says so in one line before the command goes on: each "isready" (before
// its "readyok") and each "Eval_Dir" setting. The default directory, missing here, is named at
// every "isready".
TEST_F(UsiSession, EvaluationFilesThatDoNotLoadAreNamedOncePerLoad) {
    // The scratch directory is also the program's working directory, so the relative default
    // 20161007 cannot be found there, wherever the test itself is run from.
    ScratchDir dir;
    std::vector<EvalFault> faults = writeEvalFaults(dir.path());
    // For the root the file name must follow a single slash, not two.
    faults.push_back({"the root", "/", "/KPP_synthesized.bin does not exist"});
    faults.push_back({"a device", "/dev/null", "/dev/null is not a directory"});
    EngineProcess e(EnginePath, {}, dir.str());
    // Asking twice shows that a failed load is tried and named again. Each readLine takes exactly
    // one line, so a message printed twice would turn up where "readyok" is expected.
    auto twoReadies = [&e](std::string const& line) {
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(e.send("isready"));
            EXPECT_EQ(e.readLine(), line);
            EXPECT_EQ(e.readLine(), "readyok");
        }
    };
    // Must come before the loop, while no Eval_Dir has been set and the default still holds.
    twoReadies(std::string(engine_process::EvalNotLoaded) + "directory 20161007 does not exist");
    for (EvalFault const& f : faults) {
        SCOPED_TRACE(f.what);
        std::string const line = engine_process::EvalNotLoaded + f.problem;
        ASSERT_TRUE(e.send("setoption name Eval_Dir value " + f.dir));
        // The setting loads at once and gives its own line before any "isready", so each fault is
        // named three times in all: once here and twice in twoReadies.
        EXPECT_EQ(e.readLine(), line);
        twoReadies(line);
    }
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);
    // Catches any line left over after the last "readyok", which the reads above would not see.
    EXPECT_EQ(e.readToEnd(), "");
}

TEST_F(UsiSession, UnknownCommandsAreEchoedAsReadAndStopWordsWithoutASearchSayNothing) {
    EngineProcess e(EnginePath);
    start(e);
    struct Row {
        std::string sent;
        std::vector<std::string> expected;
    };
    // The row with a zero byte gives its length, 5, because a plain literal would end at the zero.
    // A backslash that was sent is not doubled, so a sent "\x41" looks just like an escape. In
    // "setoption Threads value 2" the first word is taken for "name" whatever it says, which
    // leaves "value 2" as the option's name. Threads value 0 lies below the minimum and is passed
    // over silently.
    const Row rows[] = {
        {"", {"unknown command: "}},
        // Control bytes come back escaped as \xNN, everything else as sent.
        {std::string("wh\0at", 5), {"unknown command: wh\\x00at"}},
        {"\x1b[2Jclear\x7f", {"unknown command: \\x1b[2Jclear\\x7f"}},
        {"Stop\tnow\rplease\x01", {"unknown command: Stop\\x09now\\x0dplease\\x01"}},
        {"back\\slash ~ \\x41", {"unknown command: back\\slash ~ \\x41"}},
        {"   ", {"unknown command:    "}},
        {"Stop", {"unknown command: Stop"}},
        {"usi-ok now", {"unknown command: usi-ok now"}},
        {"\tgo\t", {}}, // a tab separates words like a blank: an empty "go" would search
        {"stop", {}},
        {"ponderhit", {}},
        {"gameover win", {}},
        {"stop now please", {}},
        {"usinewgame", {}},
        {"setoption name Threads value 0", {}},
        {"setoption Threads value 2", {"No such option: value 2"}},
        {"\xe3\x81\x82 \xff\x80", {"unknown command: \xe3\x81\x82 \xff\x80"}},
        {"setoption name \xff\xfe value 1", {"No such option: \xff\xfe"}},
    };
    for (auto const& row : rows) {
        if (row.sent == "\tgo\t") continue; // searches need their own test
        SCOPED_TRACE(row.sent);
        // The whole reply is compared, so an empty list demands that the command print nothing at
        // all.
        EXPECT_EQ(reply(e, row.sent), row.expected);
    }
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);
}

TEST_F(UsiSession, LinesEndingInCarriageReturnReadAsSent) {
    EngineProcess e(EnginePath);
    start(e);
    ASSERT_TRUE(e.sendRaw("isready\r\n"));
    auto ready = engine_process::readToReadyok(e);
    ASSERT_TRUE(ready);
    EXPECT_TRUE(ready->empty());
    // Both commands go out in one write. "position" says nothing when it succeeds, so the next
    // line is the key, and it matches only if both moves were played.
    ASSERT_TRUE(e.sendRaw("position startpos moves 7g7f 3c3d\r\nkey\r\n"));
    EXPECT_EQ(e.readLine(),
              keyOf("lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 2"));
    ASSERT_TRUE(e.sendRaw("frob\r\n"));
    // A carriage return inside a line is echoed as \x0d, as the test above shows; one at the end
    // of the line must vanish from the echo.
    EXPECT_EQ(e.readLine(), "unknown command: frob");
    // Book_File takes a value with a blank in it without a word, so the first line back belongs to
    // Nope.
    ASSERT_TRUE(e.sendRaw("setoption name Book_File value a b\r\nsetoption name Nope\r\n"));
    EXPECT_EQ(e.readLine(), "No such option: Nope");
    ASSERT_TRUE(e.sendRaw("quit\r\n"));
    EXPECT_EQ(e.waitExit(), 0);
}

// One command and its outcome. With sfenAfter set, the command is silent and the key becomes that
// of sfenAfter. Without it the key must not change, and a command containing "sfen" must print one
// refusal line, while any other stays silent.
struct PositionRow {
    const char* what;
    const char* command;
    const char* sfenAfter; // nullptr: the position before the command stays
    // The whole reply to a refused SFEN ("position" gives the text its words, each followed by
    // one blank); nullptr: only its beginning is checked.
    const char* refusal = nullptr;
};

TEST_F(UsiSession, PositionCommandsSeenThroughTheKey) {
    // The gold in hand gives the refused rows their force: G*5b is legal in this position, so if
    // the moves after a bad SFEN were replayed on the old board, the key would change. The same
    // holds for 5i5h in the control byte row.
    const std::string before = "4k4/9/9/9/9/9/9/9/4K4 b G 1";
    // After 7g7f the second 7g7f finds White to move and 7g empty, so replay stops there and 3c3d
    // is never played: the expected position has White to move. In the rank LNSGKGS10 seven pieces
    // and the 1 make eight squares, and the 0 adds none. A refusal quotes the text only up to
    // "moves".
    const PositionRow rows[] = {
        {"start position", "position startpos", DefaultStartPositionSFEN},
        {"two moves", "position startpos moves 7g7f 3c3d",
         "lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 2"},
        {"the word after startpos is skipped", "position startpos 7g7f", DefaultStartPositionSFEN},
        {"an illegal move ends the moves", "position startpos moves 7g7f 7g7f 3c3d",
         "lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 1"},
        {"sfen with a drop", "position sfen 4k4/9/9/9/9/9/9/9/4K4 b G 1 moves G*5b",
         "4k4/4G4/9/9/9/9/9/9/4K4 w - 1"},
        {"nonsense", "position nonsense", nullptr},
        {"no word", "position", nullptr},
        {"a refused SFEN replays nothing", "position sfen 4k4/9/9/9/9/9/9/9/4K4 q G 1 moves G*5b",
         nullptr},
        {"a piece off the board", "position sfen lnsgkgsnl1p/9/9/9/9/9/9/9/4K4 b - 1", nullptr},
        {"high bytes in the SFEN", "position sfen \xff\xfe\xfd/9/9/9/9/9/9/9/4K4 b - 1", nullptr},
        {"a rank of eight squares",
         "position sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGS10 b - 1", nullptr},
        {"a rank of seven squares",
         "position sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGS b - 1", nullptr},
        {"a doubled promotion mark",
         "position sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSN++L b - 1",
         nullptr},
        {"a promotion mark without a piece",
         "position sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL+ b - 1", nullptr},
        {"a hand count without a piece", "position sfen 4k4/9/9/9/9/9/9/9/4K4 b 2 1", nullptr},
        {"high bytes in a move", "position startpos moves 7g7f \xe3\x81\x82 3c3d",
         "lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 1"},
        {"a digit 0", "position sfen 4k4/9/9/9/90/9/9/9/4K4 b - 1", nullptr,
         "incorrect SFEN string : 4k4/9/9/9/90/9/9/9/4K4 b - 1 "},
        {"two digits in a row", "position sfen 4k4/9/9/9/54/9/9/9/4K4 b - 1", nullptr,
         "incorrect SFEN string : 4k4/9/9/9/54/9/9/9/4K4 b - 1 "},
        {"two side letters", "position sfen 4k4/9/9/9/9/9/9/9/4K4 bw - 1", nullptr,
         "incorrect SFEN string : 4k4/9/9/9/9/9/9/9/4K4 bw - 1 "},
        {"no side letter", "position sfen 4k4/9/9/9/9/9/9/9/4K4 x - 1", nullptr,
         "incorrect SFEN string : 4k4/9/9/9/9/9/9/9/4K4 x - 1 "},
        {"a hand letter twice", "position sfen 4k4/9/9/9/9/9/9/9/4K4 b PP 1", nullptr,
         "incorrect SFEN string : 4k4/9/9/9/9/9/9/9/4K4 b PP 1 "},
        {"a hand letter twice with counts", "position sfen 4k4/9/9/9/9/9/9/9/4K4 b 2P3P 1", nullptr,
         "incorrect SFEN string : 4k4/9/9/9/9/9/9/9/4K4 b 2P3P 1 "},
        {"a control byte", "position sfen 4k4/9/9/9/9/9/9/9/4K4\x01 b - 1 moves 5i5h", nullptr,
         "incorrect SFEN string : 4k4/9/9/9/9/9/9/9/4K4\\x01 b - 1 "},
    };
    EngineProcess e(EnginePath);
    start(e);
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row starts from the same position, so a row that goes wrong does not spoil the
        // next. The key is checked before the command as well, or "unchanged" would prove nothing.
        reply(e, "position sfen " + before);
        EXPECT_EQ(reply(e, "key"), std::vector<std::string>{keyOf(before)});
        const std::vector<std::string> said = reply(e, row.command);
        // The exact text is checked first; the check by prefix serves the refused rows that give
        // no text of their own.
        if (row.refusal) {
            EXPECT_EQ(said, std::vector<std::string>{row.refusal});
            for (std::string const& line : said)
                EXPECT_FALSE(engine_process::hasControlByte(line)) << line;
        } else if (row.sfenAfter == nullptr &&
                   std::string(row.command).find("sfen") != std::string::npos) {
            ASSERT_EQ(said.size(), 1u) << "one SFEN error line";
            EXPECT_EQ(said[0].rfind("incorrect SFEN string : ", 0), 0u) << said[0];
        } else {
            EXPECT_TRUE(said.empty());
        }
        EXPECT_EQ(reply(e, "key"),
                  std::vector<std::string>{keyOf(row.sfenAfter ? row.sfenAfter : before)});
    }
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);
}

TEST_F(UsiSession, DebuggingCommands) {
    EngineProcess e(EnginePath);
    start(e);
    const std::string startKey = keyOf(DefaultStartPositionSFEN);
    // Asked before any "position" command: a new session already stands on the start position.
    EXPECT_EQ(reply(e, "key"), std::vector<std::string>{startKey});

    const std::vector<std::string> board = reply(e, "d");
    // One line of file numbers, nine ranks, the side to move, a blank line and the key make 13.
    // Both hands are empty here and add no line.
    ASSERT_EQ(board.size(), 13u);
    EXPECT_EQ(board[0], "'  9  8  7  6  5  4  3  2  1");
    EXPECT_EQ(board[1], "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY");
    EXPECT_EQ(board[9], "P9+KY+KE+GI+KI+OU+KI+GI+KE+KY");
    EXPECT_EQ(board[10], "+");
    EXPECT_EQ(board[11], "");
    EXPECT_EQ(board[12], "key = " + startKey);

    EXPECT_EQ(reply(e, "t"), std::vector<std::string>{"None"});
    reply(e, "position sfen 4k4/9/4P4/9/9/9/9/9/4K4 b G 1");
    // The pawn on 5c guards 5b, so the gold dropped there is mate in one. In the answer 00 stands
    // for a piece from the hand, 52 is the square and KI the gold.
    EXPECT_EQ(reply(e, "t"), std::vector<std::string>{"0052KI"});

    // In check from the rook on 1i: only the three king steps off its rank.
    reply(e, "position sfen 4k4/9/9/9/9/9/9/9/4K3r b - 1");
    const std::vector<std::string> speed = reply(e, "s");
    // The board and key take 13 lines; the elapsed time, the number of moves and the list of moves
    // make 16. The "times/s" line may come as a seventeenth.
    ASSERT_GE(speed.size(), 16u);
    EXPECT_EQ(speed[0], "'  9  8  7  6  5  4  3  2  1");
    const size_t printed = 12; // the board without a hand: 12 lines and the key
    EXPECT_EQ(speed[printed], "key = " + keyOf("4k4/9/9/9/9/9/9/9/4K3r b - 1"));
    size_t i = printed + 1;
    ASSERT_EQ(speed[i].rfind("elapsed = ", 0), 0u);
    EXPECT_EQ(speed[i].substr(speed[i].size() - 7), " [msec]");
    // "elapsed = " is ten characters long, as is "times/s = " below; stol stops at the blank
    // before "[msec]".
    const long ms = std::stol(speed[i].substr(10));
    ++i;
    // The rate is the result of a division by the milliseconds, so the line is left out when the
    // time rounds to 0. Otherwise the division must match to the last digit: 2000 msec gives
    // 2500000.
    if (ms != 0) {
        ASSERT_EQ(speed[i].rfind("times/s = ", 0), 0u);
        EXPECT_EQ(std::stoull(speed[i].substr(10)), 5000000000ull / ms);
        ++i;
    }
    // Exactly two lines must remain, wherever i stands after the optional line: the count and the
    // moves.
    ASSERT_EQ(speed.size(), i + 2);
    EXPECT_EQ(speed[i], "num of moves = 3");
    std::vector<std::string> moves;
    // Each move takes eight characters, six for the move and two for ", ", which follows the last
    // one too. Three moves make 24 characters.
    for (size_t at = 0; at < speed[i + 1].size(); at += 8) {
        EXPECT_EQ(speed[i + 1].substr(at + 6, 2), ", ");
        moves.push_back(speed[i + 1].substr(at, 6));
    }
    // Sorted, because the order in which the moves are generated is not under test.
    std::sort(moves.begin(), moves.end());
    EXPECT_EQ(moves, (std::vector<std::string>{"5948OU", "5958OU", "5968OU"}));
    ASSERT_TRUE(e.send("quit"));
    EXPECT_EQ(e.waitExit(), 0);
}

// Two separate processes and the test process must agree, so a key that depended on anything
// random or on the run itself would fail here.
TEST_F(UsiSession, KeyOfTheStartPositionIsTheSameOnEveryRun) {
    std::string keys[2];
    for (auto& key : keys) {
        EngineProcess e(EnginePath, {"key"});
        auto out = e.readToEnd();
        ASSERT_TRUE(out);
        key = *out;
        EXPECT_EQ(e.waitExit(), 0);
    }
    EXPECT_EQ(keys[0], keyOf(DefaultStartPositionSFEN) + "\n");
    EXPECT_EQ(keys[0], keys[1]);
}

TEST_F(UsiSession, OneShotModeRunsTheArgumentsAsOneCommand) {
    EngineProcess usi(EnginePath, {"usi"});
    auto block = usi.readToEnd();
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, expectedUsiBlock());
    EXPECT_EQ(usi.waitExit(), 0);

    // The text is the arguments joined, each followed by a blank.
    EngineProcess unknown(EnginePath, {"what", "is", "this"});
    // The blank before the newline is the one that follows the last argument. readToEnd gives an
    // optional, and an empty one equals no string, so a failed read fails here too.
    EXPECT_EQ(unknown.readToEnd(), "unknown command: what is this \n");
    EXPECT_EQ(unknown.waitExit(), 0);
}

// A benchmark.sfen that cannot be read is named with the reason; an empty one says nothing.
TEST_F(UsiSession, BenchWithoutPositionsAppliesItsSettingsAndSaysWhyItCannotRead) {
    enum class File { Missing, Directory, Unreadable, Empty };
    struct Row {
        File file;
        std::string said; // empty: no line
    };
    std::vector<Row> rows = {
        {File::Missing, "info string benchmark not run: benchmark.sfen does not exist"},
        {File::Directory, "info string benchmark not run: benchmark.sfen is not a regular file"},
        {File::Empty, ""},
    };
    // For root the open would succeed despite the missing permissions, and the expected message
    // would never come.
    if (::geteuid() != 0) // root may read any file
        rows.push_back({File::Unreadable, "info string benchmark not run: benchmark.sfen cannot "
                                          "be opened: Permission denied"});
    for (Row const& row : rows) {
        SCOPED_TRACE(row.said.empty() ? "empty benchmark.sfen" : row.said);
        ScratchDir dir;
        std::filesystem::path const file = dir.path() / "benchmark.sfen";
        if (row.file == File::Directory) std::filesystem::create_directory(file);
        // The temporary stream creates the empty file and closes it at once; the permissions can
        // only be taken away after that.
        if (row.file == File::Unreadable || row.file == File::Empty) std::ofstream{file};
        if (row.file == File::Unreadable)
            std::filesystem::permissions(file, std::filesystem::perms::none);
        // The program looks for benchmark.sfen in its working directory, so each row gets a fresh
        // one that holds only what the row asks for.
        EngineProcess e(EnginePath, {}, dir.str());
        start(e);
        // Its load of the evaluation files fails as every load here does, and says so.
        std::vector<std::string> expected = {std::string(engine_process::EvalNotLoaded) +
                                                 "directory no/such/dir does not exist",
                                             "No such option: Max_Random_Score_Diff"};
        // The order counts: first the failed load, then the unknown option, last the reason for
        // not running. The "isready" that ends reply() fails to load as well, but its line is left
        // out there, so the one expected here is from "bench".
        if (!row.said.empty()) expected.push_back(row.said);
        EXPECT_EQ(reply(e, "bench"), expected);
        ASSERT_TRUE(e.send("quit"));
        EXPECT_EQ(e.waitExit(), 0);

        // As the only argument: the benchmark runs and the program ends.
        EngineProcess oneShot(EnginePath, {"bench"}, dir.str());
        // Compares all output up to the end, so for an empty benchmark.sfen the two messages must
        // be everything the program prints.
        EXPECT_EQ(oneShot.readToEnd(), std::string(engine_process::EvalNotLoaded) +
                                           "directory 20161007 does not exist\n"
                                           "No such option: Max_Random_Score_Diff\n" +
                                           (row.said.empty() ? "" : row.said + "\n"));
        EXPECT_EQ(oneShot.waitExit(), 0);
    }
}

} // namespace
