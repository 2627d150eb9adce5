// The "go" command: turns its words into the limits of one search, takes the margins off the
// clock, and hands the position, the limits and the root-move list to the thread pool.
// Called by the command loop, the benchmark and the book maker, on the command loop's thread.
#pragma once

#include <cstdint>
#include <sstream>
#include <vector>

#include "board/move.h"
#include "search/common.h"

class Position;

// The two margin options, in ms: taken off a move time, or off the remaining time of the side
// to move when it has an increment.
struct GoMargins {
    int64_t byoyomiMargin = 0;
    int64_t incMargin = 0;
};

// What one "go" line asks for.
struct GoCommand {
    Search::LimitsType limits;
    std::vector<Move> searchMoves; // legal moves of the position only; empty: every legal move
};

// Reads the words of a "go" line (the stream stands after "go") against `pos` and applies the
// margins. goTime is the steady clock before any word is read. A value that is no number ends
// the reading (its field stays 0); one too large or too small for its field saturates to the
// field's range and the reading goes on. A negative depth, node or mate count is no limit, as
// if its word had not been sent. Words after "searchmoves" that are no legal move here are left
// out. Margins are taken in 64 bits and clamped into 32 bits; a move time that the margin makes
// negative becomes 1 ms, the smallest budget that still searches, instead of a stop at the first
// poll.
GoCommand parseGo(Position const& pos, std::istringstream& words, GoMargins margins);

// parseGo with the margins of the options "Byoyomi_Margin" and "Inc_Margin", then
// ThreadPool::startThinking. Returns once the search has been handed over.
// Requires: the options and the thread pool exist; no search runs.
void go(Position const& pos, std::istringstream& words);
