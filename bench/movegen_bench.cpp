// Move generation speed: perft from the start position (counting the last ply's legal list,
// and making every move down to the leaves), the "s" command's generation mix, and the
// one-move mate detector with and without a mate.
#include <benchmark/benchmark.h>

#include "board/generateMoves.h"
#include "board/position.h"
#include "setup.h"

namespace {

using bench_setup::positionOf;

uint64_t perft(Position& pos, int depth, bool countLastPly) {
    if (depth == 0) return 1;
    // Uninitialised: an ExtMove array would zero its 594 entries at every node, which costs as
    // much as the generation itself.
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
    StateInfo st;
    for (ExtMove* e = list; e != end; ++e) {
        pos.doMove(e->move, st, ci, pos.moveGivesCheck(e->move, ci));
        n += perft(pos, depth - 1, countLastPly);
        pos.undoMove(e->move);
    }
    return n;
}

void perftBench(benchmark::State& state, bool countLastPly) {
    Position pos = positionOf(DefaultStartPositionSFEN);
    const int depth = static_cast<int>(state.range(0));
    uint64_t leaves = 0;
    for (auto _ : state) {
        leaves = perft(pos, depth, countLastPly);
        benchmark::DoNotOptimize(leaves);
    }
    state.counters["leaves"] = static_cast<double>(leaves);
    state.counters["leaves/s"] =
        benchmark::Counter(static_cast<double>(leaves) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_PerftCountingLastPly(benchmark::State& state) { perftBench(state, true); }
void BM_PerftMakingEveryLeaf(benchmark::State& state) { perftBench(state, false); }
BENCHMARK(BM_PerftCountingLastPly)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerftMakingEveryLeaf)->Arg(5)->Unit(benchmark::kMillisecond);

// The "s" command's mix: evasions in check, otherwise captures, quiets and drops in one list.
const char* const MixPositions[] = {
    DefaultStartPositionSFEN,
    "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1",
    "lnsgkgsnl/1r7/p1ppp1bpp/1p3pp2/7P1/2P6/PP1PPPP1P/1B3S1R1/LNSGKG1NL b - 9",
    "4k4/9/9/9/2r1K4/9/9/9/9 b GS2P 1",                     // in check from a rook
    "R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1", // 593 legal moves
};

void BM_GenerateMix(benchmark::State& state) {
    const Position pos = positionOf(MixPositions[state.range(0)]);
    ExtMove list[MoveListCapacity];
    for (auto _ : state) {
        ExtMove* end;
        if (pos.underCheck()) {
            end = generateMoves<CheckEvasions>(list, pos);
        } else {
            end = generateMoves<CapturesAndPawnPromotions>(list, pos);
            end = generateMoves<QuietsExceptPawnPromotions>(end, pos);
            end = generateMoves<Drops>(end, pos);
        }
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GenerateMix)->DenseRange(0, 4);

void BM_AllLegal(benchmark::State& state) {
    const Position pos = positionOf(MixPositions[state.range(0)]);
    ExtMove list[MoveListCapacity];
    for (auto _ : state) {
        ExtMove* end = generateMoves<AllLegal>(list, pos);
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AllLegal)->DenseRange(0, 4);

// 0: a gold drop mates; 1: a double check by a promoting silver mates; 2 and 3: no mate.
const char* const MatePositions[] = {
    "7nk/9/8G/9/9/9/9/9/K8 b G 1",
    "3gk1g2/3p5/4SG3/9/4R4/9/9/9/K8 b - 1",
    DefaultStartPositionSFEN,
    "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL b RGgsn5p 1",
};

void BM_MateMoveIn1Ply(benchmark::State& state) {
    Position pos = positionOf(MatePositions[state.range(0)]);
    for (auto _ : state) benchmark::DoNotOptimize(pos.mateMoveIn1Ply());
}
BENCHMARK(BM_MateMoveIn1Ply)->DenseRange(0, 3);

} // namespace
