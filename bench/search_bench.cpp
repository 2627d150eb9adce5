// Speed of the search with the evaluation tables zero: nodes per second of one thread at a
// fixed depth over a dozen varied positions, and the whole pool (1, 2, 4 and 8 threads) on the
// same positions, whose wall time per iteration is the time until the main thread has
// finished that depth on every position.
// Info output is swallowed while the benchmarks run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "evaluate/evalHash.h"
#include "evaluate/prefault.h"
#include "search/history.h"
#include "search/searchTables.h"
#include "search/thread.h"
#include "search/timeManagement.h"
#include "search/tt.h"
#include "setup.h"
#include "usi/options.h"

namespace {

using bench_setup::legalMoves;

void initEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        bench_setup::startOnce();
        Search::init();
        USI::init(Options);
        Options.at("Threads") = USI::Option(1, 1, 512, USI::onThreads);
        Threads.init();
        TT.resize(64);
        // A running engine has long since touched the pages of its evaluation hash; without
        // this a short benchmark spends much of its time faulting them in one by one.
        prefaultForWriting(&g_evalTable, sizeof(g_evalTable));
    });
}

// Positions reached from the start by a fixed random game that prefers captures, so that the
// later ones have full hands.
std::vector<std::string> playoutPositions() {
    std::vector<std::string> out;
    Position pos;
    pos.set(DefaultStartPositionSFEN, nullptr);
    std::mt19937 rng(20261230);
    static StateInfo states[160];
    for (int ply = 0; ply < 160; ++ply) {
        std::vector<Move> legal = legalMoves(pos);
        if (legal.empty()) break;
        std::vector<Move> caps;
        for (Move m : legal)
            if (m.captures()) caps.push_back(m);
        Move const m = !caps.empty() && rng() % 3 != 0 ? caps[rng() % caps.size()]
                                                       : legal[rng() % legal.size()];
        pos.doMove(m, states[ply]);
        if (ply % 20 == 19) out.push_back(pos.toSFEN());
    }
    return out;
}

std::vector<std::string> const& positions() {
    static std::vector<std::string> const list = [] {
        initEngine();
        std::vector<std::string> v = {
            DefaultStartPositionSFEN,
            // An opening, the published middle game, a king under attack.
            "lnsgkgsnl/1r7/p1ppp1bpp/1p3pp2/7P1/2P6/PP1PPPP1P/1B3S1R1/LNSGKG1NL b - 9",
            "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1",
            "ln1g3nl/1r1s1kg2/p1pp1p1pp/1p2p1p2/9/2PPP1P2/PPSG1P1PP/1KG4R1/LN5NL b BSbp 1",
        };
        for (std::string const& s : playoutPositions()) v.push_back(s);
        std::vector<std::string> valid;
        Position pos;
        for (std::string const& s : v)
            if (pos.set(s, nullptr) && !legalMoves(pos).empty()) valid.push_back(s);
        return valid;
    }();
    return list;
}

// Searches every position to `depth` from cleared tables; returns the nodes of all threads.
// Clearing the tables and setting up the roots is not timed.
uint64_t searchAll(benchmark::State& state, Depth depth, bool wholePool) {
    if (bench_setup::smokeRun()) depth = std::min<Depth>(depth, 4);
    uint64_t nodes = 0;
    std::streambuf* const out = std::cout.rdbuf();
    std::ostringstream sink;
    std::cout.rdbuf(sink.rdbuf());
    MainThread* const mt = Threads.main();
    for (std::string const& sfen : positions()) {
        state.PauseTiming();
        Search::clear();
        Search::LimitsType limits;
        limits.depthLimit = depth;
        limits.goTime = steadyNowMs();
        Search::Limits = limits;
        Time.startMs = limits.goTime;
        Search::Signals.stopNow = false;
        Search::Signals.stopAtPonderhit = false;
        mt->rootPosition.set(sfen, mt);
        mt->rootMoveList.clear();
        for (Move m : legalMoves(mt->rootPosition)) mt->rootMoveList.emplace_back(m);
        for (Thread* th : Threads) {
            th->selDepth = 0;
            th->iterationDepth = 0;
            if (th == mt) continue;
            th->rootPosition = mt->rootPosition;
            th->rootPosition.setThread(th);
            th->rootMoveList = mt->rootMoveList;
        }
        state.ResumeTiming();
        if (wholePool) {
            // Time to depth: once the main thread has finished `depth` (it starts the next
            // iteration, or leaves its loop, with iterationDepth past it) the helpers are
            // stopped instead of finishing the deeper iterations they are in.
            mt->start_searching(false);
            while (mt->iterationDepth.load(std::memory_order_relaxed) <= depth)
                std::this_thread::yield();
            Search::Signals.stopNow = true;
            mt->wait_for_search_finished();
        } else {
            mt->Thread::search();
        }
        nodes += Threads.nodes_searched();
        sink.str("");
    }
    std::cout.rdbuf(out);
    return nodes;
}

void setThreads(int n) {
    if (int(Options.at("Threads")) != n) Options.at("Threads") = std::to_string(n);
}

void SearchOneThread(benchmark::State& state) {
    initEngine();
    setThreads(1);
    uint64_t nodes = 0;
    for (auto _ : state) nodes += searchAll(state, static_cast<Depth>(state.range(0)), false);
    state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
    state.counters["nps"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
    state.counters["positions"] = static_cast<double>(positions().size());
}
BENCHMARK(SearchOneThread)
    ->Arg(8)
    ->Arg(11)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

void SearchPool(benchmark::State& state) {
    initEngine();
    setThreads(static_cast<int>(state.range(1)));
    uint64_t nodes = 0;
    for (auto _ : state) nodes += searchAll(state, static_cast<Depth>(state.range(0)), true);
    state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
    state.counters["nps"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
    setThreads(1);
}
BENCHMARK(SearchPool)
    ->ArgsProduct({{12}, {1, 2, 4, 8}})
    ->ArgNames({"depth", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
