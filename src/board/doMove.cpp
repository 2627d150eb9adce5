// Making and unmaking moves, the null move, CheckInfo and the gives-check test.
#include <cassert>

#include "board/position.h"
#include "board/positionCheck.h"
#include "search/tt.h"

// Debug builds check the position after every change (board/positionCheck.h); release builds
// compile this to nothing.
#ifndef NDEBUG
#define VORTAINE_CHECK_POSITION(pos) PositionSelfCheck::afterChange(pos)
#else
#define VORTAINE_CHECK_POSITION(pos) ((void)0)
#endif

// Each target set is found backwards, by placing a piece of the enemy's colour on the enemy king's
// square and taking its attacks. With Black to move and White's king on rank index 2, a White pawn
// there would attack index 3 on that file, which is exactly where a Black pawn gives check.
CheckInfo::CheckInfo(Position const& pos)
    : discoverers(pos.hiddenCheckers<false, true>()), pinnedOwn(pos.hiddenCheckers<true, true>()) {
    Color them = opposite(pos.colorToMove());
    Square eksq = pos.kingSq(them);
    Bitboard occ = pos.occupied();

    Bitboard bishopTargets = bishopAttack(eksq, occ);
    Bitboard rookTargets = rookAttack(eksq, occ);
    checkTargets[NoPieceType] = AllZeroBB;
    checkTargets[Pawn] = PawnAttack[them][eksq];
    checkTargets[Lance] = lanceAttack(them, eksq, occ);
    checkTargets[Knight] = KnightAttack[them][eksq];
    checkTargets[Silver] = SilverAttack[them][eksq];
    checkTargets[Bishop] = bishopTargets;
    checkTargets[Rook] = rookTargets;
    checkTargets[Gold] = GoldAttack[them][eksq];
    // A king never checks directly; its step can only uncover a line, which moveGivesCheck finds
    // through discoverers.
    checkTargets[King] = AllZeroBB;
    checkTargets[PromotedPawn] = checkTargets[PromotedLance] = checkTargets[PromotedKnight] =
        checkTargets[PromotedSilver] = checkTargets[Gold];
    checkTargets[PromotedBishop] = bishopTargets | KingAttack[eksq];
    checkTargets[PromotedRook] = rookTargets | KingAttack[eksq];
}

bool Position::moveGivesCheck(Move m, CheckInfo const& ci) const {
    // In check moveIsPseudoLegal also refuses king steps onto attacked squares; the evasion
    // generator hands those out all the same, and the searches ask for the check before the
    // legality test.
    assert(moveIsPseudoLegal(m, false) ||
           (underCheck() && !m.dropsPiece() && typeOf(board_[m.fromSquare()]) == King));
    Square to = m.toSquare();
    // A drop vacates no square, so it cannot uncover a check and the direct test is the whole
    // answer.
    if (m.dropsPiece()) return ci.checkTargets[m.droppedPieceType()].isSet(to);
    if (ci.checkTargets[m.pieceTypeAfterMove()].isSet(to)) return true;
    Square from = m.fromSquare();
    Square eksq = kingSq_[opposite(colorToMove_)];
    // Both lines run through `from`, so equal relations mean the piece stays on the king's line
    // and keeps it closed. A piece on the king's file (2) that moves along the file (2) uncovers
    // nothing; one that moves sideways (3) does, as does a knight's jump (0).
    return ci.discoverers.isSet(from) && SquareRelation[from][to] != SquareRelation[from][eksq];
}

void Position::prefetchCluster(HashKey key) const { TT.prefetch(key); }

void Position::doMove(Move m, StateInfo& st) {
    CheckInfo ci(*this);
    doMove(m, st, ci, moveGivesCheck(m, ci));
}

// Links st in as the newest state, so st must stay alive until undoMove takes m back. ci must
// describe the position before the move, and givesCheck must be exact, because checkingPieces is
// filled in only when it is true.
void Position::doMove(Move m, StateInfo& st, CheckInfo const& ci, bool givesCheck) {
    assert(moveIsPseudoLegal(m, false));
    assert(m.capturedPieceType() != King);
    assert(givesCheck == moveGivesCheck(m, ci));
    assert(ci.pinnedOwn == (hiddenCheckers<true, true>()));
    assert(&st != state_);
    // A separate load and store, not an atomic increment: the count stays exact only while a
    // single thread writes it, though other threads may read it.
    nodeCount_.store(nodeCount_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);

    st.material = state_->material;
    st.pliesSinceNull = state_->pliesSinceNull;
    st.consecutiveChecks[Black] = state_->consecutiveChecks[Black];
    st.consecutiveChecks[White] = state_->consecutiveChecks[White];
    // Bit 0 is toggled for the change of side, as in doNullMove. Both keys are built in locals and
    // stored in st at the end.
    HashKey boardKey = state_->boardKey ^ 1;
    HashKey handKey = state_->handKey;
    st.prev = state_;
    state_ = &st;
    // Slot 0 is for the piece that moves or is dropped, slot 1 for a captured one, which raises
    // the count to 2. A king move writes nothing to slot 0.
    st.changed.count = 1;
    ++ply_;

    Color us = colorToMove_;
    Color them = opposite(us);
    Square to = m.toSquare();
    Square from = m.fromSquare();
    // Material is counted from Black's side, so White's gains are subtracted.
    int sign = us == Black ? 1 : -1;

    if (m.dropsPiece()) {
        PieceType pt = m.droppedPieceType();
        HandPiece hp = PieceTypeToHandPieceTable[pt];
        // Hand keys are additive: each piece held contributes its kind's key once, so going from
        // three pawns to two subtracts one pawn key.
        handKey -= zobHand_[hp][us];
        boardKey += zobrist_[pt][to][us];
        prefetchCluster(boardKey + handKey);

        // Read before minusOne, so n numbers the last piece of its kind. With three pawns in hand
        // the entry at base + 3 goes to the board, and 1 and 2 stay valid.
        int n = hands_[us].countOf(hp);
        evalList_.placeOnBoard(HandPieceToSquareHand[us][hp] + n, to, makePiece(us, pt),
                               st.changed.changes[0], st.changed.entryIndex[0]);
        hands_[us].minusOne(hp);
        typeBB_[NoPieceType].set(to);
        typeBB_[pt].set(to);
        colorBB_[us].set(to);
        board_[to] = makePiece(us, pt);

        if (givesCheck) {
            st.checkingPieces = SetMaskBB[to];
            // Counted in plies, two for each checking move, so three checks in a row by one side
            // give 6. A move without check resets only the mover's own count.
            st.consecutiveChecks[us] += 2;
        } else {
            st.checkingPieces = AllZeroBB;
            st.consecutiveChecks[us] = 0;
        }
    } else {
        PieceType f = m.movedPieceType();
        PieceType t = m.pieceTypeAfterMove();
        PieceType ct = m.capturedPieceType();
        typeBB_[f] ^= SetMaskBB[from];
        typeBB_[t] ^= SetMaskBB[to];
        colorBB_[us] ^= SetMaskBB[from] | SetMaskBB[to];
        board_[from] = NoPiece;
        board_[to] = makePiece(us, t);
        boardKey += zobrist_[t][to][us] - zobrist_[f][from][us];

        if (ct != NoPieceType) {
            boardKey -= zobrist_[ct][to][them];
            HandPiece hp = PieceTypeToHandPieceTable[ct];
            handKey += zobHand_[hp][us];
            // Toggling also works when both pieces are of one type: if a gold takes a gold, the
            // mover's toggle above cleared the bit on `to` and this one sets it again.
            typeBB_[ct] ^= SetMaskBB[to];
            colorBB_[them] ^= SetMaskBB[to];
            // Raised first, so that the captured piece gets the new highest number. Its list entry
            // also leaves `to` before the mover's entry arrives there below.
            hands_[us].plusOne(hp);
            evalList_.placeInHand(to, us, hp, hands_[us].countOf(hp), st.changed.changes[1],
                                  st.changed.entryIndex[1]);
            st.changed.count = 2;
            st.material += sign * CapturePieceScore[ct];
        }
        prefetchCluster(boardKey + handKey);
        // Rebuilt from the colours, since a capture leaves `to` occupied while a quiet move newly
        // fills it. The search for an uncovered checker below needs the occupancy after the move.
        typeBB_[NoPieceType] = colorBB_[Black] | colorBB_[White];

        if (t == King)
            kingSq_[us] = to; // kings have no list entry
        else
            evalList_.placeOnBoard(from, to, makePiece(us, t), st.changed.changes[0],
                                   st.changed.entryIndex[0]);

        if (m.promotes()) st.material += sign * (PieceScore[t] - PieceScore[f]);

        if (givesCheck) {
            // Empty when the moved piece itself does not check, that is, when the check is purely
            // a discovered one; both parts together record a double check.
            st.checkingPieces = ci.checkTargets[t] & SetMaskBB[to];
            Square eksq = kingSq_[them];
            int32_t line = SquareRelation[from][eksq];
            if (ci.discoverers.isSet(from) && line != SquareRelation[from][to]) {
                Bitboard occ = occupied();
                // From the vacated square, the lance attacks up and down the file stop at the
                // enemy king on one side and at the uncovered piece on the other. The colour mask
                // drops the king, so no test for lance or rook is needed.
                if (line == DirecFile)
                    st.checkingPieces |=
                        (lanceAttack(Black, from, occ) | lanceAttack(White, from, occ)) &
                        colorBB_[us];
                else if (line == DirecRank)
                    st.checkingPieces |= rookAttack(eksq, occ) &
                                         (typeBB_[Rook] | typeBB_[PromotedRook]) & colorBB_[us];
                else
                    st.checkingPieces |= bishopAttack(eksq, occ) &
                                         (typeBB_[Bishop] | typeBB_[PromotedBishop]) & colorBB_[us];
            }
            st.consecutiveChecks[us] += 2;
        } else {
            st.checkingPieces = AllZeroBB;
            st.consecutiveChecks[us] = 0;
        }
    }

    // Rebuilt on every move: measured against rebuilding it only when a gold-like piece moves,
    // drops or is captured, the five unions of words already at hand cost fewer instructions
    // than the tests that would skip them.
    updateGoldLike();
    ++st.pliesSinceNull;
    st.boardKey = boardKey;
    st.handKey = handKey;
    colorToMove_ = them;
    // The hand of the side now to move, which this move did not change.
    st.sideHand = hands_[them];
    VORTAINE_CHECK_POSITION(*this);
}

// Requires m to be the last move made. Board, hands and piece list are reversed from m itself,
// while keys, material and checkers come back simply by stepping to the previous state.
void Position::undoMove(Move m) {
    colorToMove_ = opposite(colorToMove_);
    Color us = colorToMove_;
    Color them = opposite(us);
    Square to = m.toSquare();
    Square from = m.fromSquare();
    // What m left behind must be on the board: the piece it put on `to`, and `from` empty.
    assert(state_->prev != nullptr);
    assert(board_[to] == makePiece(us, m.pieceTypeAfterMove()));
    assert(m.dropsPiece() || board_[from] == NoPiece);

    if (m.dropsPiece()) {
        PieceType pt = m.droppedPieceType();
        HandPiece hp = PieceTypeToHandPieceTable[pt];
        typeBB_[pt] ^= SetMaskBB[to];
        colorBB_[us] ^= SetMaskBB[to];
        board_[to] = NoPiece;
        // Raised first, so the piece returns to the number it had before the drop: from two in
        // hand it becomes number 3 again.
        hands_[us].plusOne(hp);
        evalList_.placeInHand(to, us, hp, hands_[us].countOf(hp));
    } else {
        PieceType f = m.movedPieceType();
        PieceType t = m.pieceTypeAfterMove();
        PieceType ct = m.capturedPieceType();
        // The mover's entry leaves `to` before a captured piece's entry is put back there, the
        // reverse of the order in doMove.
        if (t == King)
            kingSq_[us] = from;
        else
            evalList_.placeOnBoard(to, from, makePiece(us, f));
        if (ct != NoPieceType) {
            HandPiece hp = PieceTypeToHandPieceTable[ct];
            typeBB_[ct] ^= SetMaskBB[to];
            colorBB_[them] ^= SetMaskBB[to];
            board_[to] = makePiece(them, ct);
            // The count is read before minusOne, so this picks the entry that the capture put in
            // hand last.
            evalList_.placeOnBoard(HandPieceToSquareHand[us][hp] + hands_[us].countOf(hp), to,
                                   makePiece(them, ct));
            hands_[us].minusOne(hp);
        } else {
            board_[to] = NoPiece;
        }
        typeBB_[f] ^= SetMaskBB[from];
        typeBB_[t] ^= SetMaskBB[to];
        colorBB_[us] ^= SetMaskBB[from] | SetMaskBB[to];
        board_[from] = makePiece(us, f);
    }

    typeBB_[NoPieceType] = colorBB_[Black] | colorBB_[White];
    updateGoldLike();
    state_ = state_->prev;
    --ply_;
    VORTAINE_CHECK_POSITION(*this);
}

// Passes the turn, or takes the pass back, without linking a new state: the current one is edited
// in place, so both calls need the same backup. Neither ply_ nor the node count changes.
template <bool DoNull>
void Position::doNullMove(StateInfo& backup) {
    if constexpr (DoNull) {
        // checkingPieces is not recomputed for the pass. It is empty here, and it stays right for
        // the other side, whose king cannot be under attack when it is not its turn.
        assert(!underCheck());
        Color them = opposite(colorToMove_);
        backup.boardKey = state_->boardKey;
        backup.handKey = state_->handKey;
        backup.pliesSinceNull = state_->pliesSinceNull;
        backup.sideHand = hands_[colorToMove_];

        colorToMove_ = them;
        // No piece or hand changes, so the side bit is the whole difference in the key.
        state_->boardKey ^= 1;
        prefetchCluster(state_->boardKey + state_->handKey);
        // The repetition scan must not look back across the pass.
        state_->pliesSinceNull = 0;
        state_->consecutiveChecks[them] = 0;
        state_->sideHand = hands_[them];
    } else {
        state_->boardKey = backup.boardKey;
        state_->handKey = backup.handKey;
        state_->pliesSinceNull = backup.pliesSinceNull;
        colorToMove_ = opposite(colorToMove_);
        // Follows the colour flip, so this is again the hand of the side that passed.
        state_->sideHand = hands_[colorToMove_];
    }
    VORTAINE_CHECK_POSITION(*this);
}

// The template's body is in this source file, so both forms must be instantiated here for callers
// elsewhere to link.
template void Position::doNullMove<true>(StateInfo&);
template void Position::doNullMove<false>(StateInfo&);
