// Terms over the whole int16 and int32 ranges, so that every sum wraps many times: along random
// playouts rich in king moves and captures, every frame's incremental sums must equal the sums
// computed here from scratch over the position's list. The KPP planes are symmetric with a zero
// diagonal, as a pair's term does not depend on the order in which the pair is named, and each
// KKP row is the mirror of the row of the same kings seen from White: that is what lets an
// update from the parent, or a king move's recomputation from either side, reproduce the sum
// from scratch. The hash is retired
// before each evaluation so that every frame is computed, not served.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "evaluate/evaluate.h"
#include "support/evalReference.h"
#include "support/positionCheck.h"
#include "support/referenceRules.h"
#include "support/testPositions.h"

namespace {

uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Random terms over the whole int16 and int32 ranges in every plane and row that a position with
// these kings reads; KPP[k][i][j] == KPP[k][j][i] and KPP[k][i][i] == 0. Each plane is written
// once.
class AnyTables {
  public:
    void fillFor(Position const& pos) {
        Square const bk = pos.kingSq(Black), wk = pos.kingSq(White);
        for (int k : {bk, 80 - wk}) {
            if (!kppPlanes_.insert(k).second) continue;
            uint64_t h = mix(k + 1000);
            auto& plane = Evaluater::KPP[k];
            for (int i = 0; i < KppIndexCount; ++i) {
                plane[i][i][BoardTerm] = plane[i][i][TurnTerm] = 0;
                for (int j = 0; j < i; ++j) {
                    h = mix(h);
                    plane[i][j][BoardTerm] = plane[j][i][BoardTerm] = static_cast<int16_t>(h);
                    plane[i][j][TurnTerm] = plane[j][i][TurnTerm] = static_cast<int16_t>(h >> 16);
                }
            }
        }
        // The row of the kings seen from White is the mirror: the same piece's term with the
        // board term negated (modulo 2^32) and the turn term equal.
        if (kkpRows_.insert(bk * 81 + wk).second &&
            kkpRows_.insert((80 - wk) * 81 + 80 - bk).second) {
            uint64_t h = mix(bk * 81 + wk + 7);
            auto& row = Evaluater::KKP[bk][wk];
            auto& mirror = Evaluater::KKP[80 - wk][80 - bk];
            for (int i = 0; i < KppIndexCount; ++i) {
                h = mix(h);
                row[i][BoardTerm] = static_cast<int32_t>(h);
                row[i][TurnTerm] = static_cast<int32_t>(h >> 32);
                int const m = eval_reference::mirrorIndex(i);
                mirror[m][BoardTerm] = static_cast<int32_t>(0u - static_cast<uint32_t>(h));
                mirror[m][TurnTerm] = row[i][TurnTerm];
            }
        }
        if (!kkFilled_) {
            uint64_t h = 99;
            for (auto& row : Evaluater::KK)
                for (auto& e : row) {
                    h = mix(h);
                    e[BoardTerm] = static_cast<int32_t>(h);
                    e[TurnTerm] = static_cast<int32_t>(h >> 32);
                }
            kkFilled_ = true;
        }
    }
    std::size_t planes() const { return kppPlanes_.size(); }

  private:
    std::set<int> kppPlanes_;
    std::set<int> kkpRows_;
    bool kkFilled_ = false;
};

// Sums modulo 2^32, kept in 64 bits and wrapped when compared.
struct Pair {
    int64_t board = 0, turn = 0;
    Pair operator+(Pair o) const { return {board + o.board, turn + o.turn}; }
    Pair operator-(Pair o) const { return {board - o.board, turn - o.turn}; }
};
struct Sums {
    Pair blackKpp, whiteKpp, kkpMaterial;
};

int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

Pair kpp(int k, int a, int b) {
    return {Evaluater::KPP[k][a][b][BoardTerm], Evaluater::KPP[k][a][b][TurnTerm]};
}
Pair kkp(int b, int w, int i) {
    return {Evaluater::KKP[b][w][i][BoardTerm], Evaluater::KKP[b][w][i][TurnTerm]};
}
Pair kk(int b, int w) { return {Evaluater::KK[b][w][BoardTerm], Evaluater::KK[b][w][TurnTerm]}; }

Pair allPairs(int k, std::vector<int32_t> const& list) {
    Pair s;
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) s = s + kpp(k, list[i], list[j]);
    return s;
}

Pair kkpBlack(int bk, int wk, std::vector<int32_t> const& list, int64_t material) {
    Pair s = kk(bk, wk);
    for (int32_t i : list) s = s + kkp(bk, wk, i);
    s.board += material * 32;
    return s;
}

Sums full(Position const& pos) {
    EvalList const& l = pos.evalList();
    std::vector<int32_t> const b(l.blackIndex, l.blackIndex + EvalListLength);
    std::vector<int32_t> const w(l.whiteIndex, l.whiteIndex + EvalListLength);
    Square const bk = pos.kingSq(Black), wk = pos.kingSq(White);
    return {allPairs(bk, b), allPairs(80 - wk, w), kkpBlack(bk, wk, b, pos.state()->material)};
}

::testing::AssertionResult same(EvalTerms const& got, Sums const& want) {
    auto eq = [](TermPair p, Pair q) {
        return p.boardTerm == wrap(q.board) && p.turnTerm == wrap(q.turn);
    };
    if (eq(got.blackKpp, want.blackKpp) && eq(got.whiteKpp, want.whiteKpp) &&
        eq(got.kkpMaterial, want.kkpMaterial))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "black " << eq(got.blackKpp, want.blackKpp) << " white "
           << eq(got.whiteKpp, want.whiteKpp) << " kkp " << eq(got.kkpMaterial, want.kkpMaterial);
}

TEST(EvaluateAnyTables, EveryPathEqualsTheSumsFromScratch) {
    test_support::FullPositionChecks everyMove;
    position_check::initTablesOnce();
    AnyTables tables;
    std::mt19937_64 rng(31);
    int kingMoves = 0, kingCaptures = 0, captures = 0, drops = 0, evaluations = 0;
    for (std::string const sfen : {test_positions::Start, test_positions::MiddleGame}) {
        for (int game = 0; game < 3 && tables.planes() < 16; ++game) {
            reference::Board ref = reference::Board::fromSfen(sfen);
            Position pos;
            ASSERT_TRUE(pos.set(sfen, nullptr));
            std::deque<StateInfo> states;
            std::vector<Search::Stack> frames(102);
            for (Search::Stack& f : frames) f.evalTerms.blackKpp.boardTerm = UnevaluatedMark;
            tables.fillFor(pos);
            g_evalTable.newGeneration();
            Search::evaluate(pos, &frames[1]);
            Sums sums = full(pos);
            ASSERT_TRUE(same(frames[1].evalTerms, sums));
            for (int ply = 1; ply < 100 && tables.planes() < 16; ++ply) {
                std::vector<reference::MoveWord> const moves = ref.legalMoves();
                if (moves.empty()) break;
                // Every third move by a king or a capture where one exists: the rarer paths.
                std::vector<reference::MoveWord> rare;
                for (reference::MoveWord mw : moves) {
                    Move const mv(mw);
                    if (mv.captures() || (!mv.dropsPiece() && mv.movedPieceType() == King))
                        rare.push_back(mw);
                }
                auto const& from = rare.empty() || rng() % 3 ? moves : rare;
                Move const m(from[rng() % from.size()]);
                bool const king = !m.dropsPiece() && m.movedPieceType() == King;
                kingMoves += king;
                kingCaptures += king && m.captures();
                captures += m.captures();
                drops += m.dropsPiece();
                frames[ply].playedMove = m;
                states.emplace_back();
                pos.doMove(m, states.back());
                ref = ref.after(m.value());
                tables.fillFor(pos);
                g_evalTable.newGeneration();
                Score const s = Search::evaluate(pos, &frames[ply + 1]);
                sums = full(pos);
                ASSERT_TRUE(same(frames[ply + 1].evalTerms, sums))
                    << m.toUSI() << " in " << ref.toSfen();
                EXPECT_EQ(s, scoreFromTerms(frames[ply + 1].evalTerms, pos.colorToMove()));
                ++evaluations;
            }
        }
    }
    EXPECT_GT(kingMoves, 10);
    EXPECT_GT(kingCaptures, 0);
    EXPECT_GT(captures, 20);
    EXPECT_GT(drops, 5);
    std::printf("evaluations %d, king moves %d, king captures %d, captures %d, drops %d\n",
                evaluations, kingMoves, kingCaptures, captures, drops);
}

} // namespace
