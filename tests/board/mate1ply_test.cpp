// One-move mate: hand-checked cases, and on many composed positions soundness (a returned move
// is legal and mates) and completeness against a brute force over the reference's legal moves.
#include <gtest/gtest.h>

#include <random>

#include "board/position.h"
#include "support/engineLists.h"
#include "support/referenceRules.h"

namespace {

using engine_lists::positionFromSfen;

class MateIn1Test : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { engine_lists::initEngine(); }
};

// Everything the detector may touch while it lifts pieces.
struct Snapshot {
    Bitboard types[PieceTypeCount];
    Bitboard colors[ColorCount];
    Bitboard goldLike;
    HashKey key;
    std::string sfen;

    explicit Snapshot(const Position& pos) : goldLike(pos.goldLikeBB()), key(pos.positionKey()) {
        for (PieceType pt = 0; pt < PieceTypeCount; ++pt) types[pt] = pos.typeBB(pt);
        for (Color c : {Black, White}) colors[c] = pos.colorBB(c);
        sfen = pos.toSFEN();
    }
    bool operator==(const Snapshot& o) const {
        for (PieceType pt = 0; pt < PieceTypeCount; ++pt)
            if (!(types[pt] == o.types[pt])) return false;
        return colors[0] == o.colors[0] && colors[1] == o.colors[1] && goldLike == o.goldLike &&
               key == o.key && sfen == o.sfen;
    }
};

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
    };
    for (const MateRow& row : rows) {
        Position pos = positionFromSfen(row.sfen);
        const Snapshot before(pos);
        const Move m = pos.mateMoveIn1Ply();
        EXPECT_EQ(m.toUSI(), row.expected) << row.what;
        EXPECT_TRUE(Snapshot(pos) == before) << row.what << ": position changed";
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
        const Snapshot before(pos);
        const Move m = pos.mateMoveIn1Ply();
        ASSERT_TRUE(Snapshot(pos) == before) << sfen << ": position changed";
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

// The detector's candidates in their fixed order, built from the board alone by the reference
// rules, and the first of them that mates and has support where the detector asks for it (its
// support test does not count a slider whose line runs through the king's square).
bool attacksAlone(int colour, int type, int from, int sq) {
    reference::Board lone;
    lone.square[from] = colour * 16 + type;
    return lone.attacked(sq, colour);
}

reference::MoveWord firstMateInCandidateOrder(const reference::Board& b) {
    const int us = b.sideToMove;
    const int k = b.kingSquare(us ^ 1);
    const int back = us == 0 ? 1 : -1; // from the enemy king away from us
    auto rel = [us](int s) { return us == 0 ? s % 9 : 8 - s % 9; };
    auto zone = [&](int s) { return rel(s) <= 2; };
    auto next = [k](int s) {
        const int df = s / 9 - k / 9, dr = s % 9 - k % 9;
        return s != k && df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
    };
    auto orth = [&](int s) { return next(s) && (s / 9 == k / 9 || s % 9 == k % 9); };
    auto diag = [&](int s) { return next(s) && !orth(s); };
    auto goldCheck = [&](int s) { return next(s) && attacksAlone(us, reference::Gold, s, k); };
    auto silverCheck = [&](int s) { return next(s) && attacksAlone(us, reference::Silver, s, k); };
    auto knightCheck = [&](int s) { return attacksAlone(us, reference::Knight, s, k); };
    auto ours = [&](int s) { return b.square[s] && (b.square[s] >> 4) == us; };
    auto target = [&](int s) { return next(s) && !ours(s); };
    auto held = [&](int t) { return b.hand[us][t] > 0; };
    const std::vector<reference::MoveWord> legal = b.legalMoves();
    auto isLegal = [&](reference::MoveWord m) {
        return std::find(legal.begin(), legal.end(), m) != legal.end();
    };

    std::vector<std::pair<reference::MoveWord, bool>> candidates; // move, support tested
    auto drops = [&](int type, auto onto, bool support) {
        if (!held(type)) return;
        for (int s = 0; s < 81; ++s)
            if (b.square[s] == 0 && onto(s))
                candidates.push_back({reference::dropMove(s, type), support});
    };
    auto moves = [&](int from, auto onto, bool promote, bool support = true) {
        for (int s = 0; s < 81; ++s) {
            const reference::MoveWord m =
                reference::boardMove(from, s, promote, b.square[from] & 15, b.square[s] & 15);
            if (onto(s) && isLegal(m)) candidates.push_back({m, support});
        }
    };
    auto pieces = [&](auto which, auto each) {
        for (int f = 0; f < 81; ++f)
            if (ours(f) && which(b.square[f] & 15, f)) each(f);
    };

    const bool rook = held(reference::Rook), gold = held(reference::Gold),
               bishop = held(reference::Bishop);
    drops(reference::Rook, orth, true);
    if (!rook && rel(k) <= 7)
        drops(
            reference::Lance, [&](int s) { return s == k + back; }, true);
    drops(reference::Bishop, diag, true);
    drops(
        reference::Gold, [&](int s) { return goldCheck(s) && !(rook && s == k - back); }, true);
    drops(
        reference::Silver,
        [&](int s) {
            if (!silverCheck(s) || (gold && bishop)) return false;
            return gold ? rel(s) < rel(k) : bishop ? goldCheck(s) : true;
        },
        true);
    drops(reference::Knight, knightCheck, false);

    for (const int line : {reference::Rook, reference::Bishop}) {
        const int promoted = line + 8;
        auto lineNext = [&](int s) { return line == reference::Rook ? orth(s) : diag(s); };
        pieces([&](int t, int) { return t == promoted; }, [&](int f) { moves(f, target, false); });
        pieces([&](int t, int f) { return t == line && zone(f); },
               [&](int f) { moves(f, target, true); });
        pieces([&](int t, int f) { return t == line && !zone(f); },
               [&](int f) {
                   moves(
                       f, [&](int s) { return target(s) && zone(s); }, true);
                   moves(
                       f, [&](int s) { return target(s) && !zone(s) && lineNext(s); }, false);
               });
    }
    pieces([](int t, int) { return t == reference::Gold || (t >= 9 && t <= 12); },
           [&](int f) {
               moves(
                   f, [&](int s) { return target(s) && goldCheck(s); }, false);
           });
    auto silvers = [&](auto where, auto each) {
        pieces([&](int t, int f) { return t == reference::Silver && where(f); }, each);
    };
    silvers(zone, [&](int f) {
        moves(
            f, [&](int s) { return target(s) && goldCheck(s); }, true);
        moves(
            f, [&](int s) { return target(s) && silverCheck(s) && rel(s) < rel(k); }, false);
    });
    silvers([&](int f) { return rel(f) >= 4; },
            [&](int f) {
                moves(
                    f, [&](int s) { return target(s) && silverCheck(s); }, false);
            });
    silvers([&](int f) { return rel(f) == 3; },
            [&](int f) {
                moves(
                    f, [&](int s) { return target(s) && goldCheck(s) && zone(s); }, true);
                moves(
                    f, [&](int s) { return target(s) && silverCheck(s); }, false);
            });
    pieces([](int t, int) { return t == reference::Knight; },
           [&](int f) {
               moves(
                   f, [&](int s) { return !ours(s) && goldCheck(s) && zone(s); }, true);
               moves(
                   f, [&](int s) { return !ours(s) && knightCheck(s); }, false, false);
           });
    pieces([](int t, int) { return t == reference::Lance; },
           [&](int f) {
               moves(
                   f, [&](int s) { return target(s) && goldCheck(s) && zone(s); }, true);
               moves(
                   f, [&](int s) { return target(s) && s == k + back && rel(s) >= 2; }, false);
           });
    auto ourPawn = [&](int s) { return b.square[s] == us * 16 + reference::Pawn; };
    if (rel(k) <= 2)
        for (int s = 0; s < 81; ++s)
            if (target(s) && goldCheck(s) && zone(s) && ourPawn(s + back))
                moves(
                    s + back, [s](int t) { return t == s; }, true);
    if (rel(k) >= 2 && rel(k) <= 6 && ourPawn(k + 2 * back))
        moves(
            k + 2 * back, [&](int t) { return t == k + back && !ours(t); }, false);

    for (const auto& [m, support] : candidates) {
        if (!mates(b, m)) continue;
        reference::Board lifted = b;
        if (((m >> 7) & 127) <= 80) lifted.square[(m >> 7) & 127] = 0;
        if (support && !lifted.attacked(m & 127, us)) continue;
        return m;
    }
    return 0;
}

TEST_F(MateIn1Test, ReturnsTheFirstMateInTheCandidateOrder) {
    // Each composed position as it is and with one more of every kind in hand, so that several
    // candidates often mate and the order decides.
    std::vector<std::string> sfens;
    for (const std::string& sfen : composedPositions(4000, 777)) {
        sfens.push_back(sfen);
        reference::Board b = reference::Board::fromSfen(sfen);
        int used[9] = {};
        for (int sq = 0; sq < 81; ++sq)
            if (const int t = b.square[sq] & 15) ++used[t > 8 ? t - 8 : t];
        const int limit[8] = {0, 18, 4, 4, 4, 2, 2, 4};
        for (int t = reference::Lance; t <= reference::Gold; ++t)
            if (used[t] + b.hand[0][t] + b.hand[1][t] < limit[t]) ++b.hand[b.sideToMove][t];
        sfens.push_back(b.toSfen());
    }
    int mating = 0;
    for (const std::string& sfen : sfens) {
        const reference::Board b = reference::Board::fromSfen(sfen);
        if (b.inCheck(b.sideToMove)) continue;
        Position pos = positionFromSfen(sfen);
        const Move got = pos.mateMoveIn1Ply();
        const Move expected(firstMateInCandidateOrder(b));
        mating += expected != NoMove;
        if (got != expected) {
            ADD_FAILURE() << sfen << " returned " << got.toUSI() << ", expected "
                          << expected.toUSI();
            break;
        }
    }
    EXPECT_GT(mating, 500);
}

} // namespace
