/*
 * Hands out the pseudo-legal moves of one node one at a time, generating each group only when the
 * earlier ones are used up, so that an early cut-off saves the work. Each constructor chooses a
 * starting stage for its kind of search: main, quiescence or ProbCut, with a separate path for a
 * side in check. nextMove then advances through the stages, scoring each generated list and
 * picking from it until it returns NoMove. One buffer serves all groups, and in the main search
 * the losing captures wait at its front while quiet moves are generated behind them. Legality is
 * left to the caller.
 */
#include "search/movePicker.h"

#include <cassert>

#include "evaluate/pieceScore.h"
#include "search/history.h"
#include "search/thread.h"

// Sorts the moves with a key of at least limit in descending order at the front and leaves the
// rest behind them unordered. Keys 5, -9, 7, 1 with limit 0 become 7, 5, 1, -9. The first element
// counts as sorted whatever its key is.
void partialInsertionSort(ExtMove* begin, ExtMove* end, int limit) {
    if (begin == end) return; // begin + 1 would point past the range
    ExtMove* sortedEnd = begin;
    for (ExtMove* p = begin + 1; p < end; ++p) {
        if (p->sortKey < limit) continue;
        // A copy is needed, because the slot at p is refilled with the first unsorted element
        // before t is inserted.
        const ExtMove t = *p;
        *p = *++sortedEnd;
        ExtMove* q = sortedEnd;
        for (; q != begin && (q - 1)->sortKey < t.sortKey; --q) *q = *(q - 1);
        *q = t;
    }
}

// One step of a selection sort: swaps the highest key to the front and returns its move; among
// equal keys the first wins. The range must not be empty, and the caller then moves its start past
// the returned move.
Move pickBest(ExtMove* begin, ExtMove* end) {
    assert(begin < end);
    ExtMove* best = begin;
    for (ExtMove* p = begin + 1; p < end; ++p)
        if (p->sortKey > best->sortKey) best = p;
    const ExtMove t = *best;
    *best = *begin;
    *begin = t;
    return t.move;
}

MovePicker::MovePicker(Position const& pos, Move tableMove, Depth d, Search::Stack* ss)
    : position(pos), frame(ss), depth(d) {
    assert(pos.thread() != nullptr);
    // The counter move is looked up by the piece that just moved and the square it reached.
    const Square q = (ss - 1)->playedMove.toSquare();
    counterMove = pos.thread()->counterMoveTable[pos.pieceAt(q)][q];
    stage = pos.underCheck() ? StageEvasionHashMove : StageMainHashMove;
    // The table move may belong to another position, so it is tested first. Without a usable one,
    // ++stage steps over the table-move stage, which relies on the generating stage coming next in
    // the enumeration.
    if (tableMove != NoMove && pos.moveIsPseudoLegal(tableMove, false))
        hashMove = tableMove;
    else
        ++stage;
}

MovePicker::MovePicker(Position const& pos, Move tableMove, Depth d, Square sq)
    : position(pos), depth(d) {
    assert(pos.thread() != nullptr);
    if (pos.underCheck()) {
        stage = StageEvasionHashMove;
    } else if (d >= -4) {
        stage = StageQuiescenceHashMove;
    } else {
        // Deep in the quiescence search only the exchange on the last move's square goes on.
        stage = StageRecaptureGen;
        recaptureSq = sq;
        // Returns before the table move is looked at: this path has no table-move stage, so a
        // ++stage would step over the generation.
        return;
    }
    if (tableMove != NoMove && pos.moveIsPseudoLegal(tableMove, false))
        hashMove = tableMove;
    else
        ++stage;
}

MovePicker::MovePicker(Position const& pos, Move tableMove, Score threshold)
    : position(pos), seeThreshold(threshold) {
    // The ProbCut stages generate captures and pawn promotions, not evasions, so the side to move
    // must not be in check.
    assert(!pos.underCheck());
    stage = StageProbCutHashMove;
    // The table move has to meet the same conditions as the generated moves: a capture or pawn
    // promotion whose exchange reaches the threshold.
    if (tableMove != NoMove && pos.moveIsPseudoLegal(tableMove, false) &&
        tableMove.capturesOrPromotesPawn() && pos.seeGe(tableMove, threshold))
        hashMove = tableMove;
    else
        stage = StageProbCutGen;
}

void MovePicker::scoreCaptures() {
    // Most valuable victim first, then least valuable attacker; a pawn promotion onto an empty
    // square scores -1.
    for (ExtMove* e = next; e < listEnd; ++e)
        e->sortKey =
            PieceScore[position.pieceAt(e->move.toSquare())] - LVATable[e->move.movedPieceType()];
}

// The offset of 268435456 is an eighth of the int32 range, which leaves room to add piece and
// promotion values on top.
void MovePicker::scoreEvasions() {
    // Captures and promotions above every other evasion, which go by their history.
    constexpr int32_t CaptureFirst = 1 << 28;
    FromToHistory const& history = position.thread()->fromToHistory;
    const Color us = position.colorToMove();
    for (ExtMove* e = next; e < listEnd; ++e) {
        const Move m = e->move;
        if (m.captures() || m.promotes())
            e->sortKey = CapturePieceScore[position.pieceAt(m.toSquare())] + CaptureFirst +
                         (m.promotes() ? PromotePieceScore[m.movedPieceType()] : 0);
        else
            e->sortKey = history.of(us, m);
    }
}

// Adds the reply scores of the moves one, two and four plies back to the from-to history, the same
// sum the search uses for its reductions. It needs the frame, which only the main-search
// constructor sets.
void MovePicker::scoreQuiets() {
    FromToHistory const& history = position.thread()->fromToHistory;
    const Color us = position.colorToMove();
    // Frames without a real move point at the sentinel slice, so every frame is read.
    PieceSquareScores const& r1 = *(frame - 1)->replyScores;
    PieceSquareScores const& r2 = *(frame - 2)->replyScores;
    PieceSquareScores const& r4 = *(frame - 4)->replyScores;
    for (ExtMove* e = next; e < listEnd; ++e) {
        const Move m = e->move;
        const Piece p = position.movedPiece(m);
        const Square s = m.toSquare();
        e->sortKey = r1[p][s] + r2[p][s] + r4[p][s] + history.of(us, m);
    }
}

// Killers and counter moves were found in other nodes, so they must be possible here. The table
// move has already been returned, and a move onto an occupied square belongs to the captures.
bool MovePicker::isPlayableQuiet(Move m) const {
    return m != NoMove && m != hashMove && position.moveIsPseudoLegal(m, true) &&
           position.pieceAt(m.toSquare()) == NoPiece;
}

// Each call resumes at the saved stage, so the stage is advanced before a return; otherwise the
// same move would come again. Exhausted stages fall through to the next group, and NoMove marks
// the end.
Move MovePicker::nextMove(bool /*skipQuiets*/) {
    Move m;
    switch (stage) {
    case StageMainHashMove:
    case StageEvasionHashMove:
    case StageProbCutHashMove:
    case StageQuiescenceHashMove:
        ++stage;
        return hashMove;

    case StageCaptureGen:
        // Losing captures are collected from the start of the same buffer. This overwrites nothing
        // still needed, since next has already moved past the slot being filled.
        next = badCaptureEnd = bufferBegin();
        listEnd = generateMoves<CapturesAndPawnPromotions>(next, position);
        scoreCaptures();
        ++stage;
        [[fallthrough]];
    case StageGoodCaptures:
        while (next < listEnd) {
            m = pickBest(next, listEnd);
            ++next;
            if (m == hashMove) continue;
            if (position.seeGe(m, 0)) return m;
            // Losing: kept at the front of the buffer for the last stage.
            (badCaptureEnd++)->move = m;
        }
        ++stage;
        m = frame->killerMoves[0];
        if (isPlayableQuiet(m)) return m;
        [[fallthrough]];
    case StageSecondKiller:
        ++stage;
        m = frame->killerMoves[1];
        if (isPlayableQuiet(m)) return m;
        [[fallthrough]];
    case StageCounterMove:
        ++stage;
        // A counter move equal to a killer was already returned or rejected above.
        if (counterMove != frame->killerMoves[0] && counterMove != frame->killerMoves[1] &&
            isPlayableQuiet(counterMove))
            return counterMove;
        [[fallthrough]];
    case StageQuietGen:
        // Quiet moves and drops go behind the losing captures, which must survive until the last
        // stage.
        next = badCaptureEnd;
        listEnd = generateMoves<QuietsExceptPawnPromotions>(next, position);
        listEnd = generateMoves<Drops>(listEnd, position);
        assert(listEnd <= bufferBegin() + PickerCapacity);
        scoreQuiets();
        // At depth 3 moves with a key below -12000 stay unsorted; they still come, after the
        // sorted ones. Low depths thus spend less on ordering.
        partialInsertionSort(badCaptureEnd, listEnd, -4000 * depth);
        ++stage;
        [[fallthrough]];
    case StageQuiets:
        while (next < listEnd) {
            m = (next++)->move;
            // No move gets lost here: a killer or counter move that was not returned earlier is
            // the table move, is not possible here or lands on an occupied square.
            if (m != hashMove && m != frame->killerMoves[0] && m != frame->killerMoves[1] &&
                m != counterMove)
                return m;
        }
        ++stage;
        next = bufferBegin();
        [[fallthrough]];
    case StageBadCaptures:
        // The table move was filtered out before these captures were stored, so it needs no test
        // here.
        return next < badCaptureEnd ? (next++)->move : NoMove;

    case StageEvasionGen:
        next = bufferBegin();
        listEnd = generateMoves<CheckEvasions>(next, position);
        scoreEvasions();
        ++stage;
        [[fallthrough]];
    case StageEvasions:
        while (next < listEnd) {
            m = pickBest(next++, listEnd);
            if (m != hashMove) return m;
        }
        return NoMove;

    case StageProbCutGen:
        next = bufferBegin();
        listEnd = generateMoves<CapturesAndPawnPromotions>(next, position);
        scoreCaptures();
        ++stage;
        [[fallthrough]];
    case StageProbCutCaptures:
        while (next < listEnd) {
            m = pickBest(next++, listEnd);
            // The exchange is computed only for the move just picked, so captures after a cut-off
            // cost nothing.
            if (m != hashMove && position.seeGe(m, seeThreshold)) return m;
        }
        return NoMove;

    case StageQuiescenceGen:
        next = bufferBegin();
        listEnd = generateMoves<CapturesAndPawnPromotions>(next, position);
        scoreCaptures();
        ++stage;
        [[fallthrough]];
    case StageQuiescenceCaptures:
        while (next < listEnd) {
            m = pickBest(next++, listEnd);
            // Losing captures are returned as well; this stage makes no exchange test.
            if (m != hashMove) return m;
        }
        return NoMove;

    case StageRecaptureGen:
        next = bufferBegin();
        listEnd = generateMoves<Recaptures>(next, position, recaptureSq);
        scoreCaptures();
        ++stage;
        [[fallthrough]];
    case StageRecaptures:
        // No comparison with the table move is needed, because the constructor for this path does
        // not accept one.
        return next < listEnd ? pickBest(next++, listEnd) : NoMove;
    }
    assert(false);
    return NoMove;
}
