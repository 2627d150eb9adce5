// Tables without any symmetry: the incremental and king-move updates then no longer agree with
// a full recomputation, and the exact sums depend on which row and column each update reads
// and on which list the old sums run over. Along random playouts every frame's sums must equal
// a reference chain computed here straight from the update rules, with the changed entries
// literally set back to their old indexes in a copy of the list. The hash is retired before
// each evaluation so that every frame is computed, not served.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "evaluate/evaluate.h"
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

// Random terms over the whole int16 and int32 ranges, the diagonal included, in every plane
// and row that a position with these kings reads. Each KPP plane is written once.
class AnyTables {
  public:
    void fillFor(Position const& pos) {
        Square const bk = pos.kingSq(Black), wk = pos.kingSq(White);
        for (int k : {bk, 80 - wk}) {
            if (!kppPlanes_.insert(k).second) continue;
            uint64_t h = mix(k + 1000);
            for (auto& row : Evaluater::KPP[k])
                for (auto& e : row) {
                    h = mix(h);
                    e[BoardTerm] = static_cast<int16_t>(h);
                    e[TurnTerm] = static_cast<int16_t>(h >> 16);
                }
        }
        int const kkpRows[2][2] = {{bk, wk}, {80 - wk, 80 - bk}};
        for (auto const& r : kkpRows) {
            if (!kkpRows_.insert(r[0] * 81 + r[1]).second) continue;
            uint64_t h = mix(r[0] * 81 + r[1] + 7);
            for (auto& e : Evaluater::KKP[r[0]][r[1]]) {
                h = mix(h);
                e[BoardTerm] = static_cast<int32_t>(h);
                e[TurnTerm] = static_cast<int32_t>(h >> 32);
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

// S(x): x with every entry of the list, itself included where it is listed.
Pair row(int k, int x, std::vector<int32_t> const& list) {
    Pair s;
    for (int32_t y : list) s = s + kpp(k, x, y);
    return s;
}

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

Pair kkpWhite(int bk, int wk, std::vector<int32_t> const& list, int64_t material) {
    Pair s = kk(bk, wk);
    s.board += material * 32;
    for (int32_t i : list) {
        Pair const t = kkp(80 - wk, 80 - bk, i);
        s.board -= t.board;
        s.turn += t.turn;
    }
    return s;
}

// New minus old of the pairs with one changed entry, the old sum over the list holding the
// old index there.
Pair oneEntry(int k, std::vector<int32_t> list, int e, int32_t now, int32_t before) {
    Pair const sNew = row(k, now, list);
    list[e] = before;
    return sNew - row(k, before, list);
}

Pair twoEntries(int k, std::vector<int32_t> list, int e0, int e1, int32_t now0, int32_t now1,
                int32_t before0, int32_t before1) {
    Pair const n = row(k, now0, list) + row(k, now1, list) - kpp(k, now0, now1);
    list[e0] = before0;
    list[e1] = before1;
    Pair const o = row(k, before0, list) + row(k, before1, list) - kpp(k, before0, before1);
    return n - o;
}

Sums full(Position const& pos) {
    EvalList const& l = pos.evalList();
    std::vector<int32_t> const b(l.blackIndex, l.blackIndex + EvalListLength);
    std::vector<int32_t> const w(l.whiteIndex, l.whiteIndex + EvalListLength);
    Square const bk = pos.kingSq(Black), wk = pos.kingSq(White);
    return {allPairs(bk, b), allPairs(80 - wk, w), kkpBlack(bk, wk, b, pos.state()->material)};
}

// The sums after `m`, from the parent's sums and the record the move left.
Sums after(Sums const& parent, Position const& pos, Move m) {
    EvalList const& l = pos.evalList();
    std::vector<int32_t> const b(l.blackIndex, l.blackIndex + EvalListLength);
    std::vector<int32_t> const w(l.whiteIndex, l.whiteIndex + EvalListLength);
    Square const bk = pos.kingSq(Black), wk = pos.kingSq(White);
    ChangedEntries const& ch = pos.state()->changed;
    int64_t const material = pos.state()->material;
    Sums s = parent;
    if (m.movedPieceType() == King) {
        EntryChange const& c = ch.changes[1];
        int const e = ch.entryIndex[1];
        if (pos.colorToMove() == White) {
            s.blackKpp = allPairs(bk, b);
            s.kkpMaterial = kkpBlack(bk, wk, b, material);
            if (ch.count == 2)
                s.whiteKpp = s.whiteKpp + oneEntry(80 - wk, w, e, c.newWhite, c.oldWhite);
        } else {
            s.whiteKpp = allPairs(80 - wk, w);
            s.kkpMaterial = kkpWhite(bk, wk, w, material);
            if (ch.count == 2) s.blackKpp = s.blackKpp + oneEntry(bk, b, e, c.newBlack, c.oldBlack);
        }
        return s;
    }
    EntryChange const& c0 = ch.changes[0];
    int const e0 = ch.entryIndex[0];
    Pair dKkp = kkp(bk, wk, c0.newBlack) - kkp(bk, wk, c0.oldBlack);
    if (ch.count == 1) {
        s.blackKpp = s.blackKpp + oneEntry(bk, b, e0, c0.newBlack, c0.oldBlack);
        s.whiteKpp = s.whiteKpp + oneEntry(80 - wk, w, e0, c0.newWhite, c0.oldWhite);
    } else {
        EntryChange const& c1 = ch.changes[1];
        int const e1 = ch.entryIndex[1];
        s.blackKpp = s.blackKpp +
                     twoEntries(bk, b, e0, e1, c0.newBlack, c1.newBlack, c0.oldBlack, c1.oldBlack);
        s.whiteKpp = s.whiteKpp + twoEntries(80 - wk, w, e0, e1, c0.newWhite, c1.newWhite,
                                             c0.oldWhite, c1.oldWhite);
        dKkp = dKkp + kkp(bk, wk, c1.newBlack) - kkp(bk, wk, c1.oldBlack);
    }
    s.kkpMaterial = s.kkpMaterial + dKkp;
    s.kkpMaterial.board += (material - pos.state()->prev->material) * 32;
    return s;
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

TEST(EvaluateAnyTables, EveryPathFollowsTheUpdateRulesExactly) {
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
                sums = after(sums, pos, m);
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
