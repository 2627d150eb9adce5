// The debugging commands for people at a terminal ("key", "s", "t"; "d" is Position::print) and
// the benchmark ("bench"), which searches every position of "benchmark.sfen" in the working
// directory for ten seconds. All run on the command loop's thread, on the loop's game position,
// while no search runs (the loop ends a running search before "bench").
#pragma once

#include <istream>

class Position;

// "key": the position key in decimal, under the output lock.
void printPositionKey(Position const& pos);
// "s": prints the position, then generates its moves 5,000,000 times into one list on the stack
// and prints the time, the rate, and the moves of the list as CSA text.
void measureGenerateMoves(Position const& pos);
// "t": the CSA text of the position's one-move mate, or "None". In check the answer means
// nothing (the detector presumes the side to move is not in check).
void printMateInOne(Position& pos);
// "bench": one thread, one principal variation, no book, Search::clear, then for each line of
// "benchmark.sfen" (one trailing CR dropped) echo it (control bytes escaped), set the position from
// it and search with "byoyomi 10000", waiting for each search. A file that cannot be read (missing,
// not a regular file, refused) ends the command after the settings with one "info string" line
// saying why. The rest of the "bench" line is not read. Requires: options and thread pool exist; no
// search.
void benchmark(Position& pos, std::istream& rest);
