// The option table: the exact "option" lines of the usi reply, the "setoption" cases (letter
// case, bounds, unknown names, runs of blanks, buttons, values left unchanged), the leading
// number that saturates instead of wrapping into range, and the name order.
#include <cstdint>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "search/thread.h"
#include "search/tt.h"
#include "usi/options.h"

namespace {

// Runs one "setoption" line (the words after "setoption") and returns what it printed.
std::string setoption(std::string const& rest) {
    std::ostringstream out;
    // setOption reports through std::cout, so its buffer is swapped for a local one while the
    // command runs. The swap back has to come before out is destroyed, or std::cout would keep a
    // pointer to a dead buffer.
    std::streambuf* const saved = std::cout.rdbuf(out.rdbuf());
    std::istringstream is(rest);
    setOption(is);
    std::cout.rdbuf(saved);
    return out.str();
}

class OptionsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        TT.resize(1); // as at start-up: the table exists before any option is set
        registerWithOneThread();
        Threads.init();
    }
    static void TearDownTestSuite() { Threads.exit(); }
    // GoogleTest runs this before each test, and SetoptionCases also calls it before each row. It
    // puts the option table back to its defaults and has the pool read them, undoing a thread
    // count left by an earlier test. It makes no call of its own to TT.resize.
    void SetUp() override {
        registerWithOneThread();
        Threads.readUSIOptions();
    }

    // The registered table, except that "Threads" starts at 1 so that the pool stays small.
    static void registerWithOneThread() {
        // Clearing first drops names that a test added to the shared table, such as Probe_Spin, so
        // that the checks for 21 options hold whatever ran before.
        Options.clear();
        USI::init(Options);
        Options["Threads"] = USI::Option(1, 1, 512, USI::onThreads);
    }
};

TEST(OptionLines, TheUsiReplyListsEveryOptionInNameOrderWithItsDefault) {
    USI::OptionTable table;
    USI::init(table);
    unsigned const hardware = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; the expected default is then 1,
    // and counts above 512 are cut to the option's maximum. 16 hardware threads give 16, 600 give
    // 512.
    std::string const threads = std::to_string(hardware == 0 ? 1 : hardware > 512 ? 512 : hardware);
    std::ostringstream os;
    os << table;
    // The table prints a line break before each option and none after the last. Min_Book_Score
    // precedes Minimum_Thinking_Time because names compare in lower case, where _ (95) sorts
    // before i (105).
    EXPECT_EQ(os.str(), "\noption name Best_Book_Move type check default false"
                        "\noption name Book_File type string default book/20150503/book.bin"
                        "\noption name Byoyomi_Margin type spin default 0 min 0 max 2147483647"
                        "\noption name Clear_Hash type button"
                        "\noption name Contempt type spin default 0 min -100 max 100"
                        "\noption name Eval_Dir type string default 20161007"
                        "\noption name Inc_Margin type spin default 3000 min 0 max 2147483647"
                        "\noption name Max_Book_Ply type spin default 256 min 0 max 256"
                        "\noption name Min_Book_Ply type spin default 256 min 0 max 256"
                        "\noption name Min_Book_Score type spin default -180 min -32601 max 32601"
                        "\noption name Minimum_Thinking_Time type spin default 10 min 0 max "
                        "2147483647"
                        "\noption name Move_Overhead type spin default 30 min 0 max 5000"
                        "\noption name MultiPV type spin default 1 min 1 max 594"
                        "\noption name nodestime type spin default 0 min 0 max 10000"
                        "\noption name OwnBook type check default false"
                        "\noption name PvInterval type spin default 100 min 0 max 10000"
                        "\noption name Skill_Level type spin default 20 min 0 max 20"
                        "\noption name Slow_Mover type spin default 89 min 10 max 1000"
                        "\noption name Threads type spin default " +
                            threads +
                            " min 1 max 512"
                            "\noption name USI_Hash type spin default 64 min 1 max 1048576"
                            "\noption name USI_Ponder type check default false");
    EXPECT_EQ(table.size(), 21u);
}

TEST_F(OptionsTest, SetoptionCases) {
    struct Case {
        char const* line; // after "setoption"
        char const* option;
        char const* text; // the option's text afterwards
        int value;        // its integer view afterwards
        char const* printed;
    };
    // For a spin the leading number decides acceptance, while the text is stored as sent: abc
    // counts as 0, which lies within -100 to 100, so Contempt holds the text abc with value 0. An
    // out-of-range value prints nothing and leaves the default standing. Runs of blanks between
    // words shrink to one, and a check option takes true only in lower case. The first word is
    // skipped whatever it is, so "Threads value 2" looks for an option called "value 2".
    // 18446744073709551617 is 2^64 + 1 and would wrap to an acceptable 1.
    Case const cases[] = {
        {"name usi_hash value 16", "USI_Hash", "16", 16, ""},
        {"name USI_HASH value 2", "usi_hash", "2", 2, ""},
        {"name Threads value 0", "Threads", "1", 1, ""},
        {"name Threads value 513", "Threads", "1", 1, ""},
        {"name MultiPV value 595", "MultiPV", "1", 1, ""},
        {"name MultiPV value 594", "MultiPV", "594", 594, ""},
        {"name Contempt value -100", "Contempt", "-100", -100, ""},
        {"name Contempt value -101", "Contempt", "0", 0, ""},
        {"name Contempt value abc", "Contempt", "abc", 0, ""},
        {"name Contempt value +7", "Contempt", "+7", 7, ""},
        {"name USI_Ponder value TRUE", "USI_Ponder", "false", 0, ""},
        {"name USI_Ponder value true", "USI_Ponder", "true", 1, ""},
        {"name OwnBook value true extra", "OwnBook", "false", 0, ""},
        {"name Book_File value my  books/a.bin", "Book_File", "my books/a.bin", 0, ""},
        {"name   Book_File\tvalue a", "Book_File", "a", 0, ""},
        {"name Book_File value true", "Book_File", "true", 1, ""},
        {"name Skill_Level value 10 extra", "Skill_Level", "10 extra", 10, ""},
        {"name Slow_Mover value 9", "Slow_Mover", "89", 89, ""},
        {"name USI_Hash", "USI_Hash", "64", 64, ""},
        {"name USI_Hash value", "USI_Hash", "64", 64, ""},
        {"name Min_Book_Score value -32601", "Min_Book_Score", "-32601", -32601, ""},
        {"name Min_Book_Score value 32602", "Min_Book_Score", "-180", -180, ""},
        {"name Eval_Dir value no such  dir", "Eval_Dir", "no such dir", 0,
         "info string evaluation files not loaded: directory no such dir does not exist\n"},
        {"name Clear_Hash", "Clear_Hash", "", 0, ""},
        {"name Clear_Hash value x", "Clear_Hash", "", 0, ""},
        {"Threads value 2", "Threads", "1", 1, "No such option: value 2\n"},
        {"name Foo value 1", "Threads", "1", 1, "No such option: Foo\n"},
        {"name Move Overhead value 5", "Move_Overhead", "30", 30,
         "No such option: Move Overhead\n"},
        {"name", "Threads", "1", 1, "No such option: \n"},
        {"", "Threads", "1", 1, "No such option: \n"},
        // Numbers beyond 32 and 64 bits are out of range; read modulo 2^32 or 2^64 they would
        // fall inside it.
        {"name Byoyomi_Margin value 99999999999", "Byoyomi_Margin", "0", 0, ""},
        {"name Byoyomi_Margin value 4294967296", "Byoyomi_Margin", "0", 0, ""},
        {"name Byoyomi_Margin value 2147483648", "Byoyomi_Margin", "0", 0, ""},
        {"name Byoyomi_Margin value 2147483647", "Byoyomi_Margin", "2147483647", 2147483647, ""},
        {"name USI_Hash value 18446744073709551617", "USI_Hash", "64", 64, ""},
        {"name Contempt value -18446744073709551615", "Contempt", "0", 0, ""},
        {"name Contempt value 99999999999999999999999999", "Contempt", "0", 0, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        // Each row starts from the defaults, so a refused command can be recognised by the default
        // text, such as 64 for USI_Hash, and the rows do not depend on their order.
        SetUp();
        EXPECT_EQ(setoption(c.line), c.printed);
        // The [] operator would itself insert a missing name and upset the size check below, so at
        // is used. The reference is good only until the next SetUp clears the table.
        USI::Option const& o = Options.at(c.option);
        EXPECT_EQ(std::string(o), c.text);
        EXPECT_EQ(int(o), c.value);
        EXPECT_EQ(Options.size(), 21u) << "a lookup inserted a name";
    }
}

TEST_F(OptionsTest, AnUnknownNameIsNotListedAfterwards) {
    std::ostringstream before, after;
    before << Options;
    EXPECT_EQ(setoption("name Foo value 1"), "No such option: Foo\n");
    after << Options;
    EXPECT_EQ(before.str(), after.str());
    EXPECT_EQ(Options.count("Foo"), 0u);
    EXPECT_THROW(Options.at("Foo"), std::out_of_range);
}

int handlerRuns = 0;
void countRun(USI::Option const&) { ++handlerRuns; }

TEST_F(OptionsTest, EveryAcceptedAssignmentRunsTheHandlerAndNoRefusedOneDoes) {
    Options["Probe_Spin"] = USI::Option(5, 0, 10, countRun);
    Options["Probe_Check"] = USI::Option(true, countRun);
    Options["Probe_String"] = USI::Option("a", countRun);
    Options["Probe_Button"] = USI::Option(countRun);
    EXPECT_EQ(handlerRuns, 0) << "registration runs no handler";
    struct Case {
        char const* line;
        bool runs;
    };
    // Rows build on one another, as the options are not registered again between them. Acceptance
    // rather than change triggers the handler: 5 sent to a spin already at 5 counts, 11 against a
    // maximum of 10 does not. A button needs no value and ignores one.
    Case const cases[] = {
        {"name Probe_Spin value 5", true}, // unchanged, still runs
        {"name probe_spin value 10", true},
        {"name Probe_Spin value 11", false},
        {"name Probe_Spin", false},
        {"name Probe_Check value true", true},
        {"name Probe_Check value yes", false},
        {"name Probe_String value a", true},
        {"name Probe_String", false},
        {"name Probe_Button", true},
        {"name Probe_Button value anything", true},
        {"name Probe_Nothing value 1", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        // The four probe options share one counter, so a row looks at its growth and not at its
        // total.
        int const before = handlerRuns;
        setoption(c.line);
        EXPECT_EQ(handlerRuns - before, c.runs ? 1 : 0);
    }
    // The button stays without text even after being sent a value, and the spin keeps its default
    // 5 beside the current 10, the last value accepted before 11 was refused.
    EXPECT_EQ(Options.at("Probe_Button").currentText(), "");
    EXPECT_EQ(Options.at("Probe_Spin").defaultText(), "5");
    EXPECT_EQ(Options.at("Probe_Spin").currentText(), "10");
}

TEST_F(OptionsTest, TheThreadsOptionSizesThePool) {
    // From the single thread of SetUp the sizes grow, shrink, repeat, reach the minimum and grow
    // again. Indices are checked each time because the pool must number its threads 0 to n - 1
    // after growing as well as after shrinking.
    for (int n : {4, 2, 2, 1, 3}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(setoption("name Threads value " + std::to_string(n)), "");
        ASSERT_EQ(Threads.size(), static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) EXPECT_EQ(Threads[i]->threadIndex, static_cast<std::size_t>(i));
    }
}

TEST_F(OptionsTest, TheHashSizeOptionResizesTheTable) {
    struct Case {
        char const* line;
        uint64_t clusters; // 32-byte clusters afterwards
    };
    // One unit is 1048576 bytes, and 1048576 / 32 gives 32768 clusters. The value 3 would be 98304
    // clusters but leaves 65536, a power of two. 0 is refused, a missing value changes nothing and
    // 4MB reads as 4. No reset happens between rows, so a refused one shows the size left by the
    // row before.
    Case const cases[] = {
        {"name USI_Hash value 1", 32768}, {"name usi_hash value 2", 65536},
        {"name USI_Hash value 0", 65536}, {"name USI_Hash", 65536},
        {"name USI_Hash value 3", 65536}, {"name USI_Hash value 4MB", 131072},
        {"name USI_Hash value 1", 32768},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        setoption(c.line);
        EXPECT_EQ(TT.numClusters(), c.clusters);
    }
}

TEST_F(OptionsTest, TheClearButtonClearsEveryThreadsStatistics) {
    // With two threads, a clear that reached only the main one would be caught.
    setoption("name Threads value 2");
    ASSERT_EQ(Threads.size(), 2u);
    struct Case {
        char const* line;
        bool clears;
    };
    Case const cases[] = {
        {"name Clear_Hash", true},
        {"name clear_hash value anything", true},
        {"name USI_Hash", false},
        {"name Clear Hash", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        // The non-zero marks are planted again for each row, since an accepted clear wipes them.
        // After a clear the cells must read 0 and the main thread's score InfiniteScore; a command
        // that clears nothing must leave 7, 9 and 0.
        for (Thread* th : Threads) {
            th->fromToHistory.values[Black][3][4] = 7;
            th->replyHistory.slices[5][6].values[7][8] = 9;
        }
        Threads.main()->lastSearchScore = 0;
        setoption(c.line);
        for (Thread* th : Threads) {
            EXPECT_EQ(th->fromToHistory.values[Black][3][4], c.clears ? 0 : 7);
            EXPECT_EQ(th->replyHistory.slices[5][6].values[7][8], c.clears ? 0 : 9);
        }
        EXPECT_EQ(Threads.main()->lastSearchScore, c.clears ? InfiniteScore : 0);
    }
}

TEST(LeadingNumber, ReadsTheLeadingDecimalNumberAndSaturates) {
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t Min = std::numeric_limits<int64_t>::min();
    struct Case {
        char const* text;
        int64_t value;
    };
    // Blanks before the number are skipped, one sign may follow, and digits must come directly
    // after it, so "+-1" and "- 5" both give 0. One more than Max stays at Max instead of wrapping
    // to a negative number, and one less than Min stays at Min.
    Case const cases[] = {
        {"64", 64},
        {"64MB", 64},
        {"  \t12 3", 12},
        {"-7", -7},
        {"+7", 7},
        {"-", 0},
        {"+-1", 0},
        {"- 5", 0},
        {"", 0},
        {"abc", 0},
        {"007", 7},
        {"9223372036854775807", Max},
        {"9223372036854775808", Max},
        {"18446744073709551617", Max},
        {"99999999999999999999999999", Max},
        {"-9223372036854775808", Min},
        {"-9223372036854775809", Min},
        {"-18446744073709551615", Min},
    };
    for (Case const& c : cases) EXPECT_EQ(USI::leadingNumber(c.text), c.value) << c.text;
}

TEST(OptionNames, OrderIgnoresLetterCaseThenPutsPrefixesFirst) {
    USI::CaseInsensitiveLess const less;
    struct Case {
        char const* a;
        char const* b;
        // Two flags are needed, since names that differ only in case must compare false both ways.
        // An ordered container using this comparison then takes them for one key, which lets
        // usi_hash find USI_Hash.
        bool aFirst, bFirst;
    };
    Case const cases[] = {
        {"a", "B", true, false},
        {"usi_hash", "USI_Hash", false, false},
        {"USI", "usi_hash", true, false},
        {"", "a", true, false},
        {"Z", "_", false, true}, // 'z' follows '_'; 'Z' itself would not
        {"Min_Book_Score", "Minimum_Thinking_Time", true, false},
        {"MultiPV", "nodestime", true, false},
        {"\xe9", "z", false, true}, // character codes beyond ASCII compare unsigned
    };
    for (Case const& c : cases) {
        EXPECT_EQ(less(c.a, c.b), c.aFirst) << c.a << " " << c.b;
        EXPECT_EQ(less(c.b, c.a), c.bFirst) << c.a << " " << c.b;
    }
}

} // namespace
