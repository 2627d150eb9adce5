// Speed of the transposition table's probe, hit and miss, in a 1 MiB table that the caches
// hold and in a 256 MiB one that they do not (there a probe pays for its one cache line), and
// of the time manager's start-of-search computation.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <iostream>
#include <random>
#include <streambuf>
#include <vector>

#include "search/timeManagement.h"
#include "search/tt.h"

namespace {

// A full table of `Mb` MiB: every cluster holds three entries, `stored` among them, `absent`
// not. Key counts are powers of two, so the benchmarks index them by a mask.
template <unsigned long long Mb>
struct FilledTable {
    TranspositionTable table;
    std::vector<HashKey> stored;
    std::vector<HashKey> absent;

    FilledTable() {
        table.resize(Mb);
        TT.newSearch(); // stores take TT's generation
        size_t const keyCount = size_t{1} << std::bit_width(table.numClusters() / 4);
        stored = randomKeys(1, keyCount);
        absent = randomKeys(2, keyCount);
        for (uint64_t c = 0; c < table.numClusters(); ++c)
            for (uint16_t tag = 1; tag <= 3; ++tag) store(HashKey{tag} << 48 | c, 1);
        for (HashKey k : stored) store(k, 20);
        // A few stored keys shared a cluster with three others and were displaced, and a few
        // absent ones collide with a stored one: put a good key in their place.
        keepOnly(stored, true);
        keepOnly(absent, false);
    }

    static std::vector<HashKey> randomKeys(uint64_t seed, size_t count) {
        std::mt19937_64 rng(seed);
        std::vector<HashKey> keys(count);
        for (HashKey& k : keys) k = rng() | HashKey{1} << 63; // the tag is never 0
        return keys;
    }
    void store(HashKey k, Depth depth) {
        bool found;
        table.probe(k, found)->store(k, 0, LowerBound, depth, NoMove, 0);
    }
    void keepOnly(std::vector<HashKey>& keys, bool present) {
        for (HashKey& k : keys) {
            bool found;
            table.probe(k, found);
            if (found != present) k = keys[0] == k ? keys[1] : keys[0];
        }
    }
};

template <unsigned long long Mb>
FilledTable<Mb> const& filled() {
    static FilledTable<Mb> t;
    return t;
}

// Each probe waits for the one before (the next index depends on the slot's contents), as a
// search node waits for its own probe: the latency of one probe, not a throughput.
template <unsigned long long Mb, bool Hit>
void TTProbe(benchmark::State& state) {
    FilledTable<Mb> const& f = filled<Mb>();
    std::vector<HashKey> const& keys = Hit ? f.stored : f.absent;
    size_t const mask = keys.size() - 1;
    size_t i = 0;
    int64_t wrong = 0;
    for (auto _ : state) {
        bool found;
        TTSlot const* slot = f.table.probe(keys[i & mask], found);
        wrong += found != Hit;
        // Every depth in the table is 1 or 20, so the shift gives 0; the compiler cannot know.
        i += 1 + static_cast<size_t>(slot->storedDepth() >> 8);
    }
    if (wrong != 0) state.SkipWithError("probe results differ from the keys' presence");
}
BENCHMARK(TTProbe<1, true>)->Name("TTProbeHit/1MiB");
BENCHMARK(TTProbe<1, false>)->Name("TTProbeMiss/1MiB");
BENCHMARK(TTProbe<256, true>)->Name("TTProbeHit/256MiB");
BENCHMARK(TTProbe<256, false>)->Name("TTProbeMiss/256MiB");

// Misses with the cluster prefetched eight probes ahead, as making a move prefetches the
// child's cluster long before the child probes it.
void TTProbeMissPrefetched(benchmark::State& state) {
    FilledTable<256> const& f = filled<256>();
    size_t const mask = f.absent.size() - 1;
    size_t i = 0;
    for (auto _ : state) {
        f.table.prefetch(f.absent[(i + 8) & mask]);
        bool found;
        benchmark::DoNotOptimize(f.table.probe(f.absent[i++ & mask], found));
    }
}
BENCHMARK(TTProbeMissPrefetched)->Name("TTProbeMissPrefetched/256MiB");

// The option defaults.
TimeOptions const Defaults{10, 89, 30, 0, false};

void TimeBudgetCompute(benchmark::State& state) {
    int ply = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(computeTimeBudget(600000, 10000, 0, 0, ply, Defaults));
        ply = (ply + 1) & 127;
    }
}
BENCHMARK(TimeBudgetCompute);

// The whole init with its two printed lines, written into a buffer that discards them.
void TimeManagementInit(benchmark::State& state) {
    struct Discard : std::streambuf {
        int overflow(int c) override { return c; }
    } discard;
    std::streambuf* const saved = std::cout.rdbuf(&discard);
    int ply = 0;
    for (auto _ : state) {
        Search::LimitsType limits;
        limits.remainingTime[Black] = 600000;
        limits.increment[Black] = 10000;
        Time.init(limits, Black, ply, Defaults);
        ply = (ply + 1) & 127;
    }
    std::cout.rdbuf(saved);
}
BENCHMARK(TimeManagementInit);

} // namespace
