// Attack lookups of the sliding pieces and the lance over varied occupancies, and the whole
// table initialisation (its one call per program). Lookups cycle through a fixed set of
// (square, occupancy) pairs so the figures include the table reads a search makes, not one
// cached entry.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "board/attackTables.h"
#include "setup.h"

namespace {

struct Query {
    Square sq;
    Bitboard occupied;
};

// Occupancies from nearly empty to nearly full, as a game passes through them.
std::vector<Query> const& queries() {
    static std::vector<Query> const list = [] {
        bench_setup::startOnce();
        std::mt19937_64 rng(2024);
        std::vector<Query> q;
        for (int i = 0; i < 4096; ++i) {
            int density = 5 + static_cast<int>(rng() % 60);
            Bitboard occ;
            for (Square s = 0; s < SquareCount; ++s)
                if (static_cast<int>(rng() % 100) < density) occ.set(s);
            q.push_back({static_cast<Square>(rng() % SquareCount), occ});
        }
        return q;
    }();
    return list;
}

template <typename Lookup>
void runLookups(benchmark::State& state, Lookup lookup) {
    auto const& q = queries();
    size_t i = 0;
    for (auto _ : state) {
        Query const& query = q[i++ & (q.size() - 1)];
        benchmark::DoNotOptimize(lookup(query.sq, query.occupied));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RookAttack(benchmark::State& state) {
    runLookups(state, [](Square sq, Bitboard occ) { return rookAttack(sq, occ); });
}
void BM_BishopAttack(benchmark::State& state) {
    runLookups(state, [](Square sq, Bitboard occ) { return bishopAttack(sq, occ); });
}
void BM_LanceAttack(benchmark::State& state) {
    runLookups(state, [](Square sq, Bitboard occ) {
        return lanceAttack(static_cast<Color>(sq & 1), sq, occ);
    });
}

// initTable may run only once per program: this reports the time of that one call.
void BM_InitTable(benchmark::State& state) {
    const double seconds = bench_setup::startOnce();
    for (auto _ : state) state.SetIterationTime(seconds);
}

BENCHMARK(BM_RookAttack);
BENCHMARK(BM_BishopAttack);
BENCHMARK(BM_LanceAttack);
BENCHMARK(BM_InitTable)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
