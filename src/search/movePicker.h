// The move picker: hands out the moves of one search node one at a time, best candidates first,
// and generates each group of moves only when the earlier groups are used up, so that a node
// that cuts off on its first move never pays for generating the rest. Three constructors for
// its three users: the main search, the quiescence search and the ProbCut step.
// It returns pseudo-legal moves; the caller tests legality. A picker lives on the stack of the
// search function that uses it, owns its move buffer, and is used by that thread only; it reads
// the history statistics of the position's thread.
#pragma once

#include <cstdint>

#include "board/generateMoves.h"
#include "board/move.h"
#include "board/position.h"
#include "search/common.h"

// What the buffer must hold at once: the captures set aside as losing at its front, then the
// quiet moves and drops behind them. The set-aside captures and the quiet moves are disjoint
// board moves of one side (at most MaxBoardMoves together), the drops at most MaxDrops; an
// evasion list is shorter. Every position the engine accepts has the standard set of pieces
// and both kings, so these bounds hold for every node, pseudo-legal moves that prove illegal
// included.
constexpr int PickerCapacity = MaxBoardMoves + MaxDrops;

// Sorts [begin, end) by descending sortKey, but only the entries whose key is at least `limit`
// (and the first entry, whatever its key) move into the sorted prefix; equal keys keep their
// order, and the entries below the limit stay behind the prefix in the order the swaps leave
// them. Pure: touches nothing outside the range.
void partialInsertionSort(ExtMove* begin, ExtMove* end, int limit);

// Swaps the entry with the greatest sortKey of [begin, end), the earliest of equals, into
// *begin and returns its move. Requires: begin < end.
Move pickBest(ExtMove* begin, ExtMove* end);

// Capture scores by least valuable attacker, indexed by the moved piece type.
inline constexpr int32_t LVATable[16] = {0, 1, 2, 3, 4, 7, 8, 6, 10000, 5, 5, 5, 5, 9, 10, 0};

class MovePicker {
  public:
    enum Stage : int32_t {
        StageMainHashMove,
        StageCaptureGen,
        StageGoodCaptures,
        StageSecondKiller,
        StageCounterMove,
        StageQuietGen,
        StageQuiets,
        StageBadCaptures,
        StageEvasionHashMove,
        StageEvasionGen,
        StageEvasions,
        StageProbCutHashMove,
        StageProbCutGen,
        StageProbCutCaptures,
        StageQuiescenceHashMove,
        StageQuiescenceGen,
        StageQuiescenceCaptures,
        StageRecaptureGen,
        StageRecaptures,
    };

    // Main search. Requires: pos is bound to its search thread; frames ss-4 .. ss exist and
    // their replyScores point at slices (the sentinel for frames without a real move).
    MovePicker(Position const& pos, Move tableMove, Depth depth, Search::Stack* ss);
    // Quiescence search: evasions in check, else captures, or below depth -4 only recaptures
    // onto sq (without a hash move). Requires: pos is bound to its search thread.
    MovePicker(Position const& pos, Move tableMove, Depth depth, Square sq);
    // ProbCut: captures whose exchange reaches threshold. Requires: not in check.
    MovePicker(Position const& pos, Move tableMove, Score threshold);

    MovePicker(MovePicker const&) = delete;
    MovePicker& operator=(MovePicker const&) = delete;

    // The next move, or NoMove once the picker is exhausted (and on every later call). The
    // argument is unused; every caller passes false.
    Move nextMove(bool skipQuiets);

  private:
    ExtMove* bufferBegin() { return storage.buffer; }
    void scoreCaptures();
    void scoreEvasions();
    void scoreQuiets();
    // A killer or counter move worth returning: a quiet move that is possible here.
    bool isPlayableQuiet(Move m) const;

    Position const& position;
    Search::Stack* frame = nullptr;
    Move counterMove = NoMove;
    Depth depth = 0;
    Move hashMove = NoMove;
    Square recaptureSq = 0;
    Score seeThreshold = 0;
    int32_t stage = 0;
    ExtMove* next = nullptr;
    ExtMove* listEnd = nullptr;
    ExtMove* badCaptureEnd = nullptr;
    // Left uninitialised: zeroing several kilobytes at every node would cost more than most
    // nodes spend on their moves. Only entries below listEnd are ever read.
    union Storage {
        Storage() {}
        ExtMove buffer[PickerCapacity];
    } storage;
};
