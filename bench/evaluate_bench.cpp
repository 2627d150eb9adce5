// Speed of the static evaluation (full, incremental, hash hit), of its inner KPP sum in the
// level's form against the plain one, of a full table load from the page cache, and of
// clearing the evaluation hash, which a load avoids by starting a new generation.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/position.h"
#include "evaluate/evaluate.h"
#include "evaluate/kppSum.h"
#include "setup.h"

namespace {

constexpr const char* MiddleGame =
    "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1";

using bench_setup::legalMoves;
using bench_setup::positionOf;

// Random terms in the planes and rows that positions with these kings read.
void fillFor(Position const& pos) {
    std::mt19937_64 rng(pos.positionKey());
    Square const bk = pos.kingSq(Black), wk = pos.kingSq(White);
    for (Square k : {bk, inverse(wk)})
        for (auto& row : Evaluater::KPP[k])
            for (auto& e : row) {
                uint64_t const r = rng();
                e[BoardTerm] = static_cast<int16_t>(r % 601) - 300;
                e[TurnTerm] = static_cast<int16_t>((r >> 16) % 601) - 300;
            }
    for (auto& e : Evaluater::KKP[bk][wk]) e[BoardTerm] = static_cast<int32_t>(rng() % 4001) - 2000;
}

void markUnevaluated(Search::Stack& ss) { ss.evalTerms.blackKpp.boardTerm = UnevaluatedMark; }

void BM_EvaluateFull(benchmark::State& state) {
    Position pos = positionOf(MiddleGame);
    fillFor(pos);
    Search::Stack frames[2] = {};
    markUnevaluated(frames[0]);
    for (auto _ : state) {
        markUnevaluated(frames[1]);
        g_evalTable.newGeneration();
        benchmark::DoNotOptimize(Search::evaluate(pos, &frames[1]));
    }
}
BENCHMARK(BM_EvaluateFull);

// One move from an evaluated parent: kind 0 a quiet move of one piece (one changed entry),
// kind 1 a capture (two), kind 2 a drop.
void BM_EvaluateIncremental(benchmark::State& state) {
    Position pos = positionOf(MiddleGame);
    Move chosen = NoMove;
    for (Move m : legalMoves(pos)) {
        bool const quiet = !m.dropsPiece() && !m.captures() && m.movedPieceType() != King;
        bool const capture = !m.dropsPiece() && m.captures() && m.movedPieceType() != King;
        if ((state.range(0) == 0 && quiet) || (state.range(0) == 1 && capture) ||
            (state.range(0) == 2 && m.dropsPiece())) {
            chosen = m;
            break;
        }
    }
    if (chosen == NoMove) {
        state.SkipWithError("no such move");
        return;
    }
    fillFor(pos);
    Search::Stack frames[3] = {};
    markUnevaluated(frames[0]);
    markUnevaluated(frames[1]);
    Search::evaluate(pos, &frames[1]);
    frames[1].playedMove = chosen;
    StateInfo st;
    pos.doMove(chosen, st);
    for (auto _ : state) {
        markUnevaluated(frames[2]);
        g_evalTable.newGeneration();
        benchmark::DoNotOptimize(Search::evaluate(pos, &frames[2]));
    }
    state.SetLabel(chosen.toUSI());
}
BENCHMARK(BM_EvaluateIncremental)->Arg(0)->Arg(1)->Arg(2);

void BM_EvaluateHashHit(benchmark::State& state) {
    Position pos = positionOf(MiddleGame);
    fillFor(pos);
    Search::Stack frames[2] = {};
    markUnevaluated(frames[0]);
    markUnevaluated(frames[1]);
    Search::evaluate(pos, &frames[1]);
    for (auto _ : state) {
        markUnevaluated(frames[1]);
        benchmark::DoNotOptimize(Search::evaluate(pos, &frames[1]));
    }
}
BENCHMARK(BM_EvaluateHashHit);

// The inner sum in the level's form (arg 1) and in the plain form (arg 0).
void BM_KppSum(benchmark::State& state) {
    Position pos = positionOf(MiddleGame);
    fillFor(pos);
    int32_t const* list = pos.evalList().blackIndex;
    auto const& plane = Evaluater::KPP[pos.kingSq(Black)];
    int i = 0;
    for (auto _ : state) {
        auto const* row = plane[list[i]];
        benchmark::DoNotOptimize(state.range(0) ? kppSum(row, list)
                                                : kppSumPlain(row, list, EvalListLength));
        i = i == EvalListLength - 1 ? 0 : i + 1;
    }
}
BENCHMARK(BM_KppSum)->Arg(0)->Arg(1);

// Three real (not sparse) files of the tables' sizes, written once, so in the page cache.
struct EvalDir {
    std::filesystem::path path;
    EvalDir() {
        path = std::filesystem::temp_directory_path() /
               ("vortaine_eval_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 % 251);
        for (auto [name, size] : {std::pair{Evaluater::KppFileName, Evaluater::KppFileSize},
                                  std::pair{Evaluater::KkpFileName, Evaluater::KkpFileSize},
                                  std::pair{Evaluater::KkFileName, Evaluater::KkFileSize}}) {
            std::ofstream out(path / name, std::ios::binary);
            for (std::uintmax_t left = size; left > 0;) {
                std::size_t const n = left < block.size() ? left : block.size();
                out.write(block.data(), static_cast<std::streamsize>(n));
                left -= n;
            }
        }
    }
    ~EvalDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void BM_LoadFromPageCache(benchmark::State& state) {
    static EvalDir dir;
    std::string problem;
    // The first load also faults in the tables' pages; the timed loads overwrite them.
    auto const start = std::chrono::steady_clock::now();
    if (!Evaluater::readSynthesized(dir.path.string(), &problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    state.counters["first_load_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state) benchmark::DoNotOptimize(Evaluater::readSynthesized(dir.path.string()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Evaluater::KppFileSize + Evaluater::KkpFileSize +
                                                 Evaluater::KkFileSize));
}
BENCHMARK(BM_LoadFromPageCache)->Unit(benchmark::kMillisecond)->Iterations(5);

// What clearing the hash on every load would cost (and it would make the whole table
// resident); a new generation costs one addition.
void BM_EvalHashClear(benchmark::State& state) {
    for (auto _ : state) {
        std::memset(static_cast<void*>(&g_evalTable), 0, sizeof(g_evalTable));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EvalHashClear)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
