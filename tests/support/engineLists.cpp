/*
 * Turns engine move lists into plain 32-bit words, builds the list the reference model expects,
 * counts move paths and plays random games. expectedAllLegal takes the reference's legal moves
 * and, in check, drops those that omittedFromEvasions picks out. randomPlayouts moves only on the
 * reference board, so its positions do not depend on the engine's generator.
 */
#include "support/engineLists.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <stdexcept>

#include "board/attackTables.h"
#include "support/testPositions.h"

namespace engine_lists {

std::vector<uint32_t> words(ExtMove const* begin, ExtMove const* end) {
    std::vector<uint32_t> v;
    for (ExtMove const* e = begin; e != end; ++e) v.push_back(e->move.value());
    return v;
}

std::vector<std::string> usi(std::vector<uint32_t> const& moves) {
    std::vector<std::string> v;
    for (uint32_t m : moves) v.push_back(Move(m).toUSI());
    return v;
}

std::vector<uint32_t> sorted(std::vector<uint32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The word holds the target square in bits 0 to 6, the origin in 7 to 13, the promotion flag in 14
// and the piece from bit 16. An origin above 80 is a drop; drops and promotions are never left
// out.
bool omittedFromEvasions(reference::Board const& b, reference::MoveWord m) {
    const int to = m & 127, from = (m >> 7) & 127;
    if (from > 80 || (m >> 14) & 1) return false;
    const int us = b.sideToMove;
    auto inZone = [us](int sq) { return us == 0 ? sq % 9 <= 2 : sq % 9 >= 6; };
    // Counts ranks from the far edge for either side: square 1 gives 1 for side 0, and square 7
    // gives 8 - 7 = 1 for the other side.
    auto fromFar = [us](int sq) { return us == 0 ? sq % 9 : 8 - sq % 9; };
    switch ((m >> 16) & 15) {
    case reference::Pawn:
        return inZone(to);
    case reference::Lance:
        return fromFar(to) == 1;
    case reference::Bishop:
    case reference::Rook:
        return inZone(from) || inZone(to);
    default:
        return false;
    }
}

std::vector<uint32_t> expectedAllLegal(reference::Board const& b) {
    std::vector<uint32_t> v;
    const bool inCheck = b.inCheck(b.sideToMove);
    for (reference::MoveWord m : b.legalMoves())
        if (!inCheck || !omittedFromEvasions(b, m)) v.push_back(m);
    return sorted(v);
}

uint64_t perft(Position& pos, int depth, bool countLastPly) {
    // Depth 0 is one path, so a last ply that is played out adds one per move.
    if (depth == 0) return 1;
    // Uninitialised: an ExtMove array would zero all its entries at every node.
    union Storage {
        Storage() {}
        ExtMove moves[MoveListCapacity];
    } storage;
    ExtMove* const list = storage.moves;
    // The last ply only counts its list: no CheckInfo is needed there. Above it the CheckInfo
    // that makes the moves also gives the legality filter its pin set.
    if (depth == 1 && countLastPly)
        return static_cast<uint64_t>(generateMoves<AllLegal>(list, pos) - list);
    const CheckInfo ci(pos);
    ExtMove* const end = generateMoves<AllLegal>(list, pos, ci);
    uint64_t n = 0;
    // One StateInfo serves all siblings, because each move is undone before the next is made.
    StateInfo st;
    for (ExtMove* e = list; e != end; ++e) {
        pos.doMove(e->move, st, ci, pos.moveGivesCheck(e->move, ci));
        n += perft(pos, depth - 1, countLastPly);
        pos.undoMove(e->move);
    }
    return n;
}

std::vector<std::string> randomPlayouts(std::vector<std::string> const& starts, int plies,
                                        uint32_t seed) {
    // Seeded once for all starts, so adding or reordering starts changes the games that follow.
    std::mt19937 rng(seed);
    std::vector<std::string> out;
    for (std::string const& start : starts) {
        reference::Board b = reference::Board::fromSfen(start);
        out.push_back(b.toSfen());
        for (int ply = 0; ply < plies; ++ply) {
            const std::vector<reference::MoveWord> moves = b.legalMoves();
            if (moves.empty()) break;
            std::vector<reference::MoveWord> favoured;
            for (reference::MoveWord m : moves) {
                const bool drop = ((m >> 7) & 127) > 80;
                const bool capture = (m >> 20) & 15;
                // A random number is drawn here only for drops, so the order of these tests shapes
                // every later choice.
                if (capture || (drop && rng() % 4 == 0) || b.after(m).inCheck(b.sideToMove ^ 1))
                    favoured.push_back(m);
            }
            // When there are favoured moves, about two picks in three come from them; otherwise
            // all legal moves are open.
            const std::vector<reference::MoveWord>& pool =
                !favoured.empty() && rng() % 3 != 0 ? favoured : moves;
            b = b.after(pool[rng() % pool.size()]);
            out.push_back(b.toSfen());
        }
    }
    return out;
}

std::vector<std::string> playoutStarts() {
    return {
        test_positions::Start,
        test_positions::MiddleGame,
        test_positions::Opening,
        test_positions::MostMoves,
        // Both sides with big hands, kings in the open: many drops, checks and pawn-drop tests.
        "4k4/9/9/9/9/9/9/9/4K4 b RBGSNLPrbgsnlp 1",
        "8k/9/9/9/9/9/9/9/K8 w 2R2B4G4S4N4L9P9p 1",
        "l2gk2nl/3s3b1/p1pppp1pp/6p2/9/2P3P2/PP1PPP2P/1B5R1/LN1GKG1NL b RSNPgsp 1",
        "4k4/4l4/9/9/4R4/9/9/4L4/4K4 w BGSNPbgsnp 1",
    };
}

} // namespace engine_lists
