// The position's self-check: everything a Position keeps incrementally (bitboards, king squares,
// the gold-like union, both keys, material, checking pieces, the side's hand and the evaluation
// list) against a recomputation from its board array, hands and side to move alone. Debug
// builds run it from every make, unmake and null move: the cheap invariants on every call and
// the full recomputation on a sample of calls, every call when a test asks for it. Release
// builds never call it. Reads only the position it is given, so any thread may run it on its
// own position; the sampling interval is one relaxed atomic shared by all threads.
#pragma once

#include <cstdint>
#include <string>

class Position;

// Every difference between pos's incremental state and the recomputation, one line each; empty
// when they agree. Also usable from tests in any build.
std::string positionMismatch(Position const& pos);

// The invariants cheap enough for every move: the union and colour bitboards agree, both kings
// stand on their squares, the gold-like union, the side-to-move bit of the key and the side's
// hand. Empty when they hold.
std::string positionInvariantMismatch(Position const& pos);

namespace PositionSelfCheck {

// Debug builds: make, unmake and null moves recompute the whole position on one call in
// `every` per thread (1: every call; 0: never). Returns the previous interval.
uint32_t setFullCheckInterval(uint32_t every);

// Checks pos after a change; on a mismatch prints it with the position's SFEN to standard
// error and aborts. The full recomputation runs on the sampled calls only.
void afterChange(Position const& pos);

} // namespace PositionSelfCheck
