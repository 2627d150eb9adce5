// The statistics each search thread learns while it searches: the from-to history, the
// counter-move table and the reply history with its sentinel slice; the bonus and the update
// rule they share; the two updates the search calls when a node finds its best move; and
// Search::clear, which resets every thread's statistics and the transposition table.
// Thread rules: a thread reads and updates only its own tables (members of Thread), without
// locks. Search::clear writes every thread's tables and runs only while no search runs.
// Sizes leave room so that no index needs a bounds test: origin indexes up to 87 in 96, piece
// codes up to 30 in 31, squares up to 80 in 81.
#pragma once

#include <cstdint>
#include <type_traits>

#include "board/move.h"
#include "board/position.h"
#include "board/square.h"
#include "search/common.h"

// Origin index of a move: the origin square 0..80, or DropFromBase + type (81..87) for a drop.
constexpr int OriginIndexCount = 96;

// Divisors of the update rule: from-to entries, and every reply-history entry.
constexpr int FromToDivisor = 324;
constexpr int ReplyDivisor = 936;

// One slice of the reply history: [piece code moved by the reply][its destination].
// Zero on construction.
struct PieceSquareScores {
    int32_t* operator[](Piece pc) { return values[pc]; }
    int32_t const* operator[](Piece pc) const { return values[pc]; }
    void fill(int32_t v);

    int32_t values[PieceCodeCount][SquareCount] = {};
};

// [colour that moves][origin index][destination]: how good a quiet move has been.
// Zero on construction.
struct FromToHistory {
    using Row = int32_t[OriginIndexCount][SquareCount];
    Row& operator[](Color c) { return values[c]; }
    Row const& operator[](Color c) const { return values[c]; }
    int32_t& of(Color c, Move m) { return values[c][m.fromSquare()][m.toSquare()]; }
    int32_t of(Color c, Move m) const { return values[c][m.fromSquare()][m.toSquare()]; }
    void clear();

    int32_t values[ColorCount][OriginIndexCount][SquareCount] = {};
};

// [piece code now on the previous move's destination][that destination]: the quiet move that
// last refuted the previous move. NoMove on construction.
struct CounterMoveTable {
    Move* operator[](Piece pc) { return values[pc]; }
    Move const* operator[](Piece pc) const { return values[pc]; }
    void clear();

    Move values[PieceCodeCount][SquareCount] = {};
};

// [piece code moved by the earlier move][its destination]: one slice per earlier move, scoring
// the replies 1, 2 or 4 plies after it. Slice [NoPiece][0] is the sentinel: no real move
// selects it, frames without a real move point at it, and no update touches it.
// Zero on construction (about 25 MB).
struct ReplyHistory {
    PieceSquareScores* operator[](Piece pc) { return slices[pc]; }
    PieceSquareScores const* operator[](Piece pc) const { return slices[pc]; }
    PieceSquareScores* sentinel() { return &slices[NoPiece][0]; }
    // Zeroes every slice, then fills the sentinel with -1.
    void clear();

    PieceSquareScores slices[PieceCodeCount][SquareCount] = {};
};

static_assert(sizeof(PieceSquareScores) == PieceCodeCount * SquareCount * sizeof(int32_t));
static_assert(sizeof(ReplyHistory) == PieceCodeCount * SquareCount * sizeof(PieceSquareScores));

// The three tables of one search thread. A new thread holds them in fresh zero pages, where
// no constructor runs: their starting values must be the all-zero bytes (NoMove is word 0),
// and the sentinel starts at zero like every slice until the first Search::clear.
struct ThreadStatistics {
    FromToHistory fromToHistory;
    CounterMoveTable counterMoveTable;
    ReplyHistory replyHistory;
};

static_assert(NoMove.value() == 0);
static_assert(std::is_trivially_copyable_v<ThreadStatistics> &&
              std::is_trivially_destructible_v<ThreadStatistics>);

// A move is real when its origin and destination fields differ: NoMove and NullMove are not.
constexpr bool isRealMove(Move m) { return m.fromSquare() != m.toSquare(); }

// The reward of a move that cut off at depth d: 0 above depth 17.
constexpr int historyBonus(Depth d) { return d > 17 ? 0 : d * d + 2 * d - 2; }

// The update of one entry v by bonus b with divisor D: v + 32 b - v |b| / D, division
// truncating toward zero. Stays within +-32 D for |b| <= D.
constexpr int32_t historyUpdated(int32_t v, int bonus, int divisor) {
    return v + 32 * bonus - v * (bonus < 0 ? -bonus : bonus) / divisor;
}

// Rewards the quiet `move` that cut off or became the best move at frame ss and penalises the
// first quietCount moves of `quiets`, the quiet moves searched before it without success:
// moves the killers, updates the from-to and reply entries and sets the counter move.
// Requires: pos is the node's position, bound to the thread whose tables are updated; frames
// ss-4 .. ss exist; quietCount >= 0.
void updateStats(Position const& pos, Search::Stack* ss, Move move, Move* quiets, int quietCount,
                 int bonus);

// Updates entry [piece][square] of the reply slices of the frames 1, 2 and 4 plies above ss,
// skipping frames that hold no real move.
void updateCMStats(Search::Stack* ss, Piece piece, Square square, int bonus);

namespace Search {

// Clears the transposition table and every thread's statistics; the main thread's last search
// score becomes InfiniteScore. Requires: no search runs.
void clear();

} // namespace Search
