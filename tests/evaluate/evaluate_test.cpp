// The static evaluation with random tables that have the required symmetries: along random
// playouts every incremental score equals the full recomputation and a naive reference built
// from a reference board, a colour-flipped position scores the same, and the evaluation hash
// serves a position reached again. The hash is retired before each compared evaluation, so
// each comparison measures a computed path, not a stored one.
#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "evaluate/evaluate.h"
#include "evaluate/kppSum.h"
#include "support/evalReference.h"
#include "support/positionCheck.h"
#include "support/referenceRules.h"
#include "support/testPositions.h"

namespace {

using eval_reference::RandomTables;

class Evaluate : public ::testing::Test {
  protected:
    void SetUp() override { position_check::initTablesOnce(); }
};

void markUnevaluated(Search::Stack& ss) { ss.evalTerms.blackKpp.boardTerm = UnevaluatedMark; }

// The three sums without the check word, which depends on the key.
::testing::AssertionResult sameSums(EvalTerms const& a, EvalTerms const& b) {
    if (a.blackKpp == b.blackKpp && a.whiteKpp == b.whiteKpp && a.kkpMaterial == b.kkpMaterial)
        return ::testing::AssertionSuccess();
    auto show = [](EvalTerms const& t) {
        return "(" + std::to_string(t.blackKpp.boardTerm) + "," +
               std::to_string(t.blackKpp.turnTerm) + ") (" + std::to_string(t.whiteKpp.boardTerm) +
               "," + std::to_string(t.whiteKpp.turnTerm) + ") (" +
               std::to_string(t.kkpMaterial.boardTerm) + "," +
               std::to_string(t.kkpMaterial.turnTerm) + ")";
    };
    return ::testing::AssertionFailure() << show(a) << " vs " << show(b);
}

// A fresh evaluation of pos from nothing: no frame sums, no usable hash entry.
Score evaluateFromScratch(Position& pos, EvalTerms* terms = nullptr) {
    Search::Stack frames[2] = {};
    markUnevaluated(frames[0]);
    markUnevaluated(frames[1]);
    g_evalTable.newGeneration();
    Score const s = Search::evaluate(pos, &frames[1]);
    if (terms) *terms = frames[1].evalTerms;
    return s;
}

TEST(ScoreFromTerms, DividesBy32TowardZeroAndClampsOutsideTheMateRange) {
    struct Case {
        int32_t blackKppBoard, whiteKppBoard, kkpBoard, turn;
        Color side;
        Score expected;
    } const cases[] = {
        {0, 0, -33, 0, Black, -1},
        {0, 0, 33, 0, Black, 1},
        {0, 0, -31, 0, Black, 0},
        {0, 0, 31, 0, Black, 0},
        {0, 0, 64, 0, White, -2},
        {100, 36, 0, 0, Black, 2}, // black KPP minus white KPP
        {0, 0, 64, 32, White, -1}, // the turn term is not negated
        {0, 0, 0, -65, White, -2},
        {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, Black, MateBoundScore - 1},
        {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN, Black, -(MateBoundScore - 1)},
        {INT32_MAX, INT32_MIN, INT32_MAX, 0, White, -(MateBoundScore - 1)},
        {0, 0, (MateBoundScore - 1) * 32 + 31, 0, Black, MateBoundScore - 1},
        {0, 0, MateBoundScore * 32, 0, Black, MateBoundScore - 1},
    };
    for (Case const& c : cases) {
        EvalTerms t{};
        t.blackKpp.boardTerm = c.blackKppBoard;
        t.whiteKpp.boardTerm = c.whiteKppBoard;
        t.kkpMaterial.boardTerm = c.kkpBoard;
        t.kkpMaterial.turnTerm = c.turn;
        EXPECT_EQ(scoreFromTerms(t, c.side), c.expected) << c.kkpBoard << " " << c.turn;
    }
}

TEST(KppSum, EveryLevelFormEqualsThePlainSum) {
    // Random rows, random lists of indexes (repeats allowed), including the extreme terms.
    static int16_t row[Evaluater::IndexCount][2];
    std::mt19937_64 rng(7);
    for (int trial = 0; trial < 200; ++trial) {
        for (auto& e : row)
            for (int16_t& v : e)
                v = trial < 2 ? (trial == 0 ? -32768 : 32767) : static_cast<int16_t>(rng());
        int32_t list[EvalListLength];
        for (int32_t& i : list) i = static_cast<int32_t>(rng() % Evaluater::IndexCount);
        EXPECT_EQ(kppSum(row, list), kppSumPlain(row, list, EvalListLength)) << trial;
        for (int n = 0; n <= EvalListLength; ++n)
            ASSERT_EQ(kppSumFirst(row, list, n), kppSumPlain(row, list, n)) << trial << " " << n;
    }
}

struct Coverage {
    int blackKingMoves = 0, whiteKingMoves = 0, kingCaptures = 0, promotedCaptures = 0,
        promotions = 0, drops = 0, captures = 0, siblings = 0, evaluations = 0;
};

// Picks a move, favouring the kinds that take the rarer update paths.
reference::MoveWord chooseMove(std::vector<reference::MoveWord> const& moves,
                               std::mt19937_64& rng) {
    std::vector<reference::MoveWord> preferred;
    int const kind = static_cast<int>(rng() % 8);
    for (reference::MoveWord m : moves) {
        Move const mv(m);
        bool const wanted = (kind == 0 && mv.captures()) ||
                            (kind == 1 && mv.captures() && mv.capturedPieceType() > King) ||
                            (kind == 2 && mv.promotes()) ||
                            (kind == 3 && !mv.dropsPiece() && mv.movedPieceType() == King) ||
                            (kind == 4 && mv.dropsPiece());
        if (wanted) preferred.push_back(m);
    }
    auto const& from = preferred.empty() ? moves : preferred;
    return from[rng() % from.size()];
}

void count(Coverage& cov, Move m, Color us) {
    if (m.dropsPiece()) ++cov.drops;
    if (m.promotes()) ++cov.promotions;
    if (m.captures()) ++cov.captures;
    if (m.captures() && m.capturedPieceType() > King) ++cov.promotedCaptures;
    if (!m.dropsPiece() && m.movedPieceType() == King) {
        ++(us == Black ? cov.blackKingMoves : cov.whiteKingMoves);
        if (m.captures()) ++cov.kingCaptures;
    }
}

// Random games from `sfen`; at every ply the evaluation of the child frame (incremental or
// king path) is compared with a full recomputation and the naive reference. Now and then a
// sibling move is made, evaluated and unmade first, as a search does.
void playOut(std::string const& sfen, RandomTables const& tables, int games, int plies,
             uint64_t seed, Coverage& cov) {
    test_support::FullPositionChecks everyMove;
    std::mt19937_64 rng(seed);
    for (int g = 0; g < games; ++g) {
        reference::Board ref = reference::Board::fromSfen(sfen);
        Position pos;
        ASSERT_TRUE(pos.set(sfen, nullptr));
        std::deque<StateInfo> states;
        std::vector<Search::Stack> frames(plies + 3);
        for (Search::Stack& f : frames) markUnevaluated(f);
        tables.fillFor(ref);
        g_evalTable.newGeneration();
        Search::evaluate(pos, &frames[1]);
        ASSERT_TRUE(sameSums(frames[1].evalTerms, eval_reference::naiveTerms(ref, tables)));

        for (int ply = 1; ply <= plies; ++ply) {
            std::vector<reference::MoveWord> const moves = ref.legalMoves();
            if (moves.empty()) break;
            Search::Stack* ss = &frames[ply];
            auto evaluateChild = [&](reference::MoveWord m, reference::Board const& after) {
                Search::Stack* child = ss + 1;
                markUnevaluated(*child);
                tables.fillFor(after);
                g_evalTable.newGeneration();
                position_check::Snapshot const before = position_check::snapshot(pos);
                Score const s = Search::evaluate(pos, child);
                EXPECT_EQ(position_check::snapshot(pos), before) << "evaluate changed the position";
                EvalTerms const naive = eval_reference::naiveTerms(after, tables);
                EXPECT_TRUE(sameSums(child->evalTerms, naive))
                    << "incremental after " << Move(m).toUSI() << " in " << ref.toSfen();
                EXPECT_TRUE(sameSums(computeEvalTerms(pos), naive)) << after.toSfen();
                EXPECT_EQ(s, scoreFromTerms(naive, pos.colorToMove()));
                ++cov.evaluations;
            };
            if (moves.size() > 1 && rng() % 3 == 0) {
                reference::MoveWord const sib = chooseMove(moves, rng);
                StateInfo st;
                ss->playedMove = Move(sib);
                pos.doMove(Move(sib), st);
                evaluateChild(sib, ref.after(sib));
                pos.undoMove(Move(sib));
                ++cov.siblings;
            }
            reference::MoveWord const m = chooseMove(moves, rng);
            count(cov, Move(m), pos.colorToMove());
            ss->playedMove = Move(m);
            states.emplace_back();
            pos.doMove(Move(m), states.back());
            ref = ref.after(m);
            evaluateChild(m, ref);
            if (::testing::Test::HasFailure()) return;
            // Each new king square costs a 9.6 MB plane of random KPP terms.
            if (tables.planesFilled() > 24) break;
        }
    }
}

void expectCoverage(Coverage const& cov) {
    EXPECT_GT(cov.blackKingMoves, 0);
    EXPECT_GT(cov.whiteKingMoves, 0);
    EXPECT_GT(cov.kingCaptures, 0);
    EXPECT_GT(cov.promotedCaptures, 0);
    EXPECT_GT(cov.promotions, 0);
    EXPECT_GT(cov.drops, 0);
    EXPECT_GT(cov.siblings, 0);
}

TEST_F(Evaluate, IncrementalEqualsFullEqualsNaiveAlongPlayouts) {
    RandomTables tables{11, false};
    Coverage cov;
    playOut(test_positions::Start, tables, 6, 120, 1, cov);
    playOut(test_positions::MiddleGame, tables, 4, 80, 2, cov);
    expectCoverage(cov);
    std::printf("evaluations %d, king moves %d/%d, king captures %d, promoted captures %d, "
                "promotions %d, drops %d\n",
                cov.evaluations, cov.blackKingMoves, cov.whiteKingMoves, cov.kingCaptures,
                cov.promotedCaptures, cov.promotions, cov.drops);
}

// Fewer than 38 pieces: the entries that stand for no piece (index 0) are summed too.
TEST_F(Evaluate, HandicapSetsSumTheEmptyEntries) {
    RandomTables tables{12, false};
    Coverage cov;
    playOut("lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", tables, 3, 80, 3, cov);
    playOut("4k4/9/9/9/9/9/9/9/4K4 b 2P 1", tables, 3, 40, 4, cov);
    EXPECT_GT(cov.evaluations, 150);
}

// Terms from the whole int32 range: every sum wraps instead of overflowing, full and
// incremental still agree, and every score stays outside the mate range.
TEST_F(Evaluate, WideTermsWrapAndScoresStayBelowTheMateBound) {
    RandomTables tables{13, true};
    Coverage cov;
    playOut(test_positions::Start, tables, 3, 100, 5, cov);
    EXPECT_GT(cov.evaluations, 150);
}

TEST_F(Evaluate, ColourFlippedPositionScoresTheSameForItsSideToMove) {
    RandomTables tables{14, false};
    std::mt19937_64 rng(6);
    int compared = 0;
    for (int g = 0; g < 4; ++g) {
        reference::Board ref = reference::Board::fromSfen(test_positions::Start);
        for (int ply = 0; ply < 60; ++ply) {
            if (ply % 6 == 0) {
                reference::Board const flip = eval_reference::flipped(ref);
                Position a, b;
                ASSERT_TRUE(a.set(ref.toSfen(), nullptr));
                ASSERT_TRUE(b.set(flip.toSfen(), nullptr));
                tables.fillFor(ref);
                tables.fillFor(flip);
                EXPECT_EQ(evaluateFromScratch(a), evaluateFromScratch(b)) << ref.toSfen();
                ++compared;
            }
            std::vector<reference::MoveWord> const moves = ref.legalMoves();
            if (moves.empty()) break;
            ref = ref.after(chooseMove(moves, rng));
        }
    }
    EXPECT_GT(compared, 20);
}

// Moves of pawns by square: from, to.
Move pawnMove(Square from, Square to) { return makeBoardMove(from, to, Pawn, NoPieceType, false); }

// Evaluates every position along `moves` from the start, frame by frame; returns the last
// score and the last sums.
Score evaluateLine(std::vector<Move> const& moves, Position& pos, std::deque<StateInfo>& states,
                   EvalTerms* last = nullptr) {
    std::vector<Search::Stack> frames(moves.size() + 3);
    for (Search::Stack& f : frames) markUnevaluated(f);
    Score s = Search::evaluate(pos, &frames[1]);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        frames[i + 1].playedMove = moves[i];
        states.emplace_back();
        pos.doMove(moves[i], states.back());
        s = Search::evaluate(pos, &frames[i + 2]);
    }
    if (last) *last = frames[moves.size() + 1].evalTerms;
    return s;
}

// After the first line has stored its sums, KK is changed behind the hash's back: the second
// line's final position can only return the old score if it was served from the hash.
TEST_F(Evaluate, PositionReachedByAnotherMoveOrderIsServedFromTheHash) {
    RandomTables tables{15, false};
    tables.fillFor(reference::Board::fromSfen(test_positions::Start));
    g_evalTable.newGeneration();
    // 7g7f 3c3d 2g2f against 2g2f 3c3d 7g7f.
    std::vector<Move> const lineA = {pawnMove(60, 59), pawnMove(20, 21), pawnMove(15, 14)};
    std::vector<Move> const lineB = {pawnMove(15, 14), pawnMove(20, 21), pawnMove(60, 59)};
    Position a, b;
    ASSERT_TRUE(a.set(test_positions::Start, nullptr));
    ASSERT_TRUE(b.set(test_positions::Start, nullptr));
    std::deque<StateInfo> statesA, statesB;
    EvalTerms termsA;
    Score const scoreA = evaluateLine(lineA, a, statesA, &termsA);

    int32_t* kk = Evaluater::KK[a.kingSq(Black)][a.kingSq(White)];
    int32_t const saved = kk[BoardTerm];
    kk[BoardTerm] = saved + 7 * 32;
    EvalTerms termsB;
    Score const scoreB = evaluateLine(lineB, b, statesB, &termsB);
    EXPECT_EQ(a.positionKey(), b.positionKey());
    EXPECT_EQ(scoreB, scoreA);
    EXPECT_TRUE(sameSums(termsB, termsA));
    EXPECT_EQ(evaluateFromScratch(b), scoreA - 7); // White to move: the board term is negated
    kk[BoardTerm] = saved;
}

TEST_F(Evaluate, OtherSideToMoveSharesTheEntry) {
    RandomTables tables{16, false};
    std::string const board = "ln1gkgsnl/1r1s3b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL";
    Position black, white;
    ASSERT_TRUE(black.set(board + " b - 1", nullptr));
    ASSERT_TRUE(white.set(board + " w - 1", nullptr));
    tables.fillFor(reference::Board::fromSfen(board + " b - 1"));
    EvalTerms blackTerms;
    evaluateFromScratch(black, &blackTerms); // stores; the next evaluation must not retire it

    int32_t* kk = Evaluater::KK[black.kingSq(Black)][black.kingSq(White)];
    int32_t const saved = kk[TurnTerm];
    kk[TurnTerm] = saved + 5 * 32;
    Search::Stack frames[2] = {};
    markUnevaluated(frames[0]);
    markUnevaluated(frames[1]);
    Score const s = Search::evaluate(white, &frames[1]);
    EXPECT_TRUE(sameSums(frames[1].evalTerms, blackTerms));
    EXPECT_EQ(s, scoreFromTerms(blackTerms, White));
    kk[TurnTerm] = saved;
}

// After a null move the search copies the parent's sums into the child frame: only the side to
// move changes, and the score is what a fresh evaluation of the passed position gives.
TEST_F(Evaluate, NullMoveChildHoldsTheParentSums) {
    RandomTables tables{17, false};
    Position pos;
    ASSERT_TRUE(pos.set(test_positions::MiddleGame, nullptr));
    tables.fillFor(reference::Board::fromSfen(test_positions::MiddleGame));
    Search::Stack frames[3] = {};
    markUnevaluated(frames[0]);
    markUnevaluated(frames[1]);
    g_evalTable.newGeneration();
    Score const before = Search::evaluate(pos, &frames[1]);
    StateInfo backup;
    pos.doNullMove<true>(backup);
    frames[1].playedMove = NullMove;
    frames[2].evalTerms = frames[1].evalTerms;
    Score const after = Search::evaluate(pos, &frames[2]);
    EXPECT_EQ(after, scoreFromTerms(frames[1].evalTerms, pos.colorToMove()));
    EXPECT_EQ(after, evaluateFromScratch(pos));
    pos.doNullMove<false>(backup);
    EXPECT_EQ(evaluateFromScratch(pos), before);
}

} // namespace
