// The command loop: the engine's side of the USI conversation. Reads one line at a time (or
// takes the command-line arguments as one command), dispatches it by its first word, owns the
// game position that the position commands work on, answers "usi" and "isready" itself, and
// tells a running search to stop or to leave pondering.
// Runs on the process's main thread, called once by main. It is the only reader of standard
// input and the only writer of the game position, the option table and the state stack.
#pragma once

namespace USI {

// The engine's name and version, shown by "id name".
inline constexpr char MyName[] = "VORTAINE 1.25";

// Interactive without arguments (until "quit" or the end of input); with arguments their text,
// each followed by one blank, is run as one command. Returns once no search runs any more.
// Requires: the tables, the options, the thread pool and the transposition table exist.
void loop(int argc, char** argv);

} // namespace USI
