// The search's result text: a score as "cp N" or "mate N", and the "info" block that reports
// the principal variations of the thread that owns a position. Writers put each block under
// the output lock (SyncCout) followed by one line end. Any thread may build a score text;
// pvInfoToUSI reads the owning thread's root moves, so it is called by that thread (or, for a
// helper's block, by the main thread after the helper has finished).
#pragma once

#include <string>

#include "search/common.h"

class Position;

// "cp " and the score in hundredths of a pawn (truncated), or for a mate value "mate " and the
// plies to mate: positive when the side to move mates, zero or negative when it is mated.
std::string scoreToUSI(Score v);

// One "info depth ..." line per shown principal variation of pos's thread, the best last,
// separated by line ends with none after the last. Lines not yet searched in this iteration
// report the previous depth and score (and are left out at depth 1). alpha and beta mark the
// searched line's score as a lower or upper bound when it lies outside them.
std::string pvInfoToUSI(Position const& pos, Depth depth, Score alpha, Score beta);
