// Test helpers that run the engine's generators and compare them with the reference rules
// model: lists as plain words, perft over made moves, the in-check omissions of
// AllLegal, and random playouts that visit many kinds of position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/generateMoves.h"
#include "board/position.h"
#include "support/engineSetup.h"
#include "support/referenceRules.h"

namespace engine_lists {

// The same as test_support::startEngine.
inline void initEngine() { test_support::startEngine(); }

// The same as test_support::positionOf.
inline Position positionFromSfen(std::string const& sfen) { return test_support::positionOf(sfen); }

std::vector<uint32_t> words(ExtMove const* begin, ExtMove const* end);

template <MoveType MT>
std::vector<uint32_t> generate(Position const& pos) {
    ExtMove list[MoveListCapacity];
    return words(list, generateMoves<MT>(list, pos));
}

template <MoveType MT, Color US>
std::vector<uint32_t> generateWith(Position const& pos) {
    // Large enough for any pseudo-legal list, so the test can look at what a list would hold.
    ExtMove list[MaxBoardMoves + MaxDrops];
    return words(list, GenerateMoves<MT, US>()(list, pos));
}

std::vector<std::string> usi(std::vector<uint32_t> const& moves);

// The legal moves that AllLegal leaves out in check: the plain pawn move into the zone, the
// plain lance move onto the second rank, the plain bishop or rook move touching the zone.
bool omittedFromEvasions(reference::Board const& b, reference::MoveWord m);

// The reference's legal moves as AllLegal should hold them (sorted).
std::vector<uint32_t> expectedAllLegal(reference::Board const& b);

std::vector<uint32_t> sorted(std::vector<uint32_t> v);

// Legal-move paths of exact depth, made and unmade on pos. With countLastPly the last ply is
// the size of the legal list instead of made moves.
uint64_t perft(Position& pos, int depth, bool countLastPly);

// Positions reached by random legal moves from each start, chosen by the reference with a fixed
// seed and a bias towards checks, captures and drops.
std::vector<std::string> randomPlayouts(std::vector<std::string> const& starts, int plies,
                                        uint32_t seed);

// SFEN starts with many kinds of position: the published ones and composed ones with big hands.
std::vector<std::string> playoutStarts();

} // namespace engine_lists
