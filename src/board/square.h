// Integer encodings of the board: squares, files, ranks, colours, piece types, coloured pieces
// and the kinds of piece that can be held in hand. Plain constants and read-only tables; every
// index and shift here is relied on bit for bit by the bitboards, attack tables, position, move
// words, evaluation list and book keys. Safe to read from any thread.
#pragma once

#include <cstdint>

using Square = int32_t; // file * 9 + rank; 0 = file 1 rank a, 80 = file 9 rank i
using File = int32_t;
using Rank = int32_t;
using Color = int32_t;
using PieceType = int32_t;
using Piece = int32_t; // colour * 16 + piece type; 0 is an empty square
using HandPiece = int32_t;

constexpr int SquareCount = 81;
constexpr int FileCount = 9;
constexpr int RankCount = 9;
constexpr int ColorCount = 2;
constexpr int PieceTypeCount = 15;
constexpr int PieceCodeCount = 31;
constexpr int HandPieceCount = 7;

enum : int32_t { File1, File2, File3, File4, File5, File6, File7, File8, File9 };
enum : int32_t { Rank1, Rank2, Rank3, Rank4, Rank5, Rank6, Rank7, Rank8, Rank9 };

constexpr Color Black = 0; // moves first, towards rank index 0
constexpr Color White = 1;

enum : int32_t {
    NoPieceType, // also the captured type of a non-capture and the all-pieces bitboard index
    Pawn,
    Lance,
    Knight,
    Silver,
    Bishop,
    Rook,
    Gold,
    King,
    PromotedPawn,
    PromotedLance,
    PromotedKnight,
    PromotedSilver,
    PromotedBishop,
    PromotedRook,
};

constexpr int PromotedTypeOffset = 8;
constexpr Piece NoPiece = 0;

enum : int32_t {
    HandPawn,
    HandLance,
    HandKnight,
    HandSilver,
    HandGold,
    HandBishop,
    HandRook,
    NoHandPiece,
};

constexpr int32_t SquareToFile[SquareCount] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5,
    6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};
constexpr int32_t SquareToRank[SquareCount] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8,
    0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8,
    0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8,
};

// Kind a captured piece of each type becomes in the captor's hand (promoted pieces go to hand
// unpromoted; no piece and the king give NoHandPiece).
constexpr int32_t PieceTypeToHandPieceTable[PieceTypeCount] = {7, 0, 1, 2, 3, 5, 6, 4,
                                                               7, 0, 1, 2, 3, 5, 6};

constexpr Square makeSquare(File f, Rank r) { return f * 9 + r; }
constexpr Color opposite(Color c) { return c ^ 1; }
constexpr PieceType typeOf(Piece p) { return p & 15; }
constexpr Color colorOf(Piece p) { return p >> 4; }
constexpr Piece makePiece(Color c, PieceType pt) { return c * 16 + pt; }
// The same square seen from the other side: point reflection through the centre square.
constexpr Square inverse(Square sq) { return 80 - sq; }

// Black's ranks 0-2 are bits 0-2, White's ranks 6-8 are bits 22-24.
constexpr bool inPromotionZone(Color c, Rank r) { return (0x1c00007u >> (c * 16 + r)) & 1u; }
