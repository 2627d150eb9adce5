// Move picker speed: the main-search picker handing out every move of a middle-game position
// (hash move, captures, killers, counter move, sorted quiets and drops, losing captures), and
// the quiescence picker's captures. The history tables hold a spread of values so that the
// quiet sort has work to do.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>

#include "board/attackTables.h"
#include "board/position.h"
#include "search/movePicker.h"
#include "search/thread.h"
#include "setup.h"

namespace {

// 207 legal moves, White to move.
constexpr const char* MiddleGameSfen =
    "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1";

Thread& benchThread() {
    static std::once_flag once;
    static std::unique_ptr<Thread> thread;
    std::call_once(once, [] {
        bench_setup::startOnce(); // the tables and keys may be filled only once per program
        thread = std::make_unique<Thread>();
        thread->replyHistory.clear();
        std::mt19937 rng(1);
        for (auto& byOrigin : thread->fromToHistory.values)
            for (auto& row : byOrigin)
                for (int32_t& v : row) v = static_cast<int32_t>(rng() % 20001) - 10000;
    });
    return *thread;
}

struct PickerNode {
    PickerNode() {
        Thread& th = benchThread();
        if (!pos.set(MiddleGameSfen, &th)) std::abort();
        for (Search::Stack& f : frames) {
            f = Search::Stack{};
            f.replyScores = th.replyHistory.sentinel();
        }
        const std::vector<Move> legal = bench_setup::legalMoves(pos);
        hashMove = legal[legal.size() / 2];
        // Quiet killers, as the search stores them.
        for (Move m : legal)
            if (!m.capturesOrPromotesPawn() && m != hashMove) {
                if (ss->killerMoves[0] == NoMove)
                    ss->killerMoves[0] = m;
                else if (ss->killerMoves[1] == NoMove)
                    ss->killerMoves[1] = m;
            }
    }

    Position pos;
    Search::Stack frames[8];
    Search::Stack* ss = frames + 5;
    Move hashMove = NoMove;
};

void BM_MainPickerEveryMove(benchmark::State& state) {
    PickerNode node;
    const Depth depth = static_cast<Depth>(state.range(0));
    int64_t moves = 0;
    for (auto _ : state) {
        MovePicker mp(node.pos, node.hashMove, depth, node.ss);
        int n = 0;
        while (mp.nextMove(false) != NoMove) ++n;
        benchmark::DoNotOptimize(n);
        moves += n;
    }
    state.counters["moves"] = static_cast<double>(moves) / static_cast<double>(state.iterations());
    state.counters["moves/s"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
}
// Depth 1 sorts only the quiet moves above the history limit; depth 10 sorts nearly all.
BENCHMARK(BM_MainPickerEveryMove)->Arg(1)->Arg(10);

void BM_QuiescencePickerCaptures(benchmark::State& state) {
    PickerNode node;
    int64_t moves = 0;
    for (auto _ : state) {
        MovePicker mp(node.pos, NoMove, 0, Square(0));
        int n = 0;
        while (mp.nextMove(false) != NoMove) ++n;
        benchmark::DoNotOptimize(n);
        moves += n;
    }
    state.counters["moves"] = static_cast<double>(moves) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_QuiescencePickerCaptures);

} // namespace
