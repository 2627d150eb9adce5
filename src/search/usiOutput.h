// The search's result text: a score as "cp N" or "mate N", and the "info" block that reports
// the principal variations of the thread that owns a position. Writers put each block under
// the output lock (SyncCout) followed by one line end. Any thread may build a score text;
// pvInfoToUSI reads the owning thread's root moves, so it is called by that thread (or, for a
// helper's block, by the main thread after the helper has finished).
#pragma once

#include <string>

#include "search/common.h"

class Position;

// "cp " and the score in hundredths of a pawn (truncated), or for a found mate (isMateScore)
// "mate " and the plies to mate: positive when the side to move mates, zero or negative when it
// is mated.
std::string scoreToUSI(Score v);

// One "info depth ..." line per shown principal variation of pos's thread, the best last,
// separated by line ends with none after the last; empty when no line has a value yet. A line
// reports this depth and its root move's score once this iteration has valued it; otherwise
// the previous depth and the move's previous score, and it is left out when it has none.
// lineStopped: a stop cut off the search of the line at the thread's multiPvIndex, so only the
// moves whose score changed in this iteration count as valued there. alpha and beta mark the
// searched line's score as a lower or upper bound when it lies outside them.
std::string pvInfoToUSI(Position const& pos, Depth depth, Score alpha, Score beta,
                        bool lineStopped);
