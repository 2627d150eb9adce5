// The evaluation list: one entry per non-king piece, on the board or in a hand, holding the
// piece's table index seen from Black and from White, and the place (SquareHand slot) it
// occupies. Every Position owns one and keeps it in step with each move; the change record
// that a move leaves in its StateInfo lets the evaluation update its sums from one or two
// entries. Owned and changed by one thread with its Position; the tables below are constants.
#pragma once

#include <cstdint>

#include "board/hand.h"
#include "board/square.h"

class Position;

// Index of one non-king piece seen from one side: hand part 0..89, board part 90..1547.
using KppIndex = int32_t;
constexpr int KppIndexCount = 1548;
constexpr int KppHandEnd = 90;

// Places a piece can occupy: 0..80 board squares, 81..156 places in the hands.
using SquareHand = int32_t;
constexpr int SquareHandCount = 157;

// The non-king pieces of a full set: 18 pawns, 4 each of lance, knight, silver, gold, 2 each of
// bishop and rook.
constexpr int EvalListLength = 38;

// [colour][hand kind]: base index; the k-th piece of that kind (k >= 1) is base + k.
inline constexpr int32_t kppHandArray[ColorCount][HandPieceCount] = {
    {0, 38, 48, 58, 68, 78, 84},
    {19, 43, 53, 63, 73, 81, 87},
};
// [piece code]: base index; a piece on square s is base + s. Gold and the promoted minors share
// one block per colour; kings and the codes that are no piece hold 0.
inline constexpr int32_t kppArray[PieceCodeCount] = {
    0, 90,  252, 414, 576, 900, 1224, 738, 0, 738, 738, 738, 738, 1062, 1386, 0,
    0, 171, 333, 495, 657, 981, 1305, 819, 0, 819, 819, 819, 819, 1143, 1467,
};
// [colour][hand kind]: base slot; the k-th piece of that kind (k >= 1) occupies base + k.
inline constexpr int32_t HandPieceToSquareHand[ColorCount][HandPieceCount] = {
    {80, 98, 102, 106, 110, 114, 116},
    {118, 136, 140, 144, 148, 152, 154},
};

// One changed entry: its two views after and before the move.
struct EntryChange {
    int32_t newBlack;
    int32_t newWhite;
    int32_t oldBlack;
    int32_t oldWhite;
};

// The change record of one move, kept in the StateInfo the move filled: [0] the moved or
// dropped piece (not written for a king move), [1] the captured piece.
struct ChangedEntries {
    EntryChange changes[2];
    int32_t entryIndex[2];
    uint64_t count; // valid changes: 1, or 2 with a capture
};

struct EvalList {
    // Rebuilds the list from the board and hands: hand pieces first (Black pawns, White pawns,
    // Black lances, ...), then board pieces in ascending square order; unused entries stay 0.
    // Requires: the list is zero-filled and the position holds at most a full set of pieces.
    void set(Position const& pos);

    // Moves the entry in slot `from` onto board square `to` as piece `pc`; returns the entry.
    int32_t placeOnBoard(SquareHand from, Square to, Piece pc) {
        int32_t e = slotEntry[from];
        entrySlot[e] = to;
        blackIndex[e] = kppArray[pc] + to;
        whiteIndex[e] = kppArray[pc ^ 16] + inverse(to);
        slotEntry[to] = e;
        return e;
    }
    // Moves the entry in slot `from` to place n (n >= 1) of kind hp in c's hand; returns it.
    int32_t placeInHand(SquareHand from, Color c, HandPiece hp, int n) {
        int32_t e = slotEntry[from];
        SquareHand slot = HandPieceToSquareHand[c][hp] + n;
        entrySlot[e] = slot;
        blackIndex[e] = kppHandArray[c][hp] + n;
        whiteIndex[e] = kppHandArray[opposite(c)][hp] + n;
        slotEntry[slot] = e;
        return e;
    }
    // placeOnBoard, recording the change in `change` and `entry`.
    void placeOnBoard(SquareHand from, Square to, Piece pc, EntryChange& change, int32_t& entry) {
        int32_t e = slotEntry[from];
        change.oldBlack = blackIndex[e];
        change.oldWhite = whiteIndex[e];
        placeOnBoard(from, to, pc);
        entry = e;
        change.newBlack = blackIndex[e];
        change.newWhite = whiteIndex[e];
    }
    // placeInHand, recording the change in `change` and `entry`.
    void placeInHand(SquareHand from, Color c, HandPiece hp, int n, EntryChange& change,
                     int32_t& entry) {
        int32_t e = slotEntry[from];
        change.oldBlack = blackIndex[e];
        change.oldWhite = whiteIndex[e];
        placeInHand(from, c, hp, n);
        entry = e;
        change.newBlack = blackIndex[e];
        change.newWhite = whiteIndex[e];
    }

    int32_t blackIndex[EvalListLength];
    int32_t whiteIndex[EvalListLength];
    int32_t entrySlot[EvalListLength];
    int32_t slotEntry[SquareHandCount]; // an unoccupied slot holds a stale entry, never read
};
