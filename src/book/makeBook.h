// Book making, the "b" command: turns a file of game records into the book file "book.bin" in
// the working directory. Every game is replayed from the start position on a position of the
// maker's own; each move of the side that the game's header names is counted under its
// position's book key, and a move new to that position is scored by a one-second search of the
// position after it, through the ordinary "go". At the end the entries are written, key by key
// in ascending order and by count within a key, to a temporary file of the command's own
// (created under a fresh name beside "book.bin") that replaces "book.bin" only once every byte
// is written, and is removed when writing fails.
// Runs on the command loop's thread, which reads no further command until it returns; each
// search it starts runs on the search threads while it waits.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "board/position.h"
#include "evaluate/pieceScore.h"

// The "b" command; `words` stands after "b" and holds the file name. The replies that repeat
// the file name or a move of it escape control bytes. The game position of the
// command loop is not touched: the games are replayed on a private position.
// Requires: the options, the thread pool and the transposition table exist; no search runs.
void makeBook(std::istringstream& words);

// The score of the move just made on `after`, for the side that made it: a mate in one when
// the opponent has no legal reply, being mated in one when the opponent can declare a win by
// the entering-king rule, otherwise bookScoreOfSearch of the value of a "go byoyomi 1000"
// search of `after` with the book off. Prints what the search prints.
// Requires: as for makeBook; `after` is bound to the main search thread.
Score scoreOfMadeMove(Position const& after);

// The book's score of a move from `searched`, the root score of the search of the position after
// it: negated, and a found mate (isMateScore) counted from the book position, one ply longer;
// other values, the repetition's bound among them, are only negated. -InfiniteScore (no move
// valued) gives 0.
Score bookScoreOfSearch(Score searched);

// The name of the file written, in the working directory.
inline constexpr char BookMakerFileName[] = "book.bin";
