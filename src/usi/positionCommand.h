// The "position" command: sets the command loop's game position from the start position or an
// SFEN text and replays the game's moves on it, one StateInfo per move in Search::SetUpStates.
// Called by the command loop and by the benchmark, on the command loop's thread, only while no
// search runs (the loop ends a running search first: the search reaches the old states through
// its root position).
#pragma once

#include <sstream>

class Position;
class Thread;

// The stream stands after the word "position". A first word other than "startpos" or "sfen", or
// an SFEN text that Position::set refuses, changes nothing: the position and its state stack
// stay as they were and the move words are not replayed. An unreadable or illegal move ends the
// move list without a message. The position is bound to `th` (the main search thread).
void setPosition(Position& pos, std::istringstream& words, Thread* th);
