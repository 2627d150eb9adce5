// One-move mate: hand-checked cases, and on many composed positions soundness (a returned move
// is legal and mates) and completeness against a brute force over the reference's legal moves.
#include <gtest/gtest.h>

#include <random>

#include "board/position.h"
#include "support/engineLists.h"
#include "support/positionCheck.h"
#include "support/referenceRules.h"

namespace {

using engine_lists::positionFromSfen;

class MateIn1Test : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { engine_lists::initEngine(); }
};

// Everything the detector may touch while it lifts pieces, and the rest of the position.
using position_check::snapshot;

struct MateRow {
    const char* what;
    const char* sfen;
    const char* expected; // USI, or "None"
};

TEST_F(MateIn1Test, HandCheckedPositions) {
    const MateRow rows[] = {
        {"the only mate is a pawn drop", "3nkn3/9/4G4/9/9/9/9/9/K8 b P 1", "None"},
        {"a lance behind the king mates", "7nk/9/8G/9/9/9/9/9/K8 b L 1", "L*1b"},
        {"with a rook in hand the rook is dropped instead", "7nk/9/8G/9/9/9/9/9/K8 b RL 1", "R*1b"},
        {"a knight drop needs no support", "7nk/7bn/9/9/9/9/9/9/K8 b N 1", "N*2c"},
        {"a knight move needs no support", "7nk/7bn/9/9/6N2/9/9/9/K8 b - 1", "3e2c"},
        {"an unsupported checker next to the king is taken", "4k4/9/9/9/9/9/9/9/K8 b G 1", "None"},
        {"a double check mates although the moved piece could be taken",
         "3gk1g2/3p5/4SG3/9/4R4/9/9/9/K8 b - 1", "5c4b+"},
        {"a rook entering the zone promotes; the unsupported 2a is passed over",
         "8k/9/6G2/9/7R1/9/9/9/K8 b - 1", "2e2b+"},
        {"a rook staying outside the zone does not", "9/9/9/8p/6G1k/8l/9/9/K6R1 b - 1", "2i2e"},
        {"of two mating rook drops the lower square", "8k/6G2/7G1/9/9/9/9/9/K8 b R 1", "R*1b"},
        {"White scans in ascending squares too: of the two mirrored mates the lower square",
         "8k/9/9/9/9/9/1g7/2g6/K8 w r 1", "R*8i"},
        // The order decides between several mates.
        {"drops come before board moves: G*1b, not 1c1b", "7nk/9/7GG/9/9/9/9/9/K8 b G 1", "G*1b"},
        {"a gold drop comes before a silver drop onto the same square",
         "7nk/9/8G/9/9/9/9/9/K8 b GS 1", "G*1b"},
        {"a gold's move comes before a silver's: 2c1b, not 1c1b+", "8k/9/7GS/9/9/9/9/9/K8 b - 1",
         "2c1b"},
    };
    for (const MateRow& row : rows) {
        Position pos = positionFromSfen(row.sfen);
        const position_check::Snapshot before = snapshot(pos);
        const Move m = pos.mateMoveIn1Ply();
        EXPECT_EQ(m.toUSI(), row.expected) << row.what;
        EXPECT_TRUE(snapshot(pos) == before) << row.what << ": position changed";
    }
}

TEST_F(MateIn1Test, MatingCaptureCarriesTheCapturedType) {
    Position pos = positionFromSfen("7nk/8p/7G1/9/9/9/9/9/K7R b - 1");
    const Move m = pos.mateMoveIn1Ply();
    EXPECT_EQ(m, makeBoardMove(8, 1, Rook, Pawn, true)) << m.toUSI();
}

// A mate of a kind the detector searches: a check from a square next to the king by a dropped
// piece (not a pawn) or by the moved piece itself, or a knight check; never a king move.
bool searchedKind(const reference::Board& b, reference::MoveWord m) {
    const int to = m & 127, from = (m >> 7) & 127;
    const int ksq = b.kingSquare(b.sideToMove ^ 1);
    const int df = to / 9 - ksq / 9, dr = to % 9 - ksq % 9;
    const bool adjacent = df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
    const int type = from > 80 ? from - 80 : ((m >> 16) & 15) + ((m >> 14) & 1 ? 8 : 0);
    if (type == reference::Pawn && from > 80) return false;
    if (type == reference::King) return false;
    // The moved or dropped piece must give the check itself.
    reference::Board alone = b.after(m);
    for (int sq = 0; sq < 81; ++sq)
        if (sq != to && sq != ksq && sq != alone.kingSquare(b.sideToMove)) alone.square[sq] = 0;
    if (!alone.attacked(ksq, b.sideToMove)) return false;
    return adjacent || type == reference::Knight;
}

bool mates(const reference::Board& b, reference::MoveWord m) {
    const reference::Board a = b.after(m);
    return a.inCheck(a.sideToMove) && !a.hasLegalMove();
}

// Composed positions around the kings: a few attackers and defenders nearby and a random
// hand, so that mates in one are common.
std::vector<std::string> composedPositions(int count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> out;
    const int kinds[] = {1, 2, 3, 4, 5, 6, 7, 9, 12, 13, 14};
    while (static_cast<int>(out.size()) < count) {
        reference::Board b;
        const int us = rng() % 2;
        const int ksq = rng() % 81;
        int own = rng() % 81;
        if (own == ksq) continue;
        b.square[ksq] = (us ^ 1) * 16 + reference::King;
        b.square[own] = us * 16 + reference::King;
        int used[15] = {};
        const int limit[15] = {0, 18, 4, 4, 4, 2, 2, 4, 0, 18, 4, 4, 4, 2, 2};
        const int pieces = 3 + rng() % 10;
        for (int i = 0; i < pieces; ++i) {
            const int type = kinds[rng() % 11];
            const int base = type > 8 ? type - 8 : type;
            if (used[base] >= limit[base]) continue;
            // Mostly around the defending king; some around the attacker's, for its pins.
            const int centre = rng() % 4 == 0 ? own : ksq;
            const int f = centre / 9 + static_cast<int>(rng() % 5) - 2;
            const int r = centre % 9 + static_cast<int>(rng() % 5) - 2;
            if (f < 0 || f > 8 || r < 0 || r > 8 || b.square[f * 9 + r]) continue;
            const int colour = rng() % 2;
            // No piece that could never move, no second pawn on a file.
            const int far = colour == 0 ? r : 8 - r;
            if ((base == reference::Pawn || base == reference::Lance) && type <= 8 && far == 0)
                continue;
            if (type == reference::Knight && far <= 1) continue;
            bool pawnOnFile = false;
            for (int x = 0; x < 9; ++x)
                if (type == reference::Pawn && b.square[f * 9 + x] == colour * 16 + 1)
                    pawnOnFile = true;
            if (pawnOnFile) continue;
            b.square[f * 9 + r] = colour * 16 + type;
            ++used[base];
        }
        // Half the time pin one attacking piece to its own king: the king moves onto the
        // piece's line on one side and an enemy rook or bishop stands on the other.
        if (rng() % 2 == 0) {
            std::vector<int> ownPieces;
            for (int sq = 0; sq < 81; ++sq)
                if (b.square[sq] && (b.square[sq] >> 4) == us && (b.square[sq] & 15) != 8)
                    ownPieces.push_back(sq);
            if (!ownPieces.empty() && used[reference::Rook] < 2 && used[reference::Bishop] < 2) {
                const int p = ownPieces[rng() % ownPieces.size()];
                const int df = static_cast<int>(rng() % 3) - 1,
                          dr = static_cast<int>(rng() % 3) - 1;
                auto walk = [&](int sign, int steps) {
                    int f = p / 9, r = p % 9;
                    for (int k = 0; k < steps; ++k) {
                        f += sign * df;
                        r += sign * dr;
                        if (f < 0 || f > 8 || r < 0 || r > 8 || b.square[f * 9 + r]) return -1;
                    }
                    return f * 9 + r;
                };
                const int kingAt = walk(1, 1 + rng() % 2);
                const int sliderAt = walk(-1, 1 + rng() % 3);
                if ((df || dr) && kingAt >= 0 && sliderAt >= 0) {
                    b.square[own] = 0;
                    own = kingAt;
                    b.square[own] = us * 16 + reference::King;
                    const int slider = df && dr ? reference::Bishop : reference::Rook;
                    b.square[sliderAt] = (us ^ 1) * 16 + slider;
                    ++used[slider];
                }
            }
        }
        for (int t = 1; t <= 7; ++t) {
            const int left = limit[t] - used[t];
            if (left > 0 && rng() % 3 == 0) b.hand[us][t] = 1 + (t == 1 ? rng() % 2 : 0);
        }
        b.sideToMove = us;
        if (b.inCheck(us ^ 1) || b.inCheck(us)) continue;
        out.push_back(b.toSfen());
    }
    return out;
}

TEST_F(MateIn1Test, SoundAndCompleteOnComposedAndPlayedPositions) {
    std::vector<std::string> sfens = composedPositions(3000, 424242);
    const std::vector<std::string> played =
        engine_lists::randomPlayouts(engine_lists::playoutStarts(), 80, 5);
    sfens.insert(sfens.end(), played.begin(), played.end());
    int found = 0;
    for (const std::string& sfen : sfens) {
        const reference::Board b = reference::Board::fromSfen(sfen);
        if (b.inCheck(b.sideToMove)) continue;
        Position pos = positionFromSfen(sfen);
        const position_check::Snapshot before = snapshot(pos);
        const Move m = pos.mateMoveIn1Ply();
        ASSERT_TRUE(snapshot(pos) == before) << sfen << ": position changed";
        const std::vector<reference::MoveWord> legal = b.legalMoves();
        if (m != NoMove) {
            ++found;
            EXPECT_NE(std::find(legal.begin(), legal.end(), m.value()), legal.end())
                << sfen << " returned an illegal " << m.toUSI();
            EXPECT_TRUE(mates(b, m.value())) << sfen << " " << m.toUSI() << " does not mate";
            continue;
        }
        for (reference::MoveWord w : legal)
            if (searchedKind(b, w) && mates(b, w)) {
                ADD_FAILURE() << sfen << " misses the mate " << Move(w).toUSI();
                break;
            }
    }
    EXPECT_GT(found, 150) << "the composed positions should hold many mates";
}

} // namespace
