// A slow, independent model of the rules of shogi, used by the tests as the oracle for move
// generation, legality, move parsing and mate detection. It shares no code with the engine: the
// board is a plain array of 81 piece codes read from SFEN by its own parser, moves are found by
// stepping square by square, and legality is decided by making the move on a copy and looking
// for an attack on the king. Only the move word layout (so that lists can be compared) and the
// piece codes are the engine's conventions, written out again here.
// Value type, intentionally copyable; no shared state; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reference {

// Piece codes: colour * 16 + type; types 1..8 pawn, lance, knight, silver, bishop, rook, gold,
// king, 9..14 the promoted pawn, lance, knight, silver, bishop and rook.
enum : int { Pawn = 1, Lance, Knight, Silver, Bishop, Rook, Gold, King, Dragon = 14, Horse = 13 };

// Move word: bits 0-6 destination, 7-13 origin (80 + type for a drop), bit 14 promotion,
// bits 16-19 moving type, bits 20-23 captured type.
using MoveWord = uint32_t;
MoveWord boardMove(int from, int to, bool promote, int movingType, int capturedType);
MoveWord dropMove(int to, int type);

struct Board {
    int square[81] = {}; // piece code, 0 = empty; square = file * 9 + rank
    int hand[2][8] = {}; // [colour][type 1..7]
    int sideToMove = 0;  // 0 Black, 1 White

    // Requires: a well-formed SFEN (board, side, hands; the move number is ignored).
    static Board fromSfen(const std::string& sfen);
    std::string toSfen() const;

    int kingSquare(int colour) const;
    // True when a piece of `by` attacks `sq` on this board.
    bool attacked(int sq, int by) const;
    bool inCheck(int colour) const { return attacked(kingSquare(colour), colour ^ 1); }

    // The board after `m`, which must be one of this board's legal moves.
    Board after(MoveWord m) const;

    // Every legal move: each promotion choice on its own, no move leaving a piece that can never
    // move again, no second unpromoted pawn on a file, no mate by a pawn drop.
    std::vector<MoveWord> legalMoves() const;
    bool hasLegalMove() const;
    // The same moves without the test that the own king is left safe: these add king steps onto
    // attacked squares and moves that leave a pin.
    std::vector<MoveWord> pseudoLegalMoves() const;

    // Number of legal-move paths of exactly `depth` plies.
    uint64_t perft(int depth) const;

    bool leavesOwnKingSafe(MoveWord m) const;

    // The same position seen from the other side: every piece turned to the other colour on the
    // point-reflected square, the hands swapped, the other side to move.
    Board colourFlipped() const;
    // A move word of this board as the same move on colourFlipped().
    static MoveWord colourFlipped(MoveWord m);

  private:
    void pseudoMoves(std::vector<MoveWord>& out) const;
    bool isPawnDropMate(MoveWord m) const;
};

// Forced mates by plain search, plies counted as the game's plies. matesWithin: the side to
// move can mate within `plies` whatever the defence. losesWithin: the side to move is mated
// within `plies` whatever it plays (at once when it has no legal move).
bool matesWithin(Board const& b, int plies);
bool losesWithin(Board const& b, int plies);

} // namespace reference
