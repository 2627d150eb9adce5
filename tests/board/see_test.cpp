#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "board/position.h"
#include "support/engineSetup.h"
#include "support/positionCheck.h"
#include "support/referenceRules.h"

namespace {

[[maybe_unused]] auto* const engine = test_support::addEngineEnvironment();

// ---- A brute-force exchange on a plain array, sharing nothing with the engine's exchange ----

constexpr int Value[16] = {0, 90,  315, 405, 495, 855, 990,  540,
                           0, 540, 540, 540, 540, 945, 1395, 0};
constexpr int BaseType[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 0};
int captureValue(int pt) { return pt == 0 || pt == 8 ? 0 : Value[pt] + Value[BaseType[pt]]; }

struct Dir {
    int df, dr;
};
// Black's view: rank index 0 is forward.
constexpr Dir GoldDirs[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {0, 1}};
constexpr Dir SilverDirs[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr Dir KingDirs[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr Dir RookDirs[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
constexpr Dir BishopDirs[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

bool onBoard(int f, int r) { return f >= 0 && f < 9 && r >= 0 && r < 9; }

// Does the piece pc on `from` attack `to` on this board?
bool attacks(int const* board, int from, int to) {
    int pc = board[from], pt = pc & 15, colour = pc >> 4;
    int f0 = from / 9, r0 = from % 9, f1 = to / 9, r1 = to % 9;
    int sign = colour == 0 ? 1 : -1; // White's forward is rank +1
    auto step = [&](Dir const* dirs, int n) {
        for (int i = 0; i < n; ++i)
            if (f0 + dirs[i].df == f1 && r0 + sign * dirs[i].dr == r1) return true;
        return false;
    };
    auto slide = [&](Dir const* dirs, int n, bool mirror) {
        for (int i = 0; i < n; ++i) {
            int f = f0, r = r0;
            for (;;) {
                f += dirs[i].df;
                r += (mirror ? sign : 1) * dirs[i].dr;
                if (!onBoard(f, r)) break;
                if (f * 9 + r == to) return true;
                if (board[f * 9 + r] != 0) break;
            }
        }
        return false;
    };
    constexpr Dir Forward[] = {{0, -1}};
    constexpr Dir KnightDirs[] = {{-1, -2}, {1, -2}};
    switch (pt) {
    case 1:
        return step(Forward, 1);
    case 2:
        return slide(Forward, 1, true);
    case 3:
        return step(KnightDirs, 2);
    case 4:
        return step(SilverDirs, 5);
    case 5:
        return slide(BishopDirs, 4, false);
    case 6:
        return slide(RookDirs, 4, false);
    case 8:
        return step(KingDirs, 8);
    case 13:
        return slide(BishopDirs, 4, false) || step(KingDirs, 8);
    case 14:
        return slide(RookDirs, 4, false) || step(KingDirs, 8);
    default:
        return step(GoldDirs, 6); // gold and the promoted minors
    }
}

bool inZone(int colour, int sq) { return colour == 0 ? sq % 9 <= 2 : sq % 9 >= 6; }

// The exchange value of m for the side to move: each side captures on `to` with its cheapest
// attacker (fixed type order, lowest square) or stops; a capturer is worth what it becomes by
// promoting there when it may; the king captures only into a square nobody else attacks.
int bruteForceExchange(Position const& pos, Move m) {
    int board[81];
    for (int s = 0; s < 81; ++s) board[s] = pos.pieceAt(s);
    int us = pos.colorToMove(), to = m.toSquare();
    int after = m.dropsPiece() ? m.droppedPieceType() : m.movedPieceType() + (m.promotes() ? 8 : 0);
    std::vector<int> gain{
        captureValue(m.capturedPieceType()) +
        (m.promotes() ? Value[m.movedPieceType() + 8] - Value[m.movedPieceType()] : 0)};
    if (!m.dropsPiece()) board[m.fromSquare()] = 0;
    board[to] = us * 16 + after;
    int onTo = captureValue(after);
    constexpr int Order[14] = {1, 2, 3, 9, 10, 11, 4, 12, 7, 5, 13, 6, 14, 8};
    int side = us ^ 1;
    for (;;) {
        auto cheapest = [&](int colour) {
            for (int pt : Order)
                for (int s = 0; s < 81; ++s)
                    if (s != to && board[s] == colour * 16 + pt && attacks(board, s, to)) return s;
            return -1;
        };
        int s = cheapest(side);
        if (s < 0) break;
        int pt = board[s] & 15;
        if (pt == 8 && cheapest(side ^ 1) >= 0) break; // the king may not capture into check
        gain.push_back(onTo - gain.back());
        bool may = pt <= 6 && pt != 0 &&
                   (inZone(side, to) || (pt == 4 || pt == 5 || pt == 6 ? inZone(side, s) : false));
        int v = may ? pt + 8 : pt;
        onTo = captureValue(v);
        board[s] = 0;
        board[to] = side * 16 + v;
        side ^= 1;
        if (pt == 8) break;
    }
    for (size_t d = gain.size() - 1; d > 0; --d) gain[d - 1] = -std::max(-gain[d - 1], gain[d]);
    return gain[0];
}

// ---- Positions built for exchanges ----

// The SFEN of a board array with the side to move and, when `hands`, a gold, a silver and a
// pawn in each hand.
std::string sfenOf(int const* board, int side, bool hands) {
    reference::Board b;
    for (int sq = 0; sq < 81; ++sq) b.square[sq] = board[sq];
    b.sideToMove = side;
    for (int c = 0; c < 2 && hands; ++c)
        b.hand[c][reference::Gold] = b.hand[c][reference::Silver] = b.hand[c][reference::Pawn] = 1;
    return b.toSfen();
}

std::vector<Move> legalMovesTo(Position const& pos, Square to) {
    std::vector<Move> out;
    Bitboard pinned = pos.hiddenCheckers<true, true>();
    for (uint32_t from = 0; from <= 87; ++from)
        for (uint32_t promote : {0u, PromotionBit}) {
            Move m = expandPackedMove(pos, static_cast<uint16_t>(to | from << 7 | promote));
            if (m != NoMove && pos.moveIsPseudoLegal(m, true) &&
                pos.pseudoLegalMoveIsLegal<false, false>(m, pinned))
                out.push_back(m);
        }
    return out;
}

TEST(See, MatchesABruteForceExchangeOnRandomCrowdedSquares) {
    std::mt19937 rng(7);
    int checkedMoves = 0, longExchanges = 0;
    for (int trial = 0; trial < 30000 && checkedMoves < 8000; ++trial) {
        int board[81] = {};
        int to = rng() % 81;
        int tf = to / 9, tr = to % 9;
        board[rng() % 81] = 8;
        int wk = rng() % 81;
        if (board[wk]) continue;
        board[wk] = 16 + 8;
        int pieces = 8 + rng() % 10;
        for (int i = 0; i < pieces; ++i) {
            // Near the square, or somewhere on one of its lines.
            int f, r;
            if (rng() % 3) {
                f = tf + static_cast<int>(rng() % 7) - 3;
                r = tr + static_cast<int>(rng() % 7) - 3;
            } else {
                Dir d = KingDirs[rng() % 8];
                int k = 1 + rng() % 8;
                f = tf + d.df * k;
                r = tr + d.dr * k;
            }
            if (!onBoard(f, r) || board[f * 9 + r]) continue;
            int types[] = {1, 1, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14};
            board[f * 9 + r] = (rng() % 2) * 16 + types[rng() % 15];
        }
        const bool hands = rng() % 2 != 0;
        Position pos;
        testing::internal::CaptureStdout();
        bool ok = pos.set(sfenOf(board, rng() % 2, hands), nullptr);
        testing::internal::GetCapturedStdout();
        if (!ok) continue;
        for (Move m : legalMovesTo(pos, to)) {
            int value = bruteForceExchange(pos, m);
            for (int t : {value - 1, value, value + 1, -3000, -990, -1, 0, 1, 90, 990, 3000}) {
                ASSERT_EQ(pos.seeGe(m, t), value >= t)
                    << pos.toSFEN() << " " << m.toUSI() << " value " << value << " threshold " << t;
            }
            ++checkedMoves;
            longExchanges += value != captureValue(m.capturedPieceType());
        }
    }
    EXPECT_GT(checkedMoves, 3000);
    EXPECT_GT(longExchanges, 1000);
}

// The exchange cases named for the test, each a position built for it.
TEST(See, NamedExchanges) {
    struct Row {
        char const* sfen;
        Move move;
        Score threshold;
        bool expected;
    } rows[] = {
        // Black pawn 5f takes a bishop on 5e; White has no defender.
        {"4k4/9/9/9/4b4/4P4/9/9/4K4 b - 1", makeBoardMove(41, 40, Pawn, Bishop, false), 1530, true},
        {"4k4/9/9/9/4b4/4P4/9/9/4K4 b - 1", makeBoardMove(41, 40, Pawn, Bishop, false), 1531, true},
        // The same with a White gold on 5d defending, and no second Black attacker.
        {"4k4/9/9/4g4/4b4/4P4/9/9/4K4 b - 1", makeBoardMove(41, 40, Pawn, Bishop, false), 1530,
         true},
        {"4k4/9/9/4g4/4b4/4P4/9/9/4K4 b - 1", makeBoardMove(41, 40, Pawn, Bishop, false), 1531,
         false},
        // A silver steps onto 5e, which only a White pawn on 5d attacks.
        {"4k4/9/9/4p4/9/3S5/9/9/4K4 b - 1", makeBoardMove(50, 40, Silver, 0, false), 0, false},
        {"4k4/9/9/4p4/9/3S5/9/9/4K4 b - 1", makeBoardMove(50, 40, Silver, 0, false), -990, true},
        {"4k4/9/9/4p4/9/3S5/9/9/4K4 b - 1", makeBoardMove(50, 40, Silver, 0, false), -989, false},
        // A king move is judged by the captured value alone.
        {"4k4/9/9/9/9/9/9/9/4K4 b - 1", makeBoardMove(44, 43, King, 0, false), 0, true},
        {"4k4/9/9/9/9/9/9/9/4K4 b - 1", makeBoardMove(44, 43, King, 0, false), 1, false},
        // A lance behind the capturing pawn joins: pawn takes gold, pawn retakes, lance retakes.
        {"4k4/9/9/4p4/4g4/4P4/4L4/9/4K4 b - 1", makeBoardMove(41, 40, Pawn, Gold, false), 1080,
         true},
        {"4k4/9/9/4p4/4g4/4P4/9/9/4K4 b - 1", makeBoardMove(41, 40, Pawn, Gold, false), 1080,
         false},
        // A White lance beyond the square joins once the rook in front of it has left.
        {"4k4/4l4/4R4/4b4/9/9/9/9/4K4 b - 1", makeBoardMove(38, 39, Rook, Bishop, true), -270,
         true},
        {"4k4/4l4/4R4/4b4/9/9/9/9/4K4 b - 1", makeBoardMove(38, 39, Rook, Bishop, true), -269,
         false},
        // Pawn takes silver, knight retakes, the gold on 5d retakes and opens the file to the
        // White lance on 5a, which takes the gold: Black does better to stop, 810.
        {"4l3k/9/5n3/4G4/4s4/4P4/9/9/K8 b - 1", makeBoardMove(41, 40, Pawn, Silver, false), 810,
         true},
        {"4l3k/9/5n3/4G4/4s4/4P4/9/9/K8 b - 1", makeBoardMove(41, 40, Pawn, Silver, false), 811,
         false},
        {"9/8k/5n3/4G4/4s4/4P4/9/9/K8 b - 1", makeBoardMove(41, 40, Pawn, Silver, false), 990,
         true}, // no lance: the gold's recapture stands
        // Pawn takes silver, dragon retakes, rook retakes in its zone and is then worth a dragon
        // to the lance behind: Black does better to stop, 810 (990 were it worth a rook).
        {"k3l4/4+r4/4s4/4P4/9/9/9/4R4/K8 b - 1", makeBoardMove(39, 38, Pawn, Silver, false), 810,
         true},
        {"k3l4/4+r4/4s4/4P4/9/9/9/4R4/K8 b - 1", makeBoardMove(39, 38, Pawn, Silver, false), 811,
         false},
        // The king may not retake while the rook behind the silver sees the square...
        {"9/9/9/9/9/4k4/4g4/4S4/4R3K b - 1", makeBoardMove(43, 42, Silver, Gold, false), 1080,
         true},
        {"9/9/9/9/9/4k4/4g4/4S4/4R3K b - 1", makeBoardMove(43, 42, Silver, Gold, false), 1081,
         false},
        // ...and retakes without it.
        {"9/9/9/9/9/4k4/4g4/4S4/8K b - 1", makeBoardMove(43, 42, Silver, Gold, false), 90, true},
        {"9/9/9/9/9/4k4/4g4/4S4/8K b - 1", makeBoardMove(43, 42, Silver, Gold, false), 91, false},
    };
    for (auto const& r : rows) {
        Position pos;
        ASSERT_TRUE(pos.set(r.sfen, nullptr)) << r.sfen;
        EXPECT_EQ(pos.seeGe(r.move, r.threshold), r.expected)
            << r.sfen << " " << r.move.toUSI() << " " << r.threshold;
        EXPECT_EQ(bruteForceExchange(pos, r.move) >= r.threshold, r.expected) << r.sfen;
    }
}

} // namespace
