// The "position" and "go" parsers on their own: what each command line leaves in the game
// position, the state stack and the limits of a search. The conversations through the real
// program are in usiSession_test.cpp.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "search/common.h"
#include "search/timeManagement.h"
#include "support/engineLists.h"
#include "usi/goCommand.h"
#include "usi/positionCommand.h"

namespace {

class PositionGoTest : public ::testing::Test {
  protected:
    // Runs once before the suite's first test, so the engine's set-up is done before a Position is
    // built.
    static void SetUpTestSuite() { engine_lists::initEngine(); }
};

const std::string Start = DefaultStartPositionSFEN;
// The last field of the SFEN text written by toSFEN counts pairs of moves from 1, not single
// moves: it is still 1 after 7g7f, becomes 2 after 3c3d and is 3 after the five moves of a later
// test. Expected texts have to follow that.
const std::string AfterTwo = "lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 2";
// Differs from the start position, so a command that leaves the position alone can be told from
// one that sets startpos.
const std::string Other = "4k4/9/9/9/9/9/9/9/4K4 b P 1";

struct PositionRow {
    const char* what;
    const char* words;  // after "position"
    std::string sfen;   // the position afterwards
    size_t states;      // records in the state stack afterwards
    bool stackReplaced; // a new stack was made
};

TEST_F(PositionGoTest, PositionWordsGiveThePositionAndItsStates) {
    // Only an accepted start position replaces the game; a refused one leaves position and stack
    // as they were and its moves unplayed. Once replaced, the stack holds one record for each move
    // played, and the list stops at the first bad word: "7g7f 7g7f 3c3d" plays one move and does
    // not get to 3c3d. The word after startpos is taken as "moves" without a look, so "startpos
    // 7g7f" plays nothing.
    const PositionRow rows[] = {
        {"two moves", "startpos moves 7g7f 3c3d", AfterTwo, 2, true},
        {"the word after startpos is not looked at", "startpos 7g7f", Start, 0, true},
        {"an SFEN text without moves",
         "sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", Start, 0, true},
        {"an illegal move ends the list", "startpos moves 7g7f 7g7f 3c3d",
         "lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 1", 1, true},
        {"unreadable move text ends the list", "startpos moves 7g7f xx 3c3d",
         "lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 1", 1, true},
        {"an SFEN text with moves", "sfen 4k4/9/9/9/9/9/9/9/4K4 b P 1 moves P*5e",
         "4k4/9/9/9/4P4/9/9/9/4K4 w - 1", 1, true},
        {"no word", "", Other, 0, false},
        {"an unknown first word", "nonsense", Other, 0, false},
        {"a capitalised first word", "Startpos moves 7g7f", Other, 0, false},
        {"a refused SFEN text replays no move", "sfen 4k4/9/9/9/9/9/9/9/4K4 x - 1 moves 5i5h",
         Other, 0, false},
        {"a board with a stray letter", "sfen 4k4/9/9/9/9/9/9/9/4x4 b - 1 moves 5a5b", Other, 0,
         false},
        {"sfen with nothing after it", "sfen", Other, 0, false},
        {"sfen followed straight by moves", "sfen moves 7g7f", Other, 0, false},
        {"bytes above 0x7f", "sfen \xff\x80k4/9/9/9/9/9/9/9/4K4 b - 1 moves \xe3\x81\x82", Other, 0,
         false},
        {"a CR between words separates them like a blank", "startpos moves 7g7f\r3c3d\r", AfterTwo,
         2, true},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        Position pos;
        ASSERT_TRUE(pos.set(Other, nullptr));
        // The previous game's stack, so that a kept stack can be told from a new one.
        Search::SetUpStates = std::make_unique<std::deque<StateInfo>>();
        // Kept only for comparing addresses. setPosition may have destroyed the old stack by the
        // time of the comparison, so this pointer must not be dereferenced.
        std::deque<StateInfo>* before = Search::SetUpStates.get();
        std::istringstream words(row.words);
        setPosition(pos, words, nullptr);
        EXPECT_EQ(pos.toSFEN(), row.sfen);
        ASSERT_NE(Search::SetUpStates, nullptr);
        EXPECT_EQ(Search::SetUpStates->size(), row.states);
        EXPECT_EQ(Search::SetUpStates.get() != before, row.stackReplaced);
    }
}

TEST_F(PositionGoTest, MovesAdvanceThePlyAndKeyLikeMovesMadeByHand) {
    Position pos;
    std::istringstream start("startpos");
    setPosition(pos, start, nullptr);
    const int plyAtStart = pos.ply();
    // The moves cover a quiet move by each side, a promoting capture, a recapture and a drop,
    // which together change board, hands and side to move. Black's bishop takes on 2b and White's
    // silver takes back, so each side gains a bishop; Black drops his on 4e, leaving b in White's
    // hand.
    std::istringstream words("startpos moves 7g7f 3c3d 8h2b+ 3a2b B*4e");
    setPosition(pos, words, nullptr);
    EXPECT_EQ(pos.ply(), plyAtStart + 5);
    Position direct;
    ASSERT_TRUE(
        direct.set("lnsgkg1nl/1r5s1/pppppp1pp/6p2/5B3/2P6/PP1PPPPPP/7R1/LNSGKGSNL w b 3", nullptr));
    EXPECT_EQ(pos.toSFEN(), direct.toSFEN());
    // The key reached by moves must equal the key of the same position set from text. A hand
    // piece, a promotion or the side to move counted on one path and not on the other would show
    // here.
    EXPECT_EQ(pos.positionKey(), direct.positionKey());
    // The chain of states reaches back through every move, as a search's repetition test reads.
    int chain = 0;
    // The oldest state has no prev, so walking back from the last move's state crosses five links
    // for five moves. The records of the moves live in Search::SetUpStates, so the chain holds
    // only until a later position command replaces that stack.
    for (StateInfo* st = pos.state(); st->prev != nullptr; st = st->prev) ++chain;
    EXPECT_EQ(chain, 5);
}

// Index 0 of remaining and increment is Black, index 1 is White. The values are those left after
// margins and range limits are applied, not the numbers as sent. Rows give the byoyomi margin
// first and the increment margin second.
struct GoRow {
    const char* what;
    const char* words; // after "go"
    GoMargins margins;
    int32_t remaining[2];
    int32_t increment[2];
    int32_t moveTime;
    int32_t depth;
    int32_t mate;
    int64_t nodes;
    int32_t infinite;
    int32_t ponder;
    size_t searchMoves;
};

constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();
constexpr int32_t Min32 = std::numeric_limits<int32_t>::min();
constexpr int64_t Max64 = std::numeric_limits<int64_t>::max();

TEST_F(PositionGoTest, GoWordsGiveTheLimits) {
    // Black is to move, so only Black's clock can lose the increment margin: 60000 - 3000 = 57000,
    // and 1000 - 3000 stays at -2000. A result below the 32-bit range stops at its end, as for
    // -2147483000 - 2147483647. The first margin comes off byoyomi and movetime alike: 300 - 100 =
    // 200, while 100 - 5000 falls below zero and becomes 1. With byoyomi given, the clocks lose no
    // margin.
    const GoRow rows[] = {
        {"byoyomi, no margin", "byoyomi 10000", {0, 3000}, {0, 0}, {0, 0}, 10000, 0, 0, 0, 0, 0, 0},
        {"byoyomi eaten by the margin",
         "byoyomi 10000",
         {10000, 3000},
         {0, 0},
         {0, 0},
         0,
         0,
         0,
         0,
         0,
         0,
         0},
        {"a margin above the byoyomi leaves the smallest budget",
         "byoyomi 100",
         {5000, 0},
         {0, 0},
         {0, 0},
         1,
         0,
         0,
         0,
         0,
         0,
         0},
        {"the largest margin", "byoyomi 1000", {Max32, 0}, {0, 0}, {0, 0}, 1, 0, 0, 0, 0, 0, 0},
        {"increment margin on the side to move only",
         "btime 60000 wtime 60000 binc 10000 winc 10000",
         {0, 3000},
         {57000, 60000},
         {10000, 10000},
         0,
         0,
         0,
         0,
         0,
         0,
         0},
        {"byoyomi wins over the increment margin",
         "btime 60000 wtime 60000 byoyomi 5000",
         {0, 3000},
         {60000, 60000},
         {0, 0},
         5000,
         0,
         0,
         0,
         0,
         0,
         0},
        {"a negative remaining time goes on as it is",
         "btime 1000 wtime 1000 binc 2000 winc 2000",
         {0, 3000},
         {-2000, 1000},
         {2000, 2000},
         0,
         0,
         0,
         0,
         0,
         0,
         0},
        {"the margin clamps at the bottom of the range",
         "btime -2147483000 binc 1",
         {0, Max32},
         {Min32, 0},
         {1, 0},
         0,
         0,
         0,
         0,
         0,
         0,
         0},
        {"no increment of the side to move: no margin",
         "btime 1000 winc 5000",
         {0, 3000},
         {1000, 0},
         {0, 5000},
         0,
         0,
         0,
         0,
         0,
         0,
         0},
        {"movetime", "movetime 300", {100, 3000}, {0, 0}, {0, 0}, 200, 0, 0, 0, 0, 0, 0},
        {"depth, mate, nodes",
         "depth 7 mate 5 nodes 123456789012",
         {0, 0},
         {0, 0},
         {0, 0},
         0,
         7,
         5,
         123456789012,
         0,
         0,
         0},
        {"flags", "ponder infinite", {0, 0}, {0, 0}, {0, 0}, 0, 0, 0, 0, 1, 1, 0},
        {"searchmoves reads every later word as a move",
         "searchmoves 7g7f depth 10",
         {0, 0},
         {0, 0},
         {0, 0},
         0,
         0,
         0,
         0,
         0,
         0,
         1},
        {"depth before searchmoves",
         "depth 10 searchmoves 7g7f",
         {0, 0},
         {0, 0},
         {0, 0},
         0,
         10,
         0,
         0,
         0,
         0,
         1},
        {"a bad number ends the reading",
         "movetime abc depth 5",
         {0, 0},
         {0, 0},
         {0, 0},
         0,
         0,
         0,
         0,
         0,
         0,
         0},
        {"a number too large saturates and the reading goes on",
         "depth 99999999999 mate 3",
         {0, 0},
         {0, 0},
         {0, 0},
         0,
         Max32,
         3,
         0,
         0,
         0,
         0},
        {"one past the 32-bit range saturates before a move time",
         "depth 2147483648 movetime 200",
         {0, 0},
         {0, 0},
         {0, 0},
         200,
         Max32,
         0,
         0,
         0,
         0,
         0},
        {"a node count past 64 bits saturates before a move time",
         "nodes 99999999999999999999 movetime 200",
         {0, 0},
         {0, 0},
         {0, 0},
         200,
         0,
         0,
         Max64,
         0,
         0,
         0},
        {"times past the range saturate at either end",
         "btime 99999999999 wtime -99999999999 binc 4294967296 winc 5 byoyomi 200",
         {0, 0},
         {Max32, Min32},
         {Max32, 5},
         200,
         0,
         0,
         0,
         0,
         0,
         0},
        {"a negative depth, node or mate count is no limit",
         "depth -1 nodes -1 mate -1",
         {0, 0},
         {0, 0},
         {0, 0},
         0,
         0,
         0,
         0,
         0,
         0,
         0},
        {"a negative count leaves the one sent before it",
         "depth 5 depth -1 nodes 7 nodes -99999999999999999999 mate 3 mate -2147483649",
         {0, 0},
         {0, 0},
         {0, 0},
         0,
         5,
         3,
         7,
         0,
         0,
         0},
        {"digits end a number; the rest is the next word",
         "movetime 200ms depth +4",
         {0, 0},
         {0, 0},
         {0, 0},
         200,
         4,
         0,
         0,
         0,
         0,
         0},
        {"a sign without digits ends the reading",
         "depth - movetime 200",
         {0, 0},
         {0, 0},
         {0, 0},
         0,
         0,
         0,
         0,
         0,
         0,
         0},
        {"unknown words are skipped",
         "foo depth 3 \xff\x80 bar",
         {0, 0},
         {0, 0},
         {0, 0},
         0,
         3,
         0,
         0,
         0,
         0,
         0},
        {"a negative byoyomi still searches",
         "byoyomi -5",
         {0, 0},
         {0, 0},
         {0, 0},
         1,
         0,
         0,
         0,
         0,
         0,
         0},
    };
    Position pos;
    ASSERT_TRUE(pos.set(Start, nullptr));
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        std::istringstream words(row.words);
        // A number out of range saturates and the reading goes on, but a word without a number
        // where one is due ends it, so "movetime abc depth 5" leaves the depth at 0. "200ms" gives
        // 200 and then the unknown word ms, which is skipped. A negative count is dropped, so
        // "depth 5 depth -1" keeps 5.
        const GoCommand cmd = parseGo(pos, words, row.margins);
        Search::LimitsType const& l = cmd.limits;
        EXPECT_EQ(l.remainingTime[Black], row.remaining[0]);
        EXPECT_EQ(l.remainingTime[White], row.remaining[1]);
        EXPECT_EQ(l.increment[Black], row.increment[0]);
        EXPECT_EQ(l.increment[White], row.increment[1]);
        EXPECT_EQ(l.moveTime.load(), row.moveTime);
        EXPECT_EQ(l.depthLimit, row.depth);
        EXPECT_EQ(l.mateLimit, row.mate);
        EXPECT_EQ(l.nodeLimit, row.nodes);
        EXPECT_EQ(l.infiniteSearch, row.infinite);
        EXPECT_EQ(l.pondering.load(), row.ponder);
        // These two have no column in the table, because they must stay 0 for each of the rows.
        EXPECT_EQ(l.movesLeft, 0);
        EXPECT_EQ(l.nodesPerMs, 0);
        // Only the number of moves is compared here; which moves they are, and in what order, is
        // left to the next test.
        EXPECT_EQ(cmd.searchMoves.size(), row.searchMoves);
    }
}

TEST_F(PositionGoTest, SearchMovesKeepOnlyTheLegalMovesInTheirOrder) {
    struct Row {
        const char* what;
        const char* sfen;
        const char* words;
        std::vector<std::string> moves;
    };
    // At the start 7g7e is a two-square pawn step, 2h2a+ is blocked by the pawn on 2g, P*5e has no
    // pawn in hand and zz is no move, so only the first and last words remain, in the order sent.
    // A bad word is passed over here, whereas in the moves of a position command it ends the list.
    const Row rows[] = {
        {"unreadable and illegal words are dropped",
         Start.c_str(),
         "searchmoves 7g7f 7g7e 2h2a+ P*5e zz 2g2f",
         {"7g7f", "2g2f"}},
        // Black's move, sent again with White to move: nothing is left, so every move counts.
        {"no legal word leaves an empty list",
         "lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 1",
         "depth 3 searchmoves 7g7f",
         {}},
        {"a legal word after an illegal one stays",
         "lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 1",
         "searchmoves 7g7f 3c3d",
         {"3c3d"}},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row needs its own position, because legality depends on the side to move: 7g7f is
        // kept in the first row and dropped in the other two.
        Position pos;
        ASSERT_TRUE(pos.set(row.sfen, nullptr));
        std::istringstream words(row.words);
        const GoCommand cmd = parseGo(pos, words, {});
        std::vector<std::string> got;
        for (Move m : cmd.searchMoves) got.push_back(m.toUSI());
        // Comparing the vectors checks count, content and order together.
        EXPECT_EQ(got, row.moves);
    }
}

TEST_F(PositionGoTest, GoTimeIsTakenBeforeTheWordsAreRead) {
    Position pos;
    ASSERT_TRUE(pos.set(Start, nullptr));
    // Two readings of the same clock bracket the stamp. Both bounds admit equality, as parsing can
    // begin and end within one millisecond.
    const int64_t before = steadyNowMs();
    std::istringstream words("btime 1");
    const GoCommand cmd = parseGo(pos, words, {});
    EXPECT_GE(cmd.limits.goTime, before);
    EXPECT_LE(cmd.limits.goTime, steadyNowMs());
}

} // namespace
