// The position: pieces as bitboards and as a square array, both hands, the side to move, the
// evaluation list and a chain of StateInfo records with what each made move changed. Read from
// SFEN text, printed, keyed with additive hash keys, copied, and changed by making and unmaking
// moves. The command loop owns one and every search thread owns its root copy.
// Thread rules: a position and its state records belong to one thread; only `nodeCount` is read
// by other threads (relaxed atomic). The key tables are written once at start-up, before any
// search, and read-only afterwards.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <string>

#include "board/attackTables.h"
#include "board/bitboard.h"
#include "board/hand.h"
#include "board/hashKey.h"
#include "board/move.h"
#include "board/notation.h"
#include "board/square.h"
#include "evaluate/evalList.h"
#include "evaluate/pieceScore.h"

class Thread;
class Position;

// Verdicts of Position::isDraw.
enum RepeatVerdict : int {
    NoRepeat,
    RepeatDraw,
    RepeatWin,        // the opponent gave check with each of its moves
    RepeatLoss,       // the side to move gave check with each of its moves
    RepeatHandAhead,  // same board, the side to move holds at least as much in hand as then
    RepeatHandBehind, // same board, the side to move then held at least as much as now
};

// What one move changed and what unmaking it needs. The caller of doMove owns it and keeps it
// alive until the matching undoMove. Intentionally copyable.
struct StateInfo {
    // material, pliesSinceNull and consecutiveChecks are copied together by doMove.
    Score material;         // from Black's side
    int32_t pliesSinceNull; // moves since the last null move or since set
    // Per colour, 2 x the consecutive checking moves of that colour up to this state.
    int32_t consecutiveChecks[ColorCount];
    HashKey boardKey; // bit 0 set when White is to move
    HashKey handKey;
    Bitboard checkingPieces; // pieces of the side not to move attacking the mover's king
    StateInfo* prev;         // null at the start of a game
    Hand sideHand;           // hand of the side to move in this state
    ChangedEntries changed;  // evaluation-list change of the move that led here

    HashKey key() const { return boardKey + handKey; }
};

// For the side to move: the pieces that can uncover a check, its pinned pieces, and for each
// piece type the squares from which a piece of that type would check the enemy king.
// Valid for the position it was built from, until the next move. The pin set is found once
// here; the legality tests take it (pseudoLegalMoveIsLegal(m, ci.pinnedOwn), and
// generateMoves<AllLegal>(list, pos, ci)) instead of finding it again.
struct CheckInfo {
    explicit CheckInfo(Position const& pos);

    Bitboard discoverers;
    Bitboard pinnedOwn;
    Bitboard checkTargets[PieceTypeCount];
};

class Position {
  public:
    // Usable only after set or after assignment from a usable position.
    Position() = default;
    // Same as operator=: starts from the source's current state, keeps its link to the history.
    Position(Position const& other) { *this = other; }
    // Copies every member, then the source's current state (prev and changed included) into
    // this object's embedded state; nodeCount restarts at 0. Used for the search threads' roots.
    Position& operator=(Position const& other);

    // Zeroes everything; state points at the embedded state.
    void clear();
    // Replaces the position by the one the SFEN text describes and binds it to th. A text that
    // cannot be read (the board is nine ranks of nine squares each, a run of empty squares is
    // one digit 1 to 9, every "+" marks the piece after it, the side to move is one letter b or
    // w, every hand count is followed by a piece letter, each hand letter comes once), or that
    // describes a position the engine cannot hold, prints "incorrect SFEN string : " and the
    // text with its control bytes escaped, leaves the previous position untouched and returns
    // false.
    // Requires: initTable and initZobrist have run.
    bool set(std::string const& sfen, Thread* th);
    // The position as SFEN text (board, side, hands, move number); set reads it back unchanged.
    std::string toSFEN() const;

    // Draws the key tables from g_mt64bit. Requires: called once, before any set.
    static void initZobrist();
    HashKey computeBoardKey() const;
    HashKey computeHandKey() const;

    // Writes the board in CSA style, the hands, the side to move and the key to stdout.
    void print() const;
    void printHand(Color c) const;

    // Accessors.
    Piece pieceAt(Square sq) const { return board_[sq]; }
    Hand handOf(Color c) const { return hands_[c]; }
    Square kingSq(Color c) const { return kingSq_[c]; }
    Color colorToMove() const { return colorToMove_; }
    Bitboard typeBB(PieceType pt) const { return typeBB_[pt]; }
    Bitboard colorBB(Color c) const { return colorBB_[c]; }
    Bitboard piecesOf(PieceType pt, Color c) const { return typeBB_[pt] & colorBB_[c]; }
    Bitboard goldLikeBB() const { return goldLikeBB_; }
    Bitboard occupied() const { return typeBB_[NoPieceType]; }
    StateInfo* state() const { return state_; }
    HashKey positionKey() const { return state_->boardKey + state_->handKey; }
    Bitboard checkingPieces() const { return state_->checkingPieces; }
    bool underCheck() const { return state_->checkingPieces.isNonEmpty(); }
    int32_t ply() const { return ply_; }
    Thread* thread() const { return thread_; }
    // Binds the position to the search thread that owns it (a helper's copy of the root).
    void setThread(Thread* th) { thread_ = th; }
    // Relaxed: other threads sum the node counts while a search runs.
    uint64_t nodeCount() const { return nodeCount_.load(std::memory_order_relaxed); }
    EvalList const& evalList() const { return evalList_; }
    // The evaluation writes into the list while it computes and restores it before returning.
    EvalList& evalList() { return evalList_; }

    // Making and unmaking moves. Debug builds check the position after each of them, and after
    // each null move (board/positionCheck.h); release builds do not.
    // Requires: m is pseudo-legal in this position.
    bool moveGivesCheck(Move m, CheckInfo const& ci) const;
    Piece movedPiece(Move m) const {
        return makePiece(colorToMove_, m.dropsPiece() ? m.droppedPieceType() : m.movedPieceType());
    }
    // Requires: m is pseudo-legal and legal here and captures no king; ci is this position's
    // CheckInfo and givesCheck == moveGivesCheck(m, ci); st lives until the matching undoMove.
    void doMove(Move m, StateInfo& st, CheckInfo const& ci, bool givesCheck);
    // Builds the CheckInfo and the gives-check flag itself: for use outside the search.
    void doMove(Move m, StateInfo& st);
    // Requires: m is the last move made.
    void undoMove(Move m);
    // <true> passes the turn in place, saving what it changes into backup; <false> undoes it.
    // Requires: the side to move is not in check; the pass is undone before any other undoMove.
    template <bool DoNull>
    void doNullMove(StateInfo& backup);

    // Attack queries.
    // The squares a piece of type pt and colour c on sq attacks with occupancy `occupied`.
    static Bitboard attacksFrom(PieceType pt, Color c, Square sq, Bitboard const& occupied);
    // Pieces of colour c attacking s when exactly `occ` is occupied. Candidates come from the
    // board, not from occ: a piece removed from occ alone still counts.
    Bitboard attackersTo(Color c, Square s, Bitboard const& occ) const;
    // The same for both colours together.
    Bitboard attackersTo(Square s, Bitboard const& occ) const;
    // Pieces of colour c other than its king attacking s, with the real occupancy.
    Bitboard attackersToExceptKing(Color c, Square s) const;
    // <false, false>: their pieces pinned to their king by our sliders; <false, true>: our
    // pieces whose move can uncover a check by our slider; <true, true>: our pinned pieces.
    // Inlined always: CheckInfo and the legality tests call it at every node.
    template <bool FindPinned, bool BetweenIsUs>
    [[gnu::always_inline]] Bitboard hiddenCheckers() const;

    // Legality.
    // Does the pseudo-legal m leave the mover's king unattacked? The flags let a caller skip
    // the drop and king-move tests for moves it knows are neither; the search uses <false,
    // false>. Requires: pinned is this position's pinned set (hiddenCheckers<true, true>).
    template <bool MustNotDrop, bool FromMustNotBeKing>
    bool pseudoLegalMoveIsLegal(Move m, Bitboard const& pinned) const;
    // Is m possible here at all? m may come from a table, a book or text: out-of-range fields
    // and moves that leave a piece without a further move give false. checkPawnDrop adds the
    // second-pawn and pawn-drop-mate tests.
    bool moveIsPseudoLegal(Move m, bool checkPawnDrop) const;
    // Would a pawn of colour us dropped on sq mate? Requires: us is the side to move and the
    // drop gives check.
    bool isPawnDropCheckMate(Color us, Square sq) const;

    // Material and static exchange.
    Score computeMaterial() const;
    // Does the exchange m starts on its destination end at least at threshold for the side to
    // move? Requires: m is pseudo-legal.
    bool seeGe(Move m, Score threshold) const;

    // Repetition: the verdict (RepeatVerdict) of looking back at most maxPly plies.
    int isDraw(int maxPly) const;

    // One-move mate of the side to move, or NoMove. Leaves the position as it was.
    Move mateMoveIn1Ply();
    template <Color US>
    Move mateMoveIn1Ply();
    // Does a piece of us (king included) attack sq with the current bitboards?
    bool unDropCheckIsSupported(Color us, Square sq) const;

    // Key tables: [type][square][colour] and [hand kind][colour]; every value is even.
    static HashKey zobrist_[PieceTypeCount][SquareCount][ColorCount];
    static HashKey zobHand_[HandPieceCount][ColorCount];

  private:
    // Reads `sfen` into this (cleared) object; false when the text is rejected.
    bool readSFEN(std::string const& sfen);
    void putPiece(Piece pc, Square sq);
    void updateGoldLike() {
        goldLikeBB_ = typeBB_[Gold] | typeBB_[PromotedPawn] | typeBB_[PromotedLance] |
                      typeBB_[PromotedKnight] | typeBB_[PromotedSilver];
    }
    void prefetchCluster(HashKey key) const;

    // Data members carry a trailing underscore so that the accessors can have their names.
    Bitboard typeBB_[PieceTypeCount]; // [0] holds every occupied square
    Bitboard colorBB_[ColorCount];
    Bitboard goldLikeBB_;
    Piece board_[SquareCount];
    Square kingSq_[ColorCount];
    Hand hands_[ColorCount];
    Color colorToMove_;
    EvalList evalList_;
    StateInfo rootState_;
    StateInfo* state_ = &rootState_;
    int32_t ply_;
    Thread* thread_;
    std::atomic<uint64_t> nodeCount_; // written by the owning thread only
};

extern template void Position::doNullMove<true>(StateInfo&);
extern template void Position::doNullMove<false>(StateInfo&);

// ----- inline definitions of the hot attack queries -----

inline Bitboard Position::attacksFrom(PieceType pt, Color c, Square sq, Bitboard const& occupied) {
    switch (pt) {
    case Pawn:
        return PawnAttack[c][sq];
    case Lance:
        return lanceAttack(c, sq, occupied);
    case Knight:
        return KnightAttack[c][sq];
    case Silver:
        return SilverAttack[c][sq];
    case Bishop:
        return bishopAttack(sq, occupied);
    case Rook:
        return rookAttack(sq, occupied);
    case Gold:
    case PromotedPawn:
    case PromotedLance:
    case PromotedKnight:
    case PromotedSilver:
        return GoldAttack[c][sq];
    case King:
        return KingAttack[sq];
    case PromotedBishop:
        return bishopAttack(sq, occupied) | KingAttack[sq];
    case PromotedRook:
        return rookAttack(sq, occupied) | KingAttack[sq];
    default:
        return AllZeroBB;
    }
}

inline Bitboard Position::attackersTo(Color c, Square s, Bitboard const& occ) const {
    Color t = opposite(c);
    Bitboard bishops = typeBB_[Bishop] | typeBB_[PromotedBishop];
    Bitboard rooks = typeBB_[Rook] | typeBB_[PromotedRook];
    return ((PawnAttack[t][s] & typeBB_[Pawn]) | (lanceAttack(t, s, occ) & typeBB_[Lance]) |
            (KnightAttack[t][s] & typeBB_[Knight]) |
            (SilverAttack[t][s] & (typeBB_[Silver] | typeBB_[King] | typeBB_[PromotedRook])) |
            (GoldAttack[t][s] & (goldLikeBB_ | typeBB_[King] | typeBB_[PromotedBishop])) |
            (bishopAttack(s, occ) & bishops) | (rookAttack(s, occ) & rooks)) &
           colorBB_[c];
}

inline Bitboard Position::attackersTo(Square s, Bitboard const& occ) const {
    Bitboard rookLike = typeBB_[Rook] | typeBB_[PromotedRook];
    Bitboard bishopLike = typeBB_[Bishop] | typeBB_[PromotedBishop];
    Bitboard kingLike = typeBB_[King] | typeBB_[PromotedBishop] | typeBB_[PromotedRook];
    auto stepping = [&](Color c) {
        Color t = opposite(c);
        return ((PawnAttack[t][s] & typeBB_[Pawn]) | (lanceAttack(t, s, occ) & typeBB_[Lance]) |
                (KnightAttack[t][s] & typeBB_[Knight]) | (SilverAttack[t][s] & typeBB_[Silver]) |
                (GoldAttack[t][s] & goldLikeBB_)) &
               colorBB_[c];
    };
    return (rookAttack(s, occ) & rookLike) | (bishopAttack(s, occ) & bishopLike) |
           (KingAttack[s] & kingLike) | stepping(Black) | stepping(White);
}

inline Bitboard Position::attackersToExceptKing(Color c, Square s) const {
    Color t = opposite(c);
    Bitboard occ = occupied();
    return ((PawnAttack[t][s] & typeBB_[Pawn]) | (lanceAttack(t, s, occ) & typeBB_[Lance]) |
            (KnightAttack[t][s] & typeBB_[Knight]) |
            (SilverAttack[t][s] & (typeBB_[Silver] | typeBB_[PromotedRook])) |
            (GoldAttack[t][s] & (goldLikeBB_ | typeBB_[PromotedBishop])) |
            (bishopAttack(s, occ) & (typeBB_[Bishop] | typeBB_[PromotedBishop])) |
            (rookAttack(s, occ) & (typeBB_[Rook] | typeBB_[PromotedRook]))) &
           colorBB_[c];
}

template <bool FindPinned, bool BetweenIsUs>
inline Bitboard Position::hiddenCheckers() const {
    Color us = colorToMove_;
    Color them = opposite(us);
    Color sliderColor = FindPinned ? them : us;
    Color kingColor = FindPinned ? us : them;
    Color blockerColor = BetweenIsUs ? us : them;
    Square k = kingSq_[kingColor];
    Bitboard candidates = ((RookAttackToEdge[k] & (typeBB_[Rook] | typeBB_[PromotedRook])) |
                           (BishopAttackToEdge[k] & (typeBB_[Bishop] | typeBB_[PromotedBishop])) |
                           (LanceAttackToEdge[kingColor][k] & typeBB_[Lance])) &
                          colorBB_[sliderColor];
    Bitboard result;
    Bitboard occ = occupied();
    while (candidates.isNonEmpty()) {
        Square s = candidates.popFirstSquare();
        Bitboard between = BetweenBB[s][k] & occ;
        if (between.isExactlyOneSquare() && intersects(between, colorBB_[blockerColor]))
            result |= between;
    }
    return result;
}

template <bool MustNotDrop, bool FromMustNotBeKing>
bool Position::pseudoLegalMoveIsLegal(Move m, Bitboard const& pinned) const {
    assert(pinned == (hiddenCheckers<true, true>()));
    if (!MustNotDrop && m.dropsPiece()) return true;
    Color us = colorToMove_;
    Square from = m.fromSquare();
    Square to = m.toSquare();
    if (!FromMustNotBeKing && typeOf(board_[from]) == King)
        return attackersTo(opposite(us), to, occupied()).isEmpty();
    return !pinned.isSet(from) || SquareRelation[from][to] == SquareRelation[from][kingSq_[us]];
}
