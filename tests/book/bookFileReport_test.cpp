// A book file that cannot be read, seen by a front end through a pipe to the real program: the
// search says why in one line, goes on as with no book, and says it again only after something
// changed. Every read has a timeout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bookFiles.h"
#include "support/engineLists.h"
#include "support/engineProcess.h"
#include "support/evalFiles.h"
#include "support/referenceRules.h"
#include "support/testPositions.h"
#include "support/usiSearchChecks.h"

namespace {

namespace fs = std::filesystem;
using engine_process::EnginePath;
using engine_process::EngineProcess;

constexpr char NotOpened[] = "info string book file not opened: ";

class BookFileReport : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { engine_lists::initEngine(); }

    // The book lines of one "go depth 1" from the start position; a failed test unless it ends
    // in a legal bestmove.
    std::vector<std::string> bookLinesOfOneSearch() {
        EXPECT_TRUE(engine.send("position startpos"));
        EXPECT_TRUE(engine.send("go depth 1"));
        auto lines = engine.readUntilPrefix("bestmove ");
        EXPECT_TRUE(lines.has_value()) << "no bestmove";
        if (!lines) return {};
        EXPECT_EQ(usi_search::judge(reference::Board::fromSfen(test_positions::Start),
                                    usi_search::bestmoveText(lines->back())),
                  "");
        std::vector<std::string> said;
        for (std::string const& l : *lines)
            if (l.find("book file") != std::string::npos || l.rfind("info score ", 0) == 0)
                said.push_back(l);
        return said;
    }

    ScratchDir dir;
    EngineProcess engine{EnginePath, {}, dir.str()};
};

TEST_F(BookFileReport, AFileThatCannotBeReadIsSaidOnceUntilAFileOpens) {
    // A book with a move for the start position: a name that reached it would play from it.
    Position start = engine_lists::positionFromSfen(test_positions::Start);
    book_files::writeBook(dir.path() / "book.bin", {book_files::entryOf(start, "2g2f", 1, 0)});
    book_files::writeBook(dir.path() / "empty.bin", {});
    fs::create_directory(dir.path() / "adir");
    struct Row {
        std::string bookFile;
        std::string reason;
    };
    std::vector<Row> rows = {
        {"missing.bin", "missing.bin does not exist"},
        {"adir", "adir is not a regular file"},
        {"book.bin/x", "book.bin/x does not exist"},
        // The system would read only the part before the NUL, the real book.
        {std::string("book.bin\0x", 10), "book.bin\\x00x does not exist"},
    };
    if (::geteuid() != 0) { // root may read any file
        book_files::writeBook(dir.path() / "locked.bin", {});
        fs::permissions(dir.path() / "locked.bin", fs::perms::none);
        rows.push_back({"locked.bin", "locked.bin cannot be opened: Permission denied"});
    }
    ASSERT_TRUE(engine_process::startSession(
        engine,
        {{"USI_Hash", "16"}, {"Threads", "1"}, {"Eval_Dir", "no/such/dir"}, {"OwnBook", "true"}}));
    // Each row begins after the previous row's name failed: a new name is said at once.
    for (Row const& row : rows) {
        SCOPED_TRACE(row.reason);
        std::vector<std::string> const once = {NotOpened + row.reason};
        ASSERT_TRUE(engine.send("setoption name Book_File value " + row.bookFile));
        EXPECT_EQ(bookLinesOfOneSearch(), once);
        EXPECT_EQ(bookLinesOfOneSearch(), std::vector<std::string>{}) << "said again";
        // A file that opens, then the failing name again: said again.
        ASSERT_TRUE(engine.send("setoption name Book_File value empty.bin"));
        EXPECT_EQ(bookLinesOfOneSearch(), std::vector<std::string>{});
        ASSERT_TRUE(engine.send("setoption name Book_File value " + row.bookFile));
        EXPECT_EQ(bookLinesOfOneSearch(), once);
    }
    // The book itself still answers.
    ASSERT_TRUE(engine.send("setoption name Book_File value book.bin"));
    EXPECT_EQ(bookLinesOfOneSearch(), std::vector<std::string>{"info score cp 0 pv 2g2f"});
    ASSERT_TRUE(engine.send("quit"));
    EXPECT_EQ(engine.waitExit(), 0);
}

} // namespace
