// The vocabulary every search file shares: the score scale and its special values, the mate
// conversions to and from table slots, depth conventions, node types, the per-ply search frame,
// the limits of a search, the stop flags and the game's state stack.
// Thread rules: a thread's frames are private to it. Search::Limits is written only while no
// search runs, except `pondering` and `moveTime` (relaxed atomics, changed on "ponderhit").
// Search::Signals holds seq_cst atomic flags written by the command loop and by the search.
// Search::SetUpStates is touched only by the command loop, while no search runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include "board/move.h"
#include "board/position.h"
#include "evaluate/evalTerms.h"
#include "evaluate/pieceScore.h"

// Score units: a pawn is 90. Values at or beyond +-MateBoundScore are mate values to the table
// (stored relative to the node). A mate or declaration the search found lies nearer still (see
// isMateScore), and MateScore - v for a positive one is the number of plies from the root to the
// end of the game, as USI's "score mate" counts them.
constexpr Score MateScore = 32600;
constexpr Score InfiniteScore = 32601;
constexpr Score NoScore = 32602; // no value: empty slot, or the static score in check
constexpr Score MateBoundScore = MateScore - 256; // 32344
constexpr Score KnownWinScore = 15000;
constexpr Score OnePawn = 90;

using Depth = int32_t;        // plies; no fractional plies
constexpr Depth NoDepth = -6; // depth of a table entry that holds only a static evaluation
constexpr int PlyLimit = 128; // height limit of the searches
constexpr int StackSize = PlyLimit + 7;

enum NodeType : int {
    NullWindowNode = 0, // searched with beta = alpha + 1
    PrincipalNode = 1,  // full window, on the principal variation; the root is one
};

// The side to move at plyFromRoot `ply` ends the game with its move there (a mate, or the
// declaration): that move is ply `ply` from the root, the root's own move being ply 1.
constexpr Score mateAt(int ply) { return MateScore - ply; }
// The side to move at plyFromRoot `ply` has lost there (mated, or by a repetition): its position
// arose `ply` - 1 plies after the root, so the root itself mated is -MateScore.
constexpr Score matedAt(int ply) { return ply - 1 - MateScore; }

// True for a mate or a declaration that a search found: the game ends within the height limit,
// at worst mateAt(PlyLimit) or a repetition lost at matedAt(PlyLimit + 1). The repetition's
// MateBoundScore, and any value a table slot derives from it (at most PlyLimit - 1 beyond it),
// stays short of that and is no mate.
constexpr bool isMateScore(Score v) { return v >= mateAt(PlyLimit) || v <= matedAt(PlyLimit + 1); }

// A mate value as stored in a table slot for a node at plyFromRoot `ply`: relative to the node
// instead of the root. Other values are stored unchanged.
constexpr Score toTableScore(Score v, int ply) {
    return v >= MateBoundScore ? v + ply : v <= -MateBoundScore ? v - ply : v;
}
// The inverse, when reading a slot; NoScore stays NoScore.
constexpr Score fromTableScore(Score v, int ply) {
    return v == NoScore           ? NoScore
           : v >= MateBoundScore  ? v - ply
           : v <= -MateBoundScore ? v + ply
                                  : v;
}

// One slice of a thread's reply history ([piece code][destination]); defined with the history
// statistics.
struct PieceSquareScores;

namespace Search {

// One frame per ply. The frames of one search are an array of StackSize local to the thread's
// search; the root runs on frame 4, so frames 0..3 exist above it.
struct Stack {
    Move* pv;                       // this ply's principal-variation buffer, or null
    PieceSquareScores* replyScores; // reply-history slice of playedMove (or the sentinel)
    int32_t plyFromRoot;            // root frame 1, the frame before it 0
    Move playedMove;                // NoMove at entry; NullMove while a null move is searched
    Move skippedMove;               // excluded by the singular-extension test
    Move killerMoves[2];            // newest first
    Score staticScore;              // NoScore in check
    int32_t historyScore;           // of the move just searched with a reduction; child reads it
    int32_t movesTried;
    EvalTerms evalTerms; // blackKpp.boardTerm == UnevaluatedMark: not computed
};

// The limits of one search; all zero after construction. Intentionally copyable: a copy takes
// the values of the two atomic fields.
struct LimitsType {
    LimitsType() = default;
    LimitsType(LimitsType const& other) { *this = other; }
    LimitsType& operator=(LimitsType const& other);

    // True when no depth, mate, node or infinite limit is set: the clock and the move time
    // alone can bound the search.
    bool onlyTimeLimits() const {
        return depthLimit == 0 && mateLimit == 0 && infiniteSearch == 0 && nodeLimit == 0;
    }
    // True when only the clock bounds the search.
    bool timeControlled() const {
        return onlyTimeLimits() && moveTime.load(std::memory_order_relaxed) == 0;
    }
    // True when nothing but "stop" (or "ponderhit") ends the search: it ponders, it is
    // infinite, or a mate count alone takes it out of time control, with no depth, move time or
    // node limit to end it.
    bool endsOnlyOnStop() const {
        return pondering.load(std::memory_order_relaxed) != 0 || infiniteSearch != 0 ||
               (mateLimit != 0 && depthLimit == 0 && nodeLimit == 0 &&
                moveTime.load(std::memory_order_relaxed) == 0);
    }

    int32_t remainingTime[ColorCount] = {}; // "btime", "wtime" (ms)
    int32_t increment[ColorCount] = {};     // "binc", "winc" (ms)
    int32_t nodesPerMs = 0;                 // from "nodestime"; 0 = real time
    int32_t movesLeft = 0;                  // never set by "go": plans for 50 moves
    int32_t depthLimit = 0;
    std::atomic<int32_t> moveTime{0}; // ms; changed on "ponderhit" (relaxed)
    int32_t mateLimit = 0;
    int32_t infiniteSearch = 0;
    std::atomic<int32_t> pondering{0}; // cleared on "ponderhit" (relaxed)
    int64_t nodeLimit = 0;
    int64_t goTime = 0; // steady-clock ms at which the "go" line was read
};

// Every flag starts false and is cleared before each search; seq_cst stores, plain loads.
struct StopSignals {
    std::atomic<bool> stopNow{false};         // every thread stops searching and unwinds
    std::atomic<bool> stopAtPonderhit{false}; // stop as soon as "ponderhit" arrives
    // The answer is wanted: "stop", "quit", "gameover", an awaited "ponderhit" or a command
    // that ends the search asked for it, or the main thread is writing it. A pondering or
    // infinite search waits for this, not for stopNow: a depth, node or time limit may end
    // its search early (stopNow), but only the command loop ends its wait.
    std::atomic<bool> stopRequested{false};
};

using StateStackPtr = std::unique_ptr<std::deque<StateInfo>>;

extern LimitsType Limits; // the limits of the running search
extern StopSignals Signals;
extern StateStackPtr SetUpStates; // the states of the last "position" command's moves; or null

} // namespace Search
