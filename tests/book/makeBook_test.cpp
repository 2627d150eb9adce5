// The "b" command through a pipe to the real program (VORTAINE_ENGINE_PATH), in a scratch
// working directory: game records written by the test, the book.bin it writes read back entry
// by entry, the messages, and the number of scoring searches (one "bestmove" each). A large
// Byoyomi_Margin keeps every scoring search to a few milliseconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "book/book.h"
#include "search/common.h"
#include "support/bookFiles.h"
#include "support/engineLists.h"
#include "support/engineProcess.h"
#include "support/evalFiles.h"
#include "support/testPositions.h"

namespace {

namespace fs = std::filesystem;
using engine_process::EnginePath;
using engine_process::EngineProcess;

// A book entry as the test expects it: the position as USI moves from the start, the move.
struct Expected {
    std::vector<std::string> before;
    std::string move;
    uint16_t count;
};

Position after(std::vector<std::string> const& moves, std::deque<StateInfo>& states) {
    Position pos = engine_lists::positionFromSfen(test_positions::Start);
    for (std::string const& m : moves) {
        states.emplace_back();
        pos.doMove(book_files::legalMove(pos, m), states.back());
    }
    return pos;
}

// The file the maker should write: by key ascending, within a key in the given order.
std::vector<book_files::Entry> expectedFile(std::vector<Expected> const& expected) {
    std::vector<book_files::Entry> out;
    for (Expected const& e : expected) {
        std::deque<StateInfo> states;
        Position pos = after(e.before, states);
        Move m = book_files::legalMove(pos, e.move);
        out.push_back({Book::bookKey(pos), static_cast<uint16_t>(m.value() & 0x7fff), e.count, 0});
    }
    std::stable_sort(
        out.begin(), out.end(),
        [](book_files::Entry const& a, book_files::Entry const& b) { return a.key < b.key; });
    return out;
}

std::string describe(std::vector<book_files::Entry> const& entries) {
    std::string s;
    for (auto const& e : entries)
        s += std::to_string(e.key) + " " + std::to_string(e.move) + " x" + std::to_string(e.count) +
             " score " + std::to_string(e.score) + "\n";
    return s;
}

std::string fileBytes(fs::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool startsWith(std::string const& s, char const* prefix) { return s.rfind(prefix, 0) == 0; }

// The names in the directory that begin with "book.bin." (the maker's temporary files, and any
// file the test put there).
std::vector<std::string> bookSiblings(fs::path const& dir) {
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(dir)) {
        std::string const name = entry.path().filename().string();
        if (startsWith(name, "book.bin.")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class MakeBook : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { engine_lists::initEngine(); }

    void SetUp() override {
        ASSERT_TRUE(engine_process::startSession(engine, {{"USI_Hash", "1"},
                                                          {"Threads", "1"},
                                                          {"Eval_Dir", "no/such/dir"},
                                                          {"Byoyomi_Margin", "995"}}));
    }

    // Runs "b" with the given record text (nullptr: the words after "b" as given) and returns
    // the command's output: everything before the "readyok" of an "isready" sent after it,
    // without that isready's own line about the evaluation files.
    std::vector<std::string> make(char const* records, std::string const& args = "games.txt") {
        if (records) {
            std::ofstream out(dir.path() / "games.txt", std::ios::binary | std::ios::trunc);
            out << records;
        }
        engine.send("b" + (args.empty() ? std::string() : " " + args));
        engine.send("isready");
        auto lines = engine_process::readToReadyok(engine);
        EXPECT_TRUE(lines.has_value()) << "no readyok after b";
        if (!lines) return {};
        return *lines;
    }

    std::vector<book_files::Entry> written() const {
        return book_files::readBook(dir.path() / "book.bin");
    }

    ScratchDir dir;
    EngineProcess engine{EnginePath, {}, dir.str()};
};

long searches(std::vector<std::string> const& out) {
    return std::count_if(out.begin(), out.end(),
                         [](std::string const& l) { return startsWith(l, "bestmove "); });
}

bool has(std::vector<std::string> const& out, std::string const& line) {
    return std::find(out.begin(), out.end(), line) != out.end();
}

TEST_F(MakeBook, RecordsAsATable) {
    struct Case {
        char const* what;
        char const* records;
        std::vector<Expected> entries;
        long searchCount;
        std::vector<std::string> messages; // lines the output must hold
    };
    std::vector<Case> cases = {
        {"Black recorded",
         "a b c d 1\n7776FU3334FU2726FU\n",
         {{{}, "7g7f", 1}, {{"7g7f", "3c3d"}, "2g2f", 1}},
         2,
         {"book making was done"}},
        {"White recorded", "a b c d 2\n7776FU3334FU2726FU\n", {{{"7g7f"}, "3c3d", 1}}, 1, {}},
        {"no side: replayed, an illegal move still reported",
         "a b c d 0\n7776FU7776FU\n",
         {},
         0,
         {"!!! Illegal move = 7776FU !!!", "book making was done"}},
        {"no fifth word", "a b c\n7776FU\n", {}, 0, {"book making was done"}},
        {"the same game twice: count 2 and no second search",
         "a b c d 1\n7776FU3334FU2726FU\na b c d 1\n7776FU3334FU2726FU\n",
         {{{}, "7g7f", 2}, {{"7g7f", "3c3d"}, "2g2f", 2}},
         2,
         {}},
        {"CR LF records: the CR is a last chunk, the entries stay",
         "a b c d 1\r\n7776FU3334FU2726FU\r\n",
         {{{}, "7g7f", 1}, {{"7g7f", "3c3d"}, "2g2f", 1}},
         2,
         {"!!! Illegal move = \\x0d !!!"}},
        {"a length that is no multiple of six",
         "a b c d 1\n7776FU33\n",
         {{{}, "7g7f", 1}},
         1,
         {"!!! Illegal move = 33 !!!"}},
        {"a header without moves after a game: that game is still written",
         "a b c d 1\n7776FU3334FU2726FU\na b c d 1\n",
         {{{}, "7g7f", 1}, {{"7g7f", "3c3d"}, "2g2f", 1}},
         2,
         {"!!! header only !!!"}},
        {"two move orders reach one position",
         "a b c d 1\n7776FU3334FU2726FU8384FU2625FU\na b c d 1\n2726FU3334FU7776FU8384FU6978KI\n",
         {{{}, "7g7f", 1},
          {{}, "2g2f", 1},
          {{"7g7f", "3c3d"}, "2g2f", 1},
          {{"2g2f", "3c3d"}, "7g7f", 1},
          {{"7g7f", "3c3d", "2g2f", "8c8d"}, "2f2e", 1},
          {{"7g7f", "3c3d", "2g2f", "8c8d"}, "6i7h", 1}},
         6,
         {}},
        {"counts decide the order, equal counts keep their first appearance",
         "a b c d 1\n7776FU\na b c d 1\n5756FU\na b c d 1\n2726FU\na b c d 1\n2726FU\n",
         {{{}, "2g2f", 2}, {{}, "7g7f", 1}, {{}, "5g5f", 1}},
         3,
         {}},
        {"an empty file", "", {}, 0, {"book making was done"}},
    };
    for (Case const& c : cases) {
        std::vector<std::string> out = make(c.records);
        std::vector<book_files::Entry> got = written();
        std::vector<book_files::Entry> want = expectedFile(c.entries);
        ASSERT_EQ(got.size(), want.size()) << c.what << "\n" << describe(got);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].key, want[i].key) << c.what << " entry " << i;
            EXPECT_EQ(got[i].move, want[i].move) << c.what << " entry " << i;
            EXPECT_EQ(got[i].count, want[i].count) << c.what << " entry " << i;
            EXPECT_GT(got[i].score, -InfiniteScore) << c.what;
            EXPECT_LT(got[i].score, InfiniteScore) << c.what;
        }
        EXPECT_EQ(searches(out), c.searchCount) << c.what;
        for (std::string const& m : c.messages) EXPECT_TRUE(has(out, m)) << c.what << ": " << m;
        EXPECT_EQ(has(out, "book making was done"), true) << c.what;
        EXPECT_EQ(bookSiblings(dir.path()), std::vector<std::string>{}) << c.what;
    }
}

// A file that merely has the name a temporary file might have is someone else's: "b" leaves it
// as it was, writes the book beside it and leaves no file of its own behind. The book gets the
// mode of any new file.
TEST_F(MakeBook, FilesNamedLikeItsTemporaryFileAreNotTouched) {
    std::string const mine = "a file of someone else's";
    for (char const* name : {"book.bin.tmp", "book.bin.XXXXXX"})
        std::ofstream(dir.path() / name, std::ios::binary) << mine;
    std::vector<std::string> const before = bookSiblings(dir.path());
    std::vector<std::string> out = make("a b c d 1\n7776FU\n");
    EXPECT_TRUE(has(out, "book making was done"));
    EXPECT_EQ(written().size(), 1u);
    EXPECT_EQ(bookSiblings(dir.path()), before);
    for (char const* name : {"book.bin.tmp", "book.bin.XXXXXX"})
        EXPECT_EQ(fileBytes(dir.path() / name), mine) << name;
    mode_t const mask = ::umask(0); // the engine inherited this process's mask
    ::umask(mask);
    EXPECT_EQ(static_cast<unsigned>(fs::status(dir.path() / "book.bin").permissions()),
              0666u & ~static_cast<unsigned>(mask));
}

TEST_F(MakeBook, TheSameInputWritesTheSameBytes) {
    char const* records = "a b c d 1\n7776FU3334FU2726FU\na b c d 1\n5756FU\na b c d 1\n"
                          "2726FU3334FU7776FU\n";
    make(records);
    std::string first = fileBytes(dir.path() / "book.bin");
    make(records);
    std::string again = fileBytes(dir.path() / "book.bin");
    std::vector<book_files::Entry> entries = written();
    ASSERT_EQ(entries.size(), 5u);
    // Scores are searched anew and may differ; keys, moves and counts may not.
    for (std::size_t i = 0; i < first.size(); i += 16)
        EXPECT_EQ(first.substr(i, 12), again.substr(i, 12)) << "entry " << i / 16;
}

TEST_F(MakeBook, RefusedInputLeavesTheBookAlone) {
    book_files::writeBook(dir.path() / "book.bin", {{1, 2, 3, 4}});
    std::string before = fileBytes(dir.path() / "book.bin");
    fs::create_directory(dir.path() / "adir");
    struct Case {
        char const* args;
        char const* message;
    };
    for (Case c : {Case{"", "I cannot open "}, Case{"adir", "I cannot open adir"},
                   Case{"missing.txt", "I cannot open missing.txt"}}) {
        std::vector<std::string> out = make(nullptr, c.args);
        EXPECT_EQ(out, std::vector<std::string>{c.message}) << c.args;
        EXPECT_EQ(fileBytes(dir.path() / "book.bin"), before) << c.args;
    }
}

TEST_F(MakeBook, AFailedWriteIsReportedAndNotCalledDone) {
    fs::create_directory(dir.path() / "book.bin"); // nothing can be renamed onto it
    std::vector<std::string> out = make("a b c d 1\n7776FU\n");
    EXPECT_TRUE(has(out, "I cannot write book.bin"));
    EXPECT_FALSE(has(out, "book making was done"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "book.bin"));
    EXPECT_EQ(bookSiblings(dir.path()), std::vector<std::string>{}) << "the temporary file stays";
}

TEST_F(MakeBook, TheLoopsPositionIsKeptAndTheBookIsPlayedFrom) {
    std::deque<StateInfo> states;
    std::string const keyAfter7g7f = std::to_string(after({"7g7f"}, states).positionKey());
    engine.send("position startpos moves 7g7f");
    for (char const* records : {"a b c d 1\n2726FU3334FU\n", "a b c d 2\n2726FU3334FU\na b\n"}) {
        make(records);
        engine.send("key");
        auto key = engine.readLine();
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(*key, keyAfter7g7f) << records;
    }
    // Round trip: the book just written answers a go.
    make("a b c d 1\n2726FU3334FU\n");
    engine.send("setoption name OwnBook value true");
    engine.send("setoption name Book_File value book.bin");
    engine.send("setoption name Min_Book_Score value -32601");
    engine.send("position startpos");
    engine.send("go btime 1000 wtime 1000");
    auto lines = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(lines.has_value());
    // A ponder move from the table may follow.
    EXPECT_TRUE(startsWith(lines->back(), "bestmove 2g2f")) << lines->back();
    EXPECT_TRUE(std::any_of(lines->begin(), lines->end(), [](std::string const& l) {
        return startsWith(l, "info score ") && l.ends_with(" pv 2g2f");
    }));
}

TEST_F(MakeBook, ScoringSearchesIgnoreTheBook) {
    // A book that answers White after 7g7f; scoring 7g7f must search instead, or it would keep
    // the sentinel score.
    make("a b c d 2\n7776FU3334FU\n");
    fs::rename(dir.path() / "book.bin", dir.path() / "white.bin");
    engine.send("setoption name OwnBook value true");
    engine.send("setoption name Book_File value white.bin");
    engine.send("setoption name Min_Book_Score value -32601");
    std::vector<std::string> out = make("a b c d 1\n7776FU\n");
    for (std::string const& l : out) EXPECT_FALSE(startsWith(l, "info score ")) << l;
    std::vector<book_files::Entry> entries = written();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_LT(entries[0].score, MateBoundScore);
    EXPECT_GT(entries[0].score, -MateBoundScore);
    // The option is as it was: the book answers White again.
    engine.send("position startpos moves 7g7f");
    engine.send("go btime 1000 wtime 1000");
    auto lines = engine.readUntilPrefix("bestmove");
    ASSERT_TRUE(lines.has_value());
    EXPECT_TRUE(startsWith(lines->back(), "bestmove 3c3d")) << lines->back();
}

} // namespace
