// Reading move text: USI notation ("7g7f", "8h2b+", "P*5e") for the "position" and "go"
// commands and six-character CSA notation ("7776FU", "0055KA") for the book maker's game
// records. Both build the full move word from the text and the board and return it only when
// it is legal in the position; anything else is NoMove, without a message. The piece-code table
// is constant, so any thread may parse; the command loop's thread is the one that does.
#pragma once

#include <string>
#include <string_view>

#include "board/move.h"
#include "board/notation.h"
#include "board/square.h"

class Position;

// The 14 two-letter CSA piece codes, upper case: "FU" Pawn .. "OU" King, "TO" .. "RY"; the
// codes themselves are those of board/notation.h.
class StringToPieceTypeCSA {
  public:
    // NoPieceType when `code` is no piece code.
    constexpr PieceType value(std::string_view code) const { return pieceTypeOfCSA(code); }
};
inline constexpr StringToPieceTypeCSA g_stringToPieceTypeCSA;

// The move the USI text names if it is legal in pos, else NoMove.
Move usiToMoveBody(Position const& pos, std::string const& text);
// The move the CSA text names (exactly six characters, no colour sign) if legal, else NoMove.
Move csaToMove(Position const& pos, std::string const& text);
