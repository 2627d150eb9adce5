// The main thread's answer to a "go" through the real pool: no legal move, the entering-king
// declaration, the book, the vote, the ponder move, and the end of a pondering or infinite
// search, including the race of "ponderhit" against the search's own end.
#include "search/mainThread.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

#include "book/book.h"
#include "search/nyugyoku.h"
#include "search/thread.h"
#include "search/timeManagement.h"
#include "search/tt.h"
#include "support/bookFiles.h"
#include "support/deadline.h"
#include "support/evalFiles.h"
#include "support/positionCheck.h"
#include "support/searchRun.h"
#include "support/testPositions.h"

namespace {

using book_files::legalMove;
using position_check::fromSFEN;
using search_run::freshLimits;
using search_run::runSearch;
using search_run::setOption;

// White to move and mated: the gold on 1b, held by the pawn on 1c.
constexpr char const* Mated = "8k/8G/8P/9/9/9/9/9/K8 w - 1";
// Black's king in camp with both rooks, both bishops, four golds and four silvers there.
constexpr char const* EnteringKing = "RRBBGGGG1/SSSSK4/9/9/9/9/9/9/4k4 b - 1";

// Works on its own copy and keeps the order of the other lines, so a test can compare the whole
// rest of an answer exactly. The two time lines are matched by prefix, since the numbers after it
// depend on the limits; a list without them comes back unchanged.
std::vector<std::string> withoutTimeLines(std::vector<std::string> lines) {
    std::erase_if(lines, [](std::string const& l) {
        return l.rfind("info string optimum_search_time = ", 0) == 0 ||
               l.rfind("info string maximum_search_time = ", 0) == 0;
    });
    return lines;
}

// Reads the flag under the thread's own sleepMutex and lets the lock go on return. A true answer
// may therefore be out of date at once; a test that needs the search to be still there must first
// know that nothing can end it.
bool searching(Thread* th) {
    std::lock_guard<WinMutex> lock(th->sleepMutex);
    return th->isSearching;
}

// Each test starts from one thread, known options and an empty table. A test that needs more
// threads or a book sets that up itself, and must put back whatever SetUp does not reset, such as
// nodestime.
class MainThreadTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { search_run::initEngine(1); }
    void SetUp() override {
        search_run::initEngine(1);
        // With both book plies at 256 the drawn book ply can only be 256, so tests may expect the
        // text "book_ply 256". MultiPV 1 and Skill_Level 20 are the settings under which the vote
        // among threads takes place.
        for (auto [name, value] : {std::pair{"OwnBook", "false"},
                                   {"Min_Book_Ply", "256"},
                                   {"Max_Book_Ply", "256"},
                                   {"Min_Book_Score", "-180"},
                                   {"MultiPV", "1"},
                                   {"Skill_Level", "20"},
                                   {"Best_Book_Move", "false"}})
            setOption(name, value);
        // Entries stored by an earlier test could otherwise supply a move or a score to this one.
        TT.clear();
    }
    // Writes the file before any option names it, and turns OwnBook on last. The options stay set
    // until the next SetUp, which switches OwnBook off again but leaves Book_File as it is.
    void useBook(std::vector<book_files::Entry> const& entries) {
        book_files::writeBook(dir.path() / "book.bin", entries);
        setOption("Book_File", (dir.path() / "book.bin").string());
        setOption("OwnBook", "true");
    }
    ScratchDir dir;
    Position start = fromSFEN(test_positions::Start);
};

TEST_F(MainThreadTest, EveryAnswerBeginsWithTheTwoTimeLines) {
    // One position for each way to answer without the book: no legal move, the declaration, and an
    // ordinary search to depth 1.
    for (char const* sfen : {Mated, EnteringKing, test_positions::Start}) {
        Search::LimitsType limits = freshLimits();
        limits.depthLimit = 1;
        std::vector<std::string> lines = runSearch(fromSFEN(sfen), limits);
        // Guards the indexing below: two time lines and the answer are the least there can be.
        ASSERT_GE(lines.size(), 3u) << sfen;
        EXPECT_EQ(lines[0].rfind("info string optimum_search_time = ", 0), 0u) << sfen;
        EXPECT_EQ(lines[1].rfind("info string maximum_search_time = ", 0), 0u) << sfen;
        // Counts by the prefix without a space, so a bare "bestmove" would count too. One such
        // line, together with the check that the last line is one, means nothing is printed after
        // the answer.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](std::string const& l) { return l.rfind("bestmove", 0) == 0; }),
                  1)
            << sfen;
        EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << sfen;
    }
}

TEST_F(MainThreadTest, NoLegalMoveResigns) {
    Search::LimitsType limits = freshLimits();
    EXPECT_EQ(withoutTimeLines(runSearch(fromSFEN(Mated), limits)),
              (std::vector<std::string>{"info depth 0 score mate 0", "bestmove resign"}));
    // With no root move there is no searched value to report, and -InfiniteScore stands for that.
    // A book answer is expected to leave the same value.
    EXPECT_EQ(Threads.main()->lastSearchScore, -InfiniteScore);
    // A searchmoves list with no legal move leaves no root move either.
    Move notLegalHere = legalMove(fromSFEN(test_positions::Opening), "2e2d");
    // The move comes from another position, so here it matches no legal move and the root list
    // ends up empty. The answer is then the same as for a mated king, although the start position
    // has plenty of moves.
    EXPECT_EQ(withoutTimeLines(runSearch(start, limits, {notLegalHere})),
              (std::vector<std::string>{"info depth 0 score mate 0", "bestmove resign"}));
}

TEST_F(MainThreadTest, TheEnteringKingDeclaresWithoutABookLine) {
    Position pos = fromSFEN(EnteringKing);
    // Checked first, so that a failure below points at the main thread's order of steps and not at
    // the declaration rule.
    ASSERT_TRUE(nyugyoku(pos));
    // The book holds a playable move for this very position, so "bestmove win" shows that the
    // declaration is tried before the book. The exact comparison also rules out a book_ply line.
    useBook({{Book::bookKey(pos), static_cast<uint16_t>(legalMove(pos, "5b4c").value()), 1, 0}});
    EXPECT_EQ(withoutTimeLines(runSearch(pos, freshLimits())),
              (std::vector<std::string>{"bestmove win"}));
}

TEST_F(MainThreadTest, ABookMoveAnswersFromTheBook) {
    useBook({book_files::entryOf(start, "2g2f", 3, 45)});
    // The stored score 45 is printed as cp 50: it is converted to the output's unit and not copied
    // from the file.
    EXPECT_EQ(withoutTimeLines(runSearch(start, freshLimits())),
              (std::vector<std::string>{"info string book_ply 256", "info score cp 50 pv 2g2f",
                                        "bestmove 2g2f"}));
    EXPECT_EQ(Threads.main()->lastSearchScore, -InfiniteScore);
}

TEST_F(MainThreadTest, ABookSentinelScoreReadsAsAMateInOne) {
    useBook({book_files::entryOf(start, "2g2f", 1, InfiniteScore)});
    std::vector<std::string> lines = withoutTimeLines(runSearch(start, freshLimits()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "info score mate 1 pv 2g2f");
}

// The book has a move for the start position throughout. Each case takes away one condition for
// using it, and the last part restores them all to show that the same book does answer.
TEST_F(MainThreadTest, WithoutTheBookMoveTheEngineSearches) {
    useBook({book_files::entryOf(start, "2g2f", 3, 45)});
    struct Case {
        char const* what;
        char const* ownBook;
        char const* minPly;
        char const* maxPly;
        Position pos;
        std::vector<Move> searchMoves;
    };
    // Replaces the final character of the start SFEN, its move number, so the board stays the same
    // and only the game ply differs.
    Position later =
        fromSFEN(std::string(test_positions::Start)
                     .replace(std::string(test_positions::Start).size() - 1, 1, "3")); // ply 4
    std::vector<Case> cases = {
        {"book off", "false", "256", "256", start, {}},
        {"searchmoves without the book move",
         "true",
         "256",
         "256",
         start,
         {legalMove(start, "7g7f")}},
        {"game ply beyond the book depth", "true", "3", "3", later, {}},
    };
    for (Case const& c : cases) {
        setOption("OwnBook", c.ownBook);
        setOption("Min_Book_Ply", c.minPly);
        setOption("Max_Book_Ply", c.maxPly);
        Search::LimitsType limits = freshLimits();
        limits.depthLimit = 1;
        std::vector<std::string> lines = withoutTimeLines(runSearch(c.pos, limits, c.searchMoves));
        ASSERT_FALSE(lines.empty()) << c.what;
        // The book_ply line is expected even with the book off. As both options are equal in each
        // case, the number drawn has to be minPly.
        EXPECT_EQ(lines[0], std::string("info string book_ply ") + c.minPly) << c.what;
        // A line that begins with "info score " is how a book answer is printed, as
        // ABookMoveAnswersFromTheBook shows, so finding none means the move was searched.
        for (std::string const& l : lines)
            EXPECT_NE(l.rfind("info score ", 0), 0u) << c.what << ": " << l;
        // With a single searchmoves entry the result is known in advance; in the other cases any
        // searched move will do.
        if (!c.searchMoves.empty()) {
            EXPECT_EQ(lines.back(), "bestmove 7g7f") << c.what;
        }
    }
    // The game ply within the book depth: from the book.
    setOption("Min_Book_Ply", "4");
    // The limit is inclusive: ply 4 with a book depth of 4 still uses the book. The entry was
    // written for the start position and is found here too, so the game ply plays no part in the
    // lookup.
    setOption("Max_Book_Ply", "4");
    EXPECT_EQ(withoutTimeLines(runSearch(later, freshLimits())).back(), "bestmove 2g2f");
}

// The first pair has the minimum above the maximum, and both pairs must give plies from 2 to 10.
// OwnBook is off, as the ply is drawn and printed regardless.
TEST_F(MainThreadTest, BookDepthIsDrawnBetweenTheTwoOptionsInEitherOrder) {
    for (auto [minPly, maxPly] : {std::pair{"10", "2"}, {"2", "10"}}) {
        setOption("Min_Book_Ply", minPly);
        setOption("Max_Book_Ply", maxPly);
        std::vector<int> seen;
        // If the nine values are equally likely, thirty draws that all agree are practically
        // impossible, so the check for more than one distinct value does not fail by chance.
        for (int i = 0; i < 30; ++i) {
            Search::LimitsType limits = freshLimits();
            limits.depthLimit = 1;
            std::vector<std::string> lines = withoutTimeLines(runSearch(start, limits));
            ASSERT_EQ(lines[0].rfind("info string book_ply ", 0), 0u);
            // 21 is the length of "info string book_ply ", so the number starts there.
            int ply = std::stoi(lines[0].substr(21));
            EXPECT_GE(ply, 2);
            EXPECT_LE(ply, 10);
            seen.push_back(ply);
        }
        // std::unique drops only neighbouring duplicates, so the list is sorted first; the
        // distance to its result is then the number of distinct plies.
        std::sort(seen.begin(), seen.end());
        EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 1);
    }
}

// Crosses both kinds of waiting search with a position that has a move to search and one that has
// none. Even an immediate resignation has to be held back until the stop.
TEST_F(MainThreadTest, PonderingAndInfiniteAnswersWaitForStop) {
    for (bool ponder : {true, false}) {
        for (char const* sfen : {Mated, test_positions::Start}) {
            Search::LimitsType limits = freshLimits();
            if (ponder)
                limits.pondering = 1;
            else
                limits.infiniteSearch = 1;
            // Lets the search run out of work by itself, so what keeps the answer back is the wait
            // and not a search still going on.
            limits.depthLimit = 1;
            // Set up before the search starts, so that no early output escapes it.
            search_run::StdoutCapture capture;
            Threads.startThinking(fromSFEN(sfen), limits, {});
            // This flag shows that the main thread has finished its work and come to the wait.
            // Looking for a missing "bestmove" any earlier would prove nothing.
            search_run::waitUntil([] { return Search::Signals.stopAtPonderhit.load(); },
                                  "the search asking to stop at the ponder hit");
            // Nothing but stopNow can end the search now.
            EXPECT_TRUE(searching(Threads.main()));
            EXPECT_EQ(capture.text().find("bestmove"), std::string::npos) << sfen;
            search_run::stopSearch();
            // The answer is printed by the search's own thread, so the output is complete only
            // after the search has ended.
            search_run::waitForSearch();
            std::vector<std::string> lines = capture.lines();
            if (std::string(sfen) == Mated)
                EXPECT_EQ(lines.back(), "bestmove resign");
            else
                EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u);
        }
    }
}

TEST_F(MainThreadTest, AStopFromAPollEndsTheSearchButNotTheWaitOfAnInfiniteOne) {
    // "go infinite depth 1 nodes 1": the main thread completes depth 1 before any poll may stop
    // it, then waits for its answer to be wanted. A helper still searching then polls and
    // reaches the node limit; this thread's checkTime stands for that helper's. That stops the
    // search, but only "stop" ends the wait.
    for (int round = 0; round < 20; ++round) {
        Search::LimitsType limits = freshLimits();
        limits.infiniteSearch = 1;
        limits.depthLimit = 1;
        limits.nodeLimit = 1;
        search_run::StdoutCapture capture;
        Threads.startThinking(start, limits, {});
        search_run::waitUntil([] { return Search::Signals.stopAtPonderhit.load(); },
                              "the search asking to stop at the ponder hit");
        // Makes sure that the stop seen two lines below comes from this call of checkTime and from
        // nothing earlier.
        ASSERT_FALSE(Search::Signals.stopNow.load());
        checkTime();
        ASSERT_TRUE(Search::Signals.stopNow.load());
        // The two flags differ in meaning: a limit found by a poll sets stopNow alone, while
        // stopRequested stays clear. The wait must not take the first for the second, or an
        // infinite search would answer without being asked.
        EXPECT_FALSE(Search::Signals.stopRequested.load());
        // Nothing ends the wait now: the search must still be there after a while.
        EXPECT_FALSE(deadline::until([] { return !searching(Threads.main()); },
                                     std::chrono::milliseconds(200)))
            << round;
        EXPECT_EQ(capture.text().find("bestmove"), std::string::npos) << round;
        search_run::stopSearch();
        search_run::waitForSearch(std::chrono::seconds(20));
        std::vector<std::string> lines = capture.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << round;
    }
}

TEST_F(MainThreadTest, PonderhitRacingTheEndOfTheSearchNeverHangs) {
    // The command loop's "ponderhit" at every moment of the search's end: before it asks to
    // stop at the ponder hit, while it asks, and while it waits.
    for (int i = 0; i < 400; ++i) {
        Search::LimitsType limits = freshLimits();
        limits.pondering = 1;
        limits.depthLimit = 1;
        // Alternates between an answer that needs no search and one after a depth 1 search, as the
        // two reach their end at different moments.
        Position pos = fromSFEN(i % 2 ? Mated : test_positions::Start);
        search_run::StdoutCapture capture;
        // The busy loop that follows runs 0 steps in round 0, 7919 in round 1 and 997794 in round
        // 126, then wraps to 5713 in round 127. The fence in it keeps the compiler from removing
        // the empty loop.
        Threads.startThinking(pos, limits, {});
        // A different moment each round, down to single instructions.
        for (int k = 0; k < (i * 7919) % 1000000; ++k)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        // Does what the command loop does: it stops the search only when told to. On false the
        // search has to end by itself, so if both sides missed each other the wait below would
        // never see an answer.
        if (Search::ponderhitStopsSearch()) search_run::stopSearch();
        search_run::waitForSearch(std::chrono::seconds(30));
        std::vector<std::string> lines = capture.lines();
        ASSERT_FALSE(lines.empty());
        ASSERT_EQ(lines.back().rfind("bestmove ", 0), 0u) << i;
    }
}

TEST_F(MainThreadTest, PonderhitAndTheRequestToStopAtItSeeEachOtherInEitherOrder) {
    // Each side stores its own flag and then reads the other's. The two "within" orders run one
    // side whole between the two steps of the other: a side that read before it stored would
    // miss the other there.
    enum class Order {
        PonderhitFirst,
        RequestFirst,
        RequestWithinPonderhit,
        PonderhitWithinRequest
    };
    struct Case {
        char const* what;
        bool infinite;
        Order order;
        // True means the search goes on waiting for a stop; false means it may give its answer
        // now.
        bool searchWaits;    // what askToStopAtPonderhit answers
        bool ponderhitStops; // what ponderhitStopsSearch answers
    };
    Case cases[] = {
        // The search looked at pondering before the ponder hit cleared it, and asks after.
        {"ponderhit between the search's look and its request", false, Order::PonderhitFirst, false,
         false},
        {"ponderhit after the request", false, Order::RequestFirst, true, true},
        {"the request after pondering is cleared, before the ponder hit reads it", false,
         Order::RequestWithinPonderhit, false, true},
        {"the ponder hit after the request is stored, before the search reads pondering", false,
         Order::PonderhitWithinRequest, false, true},
        // "go ponder infinite": after the ponder hit it is an infinite search, which only "stop"
        // ends, whichever side came first.
        {"infinite: only stop ends it, also after a ponder hit", true, Order::PonderhitFirst, true,
         false},
        {"infinite, request first", true, Order::RequestFirst, true, false},
        {"infinite, the request within the ponder hit", true, Order::RequestWithinPonderhit, true,
         false},
        {"infinite, the ponder hit within the request", true, Order::PonderhitWithinRequest, true,
         false},
    };
    for (Case const& c : cases) {
        // No search is running here, so the shared limits and flags can be set by hand and both
        // sides called from this one thread, which makes each order repeatable.
        Search::Limits = freshLimits();
        Search::Limits.pondering = 1;
        Search::Limits.infiniteSearch = c.infinite;
        // The request stores this flag in each order, so without the reset the next case would
        // start with a request already made.
        Search::Signals.stopAtPonderhit = false;
        bool waits = false, stops = false;
        // The two calls are wrapped so that either can be run alone or handed to the other, which
        // runs it between its own two steps.
        auto request = [&] { waits = Search::askToStopAtPonderhit(); };
        auto ponderhit = [&] { stops = Search::ponderhitStopsSearch(); };
        switch (c.order) {
        case Order::PonderhitFirst:
            // The ponder hit clears pondering and finds no request, so it stops nothing. The
            // request then finds pondering cleared and does not wait, unless the search is
            // infinite.
            ponderhit();
            request();
            break;
        case Order::RequestFirst:
            // The request is stored while pondering is still set, so the search waits; the ponder
            // hit then finds the request and has to stop it, unless the search is infinite.
            request();
            ponderhit();
            break;
        case Order::RequestWithinPonderhit:
            // Pondering is cleared, the whole request runs and sees that, then the ponder hit
            // reads the stored request. Both sides notice, so the search does not wait and a stop
            // is sent as well, which does no harm.
            stops = Search::ponderhitStopsSearch(request);
            break;
        case Order::PonderhitWithinRequest:
            // The mirror image: the request is stored, the whole ponder hit runs and finds it,
            // then the request reads pondering as cleared and does not wait.
            waits = Search::askToStopAtPonderhit(ponderhit);
            break;
        }
        EXPECT_EQ(waits, c.searchWaits) << c.what;
        EXPECT_EQ(stops, c.ponderhitStops) << c.what;
        EXPECT_EQ(Search::Limits.pondering.load(), 0) << c.what;
        // Never both miss: a search that waits is stopped, or only "stop" may end it.
        EXPECT_TRUE(!waits || stops || c.infinite) << c.what;
    }
    // The last case leaves the request set, and other tests here take a set flag to mean that
    // their own search has come to its wait.
    Search::Signals.stopAtPonderhit = false;
}

TEST_F(MainThreadTest, VoteAmongPreparedThreadResults) {
    search_run::initEngine(3);
    struct Case {
        char const* what;
        Depth depth[3];
        Score score[3];
        std::size_t winner;
    };
    // The vote starts from thread 0 and moves to a helper whose depth is at least that of the best
    // so far and whose score is strictly higher. With depths 5, 6, 5 and scores 10, 20, 30, helper
    // 1 takes over, and helper 2 then fails on depth 5 against 6 despite its better score.
    Case cases[] = {
        {"a deeper helper with a higher score", {5, 6, 0}, {10, 20, -InfiniteScore}, 1},
        {"an equal depth is enough", {5, 5, 0}, {10, 20, -InfiniteScore}, 1},
        {"an equal score is not", {5, 6, 0}, {10, 10, -InfiniteScore}, 0},
        {"a shallower helper is not", {5, 4, 0}, {10, 90, -InfiniteScore}, 0},
        {"each compares with the best so far", {5, 6, 5}, {10, 20, 30}, 1},
        {"the last one wins from the earlier", {5, 5, 6}, {10, 20, 30}, 2},
        {"a shallower one is skipped, a later one still wins", {5, 4, 5}, {10, 50, 20}, 2},
    };
    for (Case const& c : cases) {
        for (std::size_t i = 0; i < 3; ++i) {
            // No search runs: the three fields the vote is tested on are filled in directly. All
            // threads hold the same move, so the result is compared by thread and not by move.
            Thread* th = Threads[i];
            th->rootMoveList.assign(1, Search::RootMove(legalMove(start, "7g7f")));
            th->rootMoveList[0].score = c.score[i];
            th->finishedDepth = c.depth[i];
        }
        EXPECT_EQ(Search::votedThread(), Threads[c.winner]) << c.what;
    }
    search_run::initEngine(1);
}

// Starts from a state in which the vote takes place, then breaks one condition at a time and
// restores it before the next, so each false has a single cause.
TEST_F(MainThreadTest, VoteOnlyAfterARealSearchAtFullStrength) {
    MainThread* mt = Threads.main();
    mt->rootMoveList.assign(1, Search::RootMove(legalMove(start, "7g7f")));
    mt->easyMoveTaken = false;
    Search::Limits.depthLimit = 0;
    EXPECT_TRUE(Search::votes(*mt, true));
    EXPECT_FALSE(Search::votes(*mt, false));
    setOption("MultiPV", "2");
    EXPECT_FALSE(Search::votes(*mt, true));
    setOption("MultiPV", "1");
    // One below the 20 used for full strength, so the smallest handicap is already enough to rule
    // out the vote.
    setOption("Skill_Level", "19");
    EXPECT_FALSE(Search::votes(*mt, true));
    setOption("Skill_Level", "20");
    Search::Limits.depthLimit = 3;
    EXPECT_FALSE(Search::votes(*mt, true));
    Search::Limits.depthLimit = 0;
    mt->easyMoveTaken = true;
    EXPECT_FALSE(Search::votes(*mt, true));
    mt->easyMoveTaken = false;
    // A root list that holds only NoMove is what stands for a position without a legal move, and
    // it leaves nothing to vote on.
    mt->rootMoveList.assign(1, Search::RootMove(NoMove));
    EXPECT_FALSE(Search::votes(*mt, true));
}

TEST_F(MainThreadTest, NodesAsTimeChargesAnAnswerWithoutSearchOnlyItsIncrement) {
    // A helper still holds the node count of an earlier search; an answer for which no helper
    // searched must not take those nodes off the game's budget again.
    search_run::initEngine(2);
    setOption("nodestime", "10");
    useBook(
        {{Book::bookKey(start), static_cast<uint16_t>(legalMove(start, "2g2f").value()), 3, 45}});
    struct Case {
        char const* what;
        Position pos;
        char const* answer;
    };
    Case cases[] = {
        {"a book move", start, "bestmove 2g2f"},
        {"no legal move", fromSFEN(Mated), "bestmove resign"},
        {"the declaration", fromSFEN(EnteringKing), "bestmove win"},
    };
    for (Case const& c : cases) {
        // Plays and takes back one move 500 times on the helper's own root position, which raises
        // that thread's node count without starting a search.
        Position& helperRoot = Threads[1]->rootPosition;
        helperRoot = start;
        Move const m = legalMove(start, "7g7f");
        for (int i = 0; i < 500; ++i) {
            StateInfo st;
            helperRoot.doMove(m, st);
            helperRoot.undoMove(m);
        }
        // Confirms that the leftover nodes are really there; without them the budget check below
        // would pass for the wrong reason.
        ASSERT_GE(Threads.nodes_searched(), 500u) << c.what;
        Time.nodeBudget = 1000000;
        Search::LimitsType limits = freshLimits();
        // Both colours get the same clock, because White is to move in the mated position and
        // Black in the other two.
        limits.remainingTime[Black] = limits.remainingTime[White] = 60000;
        limits.increment[Black] = limits.increment[White] = 100;
        EXPECT_EQ(withoutTimeLines(runSearch(c.pos, limits)).back(), c.answer) << c.what;
        // The increment of 100 ms is worth 100 * 10 = 1000 nodes, which gives 1001000. Charging
        // the helper's 500 old nodes as well would leave at most 1000500.
        EXPECT_EQ(Time.nodeBudget, 1000000 + 100 * 10) << c.what;
    }
    // SetUp does not touch nodestime or the budget, so later tests would otherwise count their
    // time in nodes.
    setOption("nodestime", "0");
    Time.nodeBudget = 0;
    search_run::initEngine(1);
}

TEST_F(MainThreadTest, NodesAsTimeBudgetNeverGoesBelowZero) {
    setOption("nodestime", "10");
    struct Case {
        char const* what;
        int64_t budgetBefore;
        bool overspends;
    };
    // The increment adds 3 * 10 = 30 nodes. A budget of 20 thus allows 50 in all, and a search of
    // more than 50 nodes would take it below zero, so it ends at 0; the large budget ends at
    // 1000000030 less the nodes searched.
    Case cases[] = {
        {"a search that overspends leaves nothing", 20, true},
        {"one within the budget leaves the rest and the increment", 1000000000, false},
    };
    for (Case const& c : cases) {
        Time.nodeBudget = c.budgetBefore;
        Search::LimitsType limits = freshLimits();
        limits.remainingTime[Black] = limits.remainingTime[White] = 60000;
        limits.increment[Black] = limits.increment[White] = 3;
        limits.depthLimit = 3;
        std::vector<std::string> lines = runSearch(start, limits);
        ASSERT_EQ(lines.back().rfind("bestmove ", 0), 0u) << c.what;
        // Read after the search has ended, so this is the same total that was charged to the
        // budget.
        int64_t const nodes = static_cast<int64_t>(Threads.nodes_searched());
        ASSERT_GT(nodes, 50) << c.what; // more than the budget and the increment
        EXPECT_EQ(Time.nodeBudget, c.overspends ? 0 : c.budgetBefore + 30 - nodes) << c.what;
    }
    setOption("nodestime", "0");
    Time.nodeBudget = 0;
}

TEST_F(MainThreadTest, PonderMoveOnlyWhenTheTableHoldsALegalOne) {
    Move first = legalMove(start, "7g7f");
    // The ponder move is looked up in the position after the root move, so the cases store their
    // entries under this position's key.
    Position after = start;
    StateInfo st;
    after.doMove(first, st);
    struct Case {
        char const* what;
        bool stored;
        uint16_t tableMove;
        char const* ponder; // nullptr: none
    };
    // The table keeps only 16 bits of a move, so what it returns may not fit the position. Each
    // unusable word must leave the variation at the root move alone.
    Case cases[] = {
        {"a legal reply", true, legalMove(after, "3c3d").low16(), "3c3d"},
        {"a drop nobody can make", true, static_cast<uint16_t>(40 | ((80 + 1) << 7)), nullptr},
        {"Black's move, with White to move", true, legalMove(start, "2g2f").low16(), nullptr},
        {"no move stored", true, 0, nullptr},
        {"nothing stored", false, 0, nullptr},
    };
    for (Case const& c : cases) {
        // Without this, the entry of the case before would still be found and the "nothing stored"
        // case would test something else.
        TT.clear();
        if (c.stored) {
            bool found;
            TTSlot* slot = TT.probe(after.positionKey(), found);
            slot->store(after.positionKey(), 0, ExactBound, 5, Move(c.tableMove), 0);
        }
        Search::RootMove rm(first);
        Position pos = start;
        EXPECT_EQ(rm.extractPonderFromTT(pos), c.ponder != nullptr) << c.what;
        // Also guards the read of pv[1] below, which exists only when a ponder move was added.
        ASSERT_EQ(rm.pv.size(), c.ponder ? 2u : 1u) << c.what;
        if (c.ponder) {
            EXPECT_EQ(rm.pv[1].toUSI(), c.ponder) << c.what;
        }
        // The lookup has to play the root move on the caller's position, and must take it back
        // whether or not it finds a reply.
        EXPECT_EQ(pos.toSFEN(), start.toSFEN()) << c.what;
    }
    // With no root move there is no position to look up, so the answer is false.
    Search::RootMove none(NoMove);
    EXPECT_FALSE(none.extractPonderFromTT(start));
}

} // namespace
