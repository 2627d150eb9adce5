// Many threads probing and storing keys that collide in a few clusters while the main thread
// ages the table and reads hashfull: no data race (ThreadSanitizer), every probe returns a slot
// of its key's cluster, and every field read back is one that some store wrote whole.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "search/tt.h"
#include "support/deadlineThreads.h"

namespace {

constexpr int Writers = 4;
constexpr uint64_t Clusters = 4; // every key lands in one of four clusters
constexpr int Tags = 16;         // ... with one of 16 tags: constant replacement

// What a store for (tag, cluster) writes; a field read back must be one of these values.
Score scoreOf(int tag) { return static_cast<Score>(tag * 1000 - 7000); }
Score evalOf(int tag) { return static_cast<Score>(-tag * 999); }
Depth depthOf(int tag) { return tag - 6; }
Move moveOf(int tag) { return makeDropMove(Pawn, static_cast<Square>(tag + 10)); }

TEST(TranspositionTableThreads, CollidingProbesAndStoresReadOnlyWholeFields) {
    ASSERT_TRUE(TT.resize(1));
    TT.clear();
    for (int round = 0; round < 8; ++round) {
        std::atomic<int> bad{0};
        std::atomic<int> hits{0};
        std::atomic<int> running{Writers};
        deadline::runThreads("table threads", Writers + 1, [&](int t) {
            if (t == Writers) { // the main thread's part: ageing and reporting meanwhile
                int full = 0;
                while (running.load() > 0) {
                    TT.newSearch();
                    full = TT.hashfull();
                    if (full < 0 || full > 999) ++bad;
                }
                return;
            }
            uint64_t x = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(t + 1 + 8 * round);
            for (int i = 0; i < 50000; ++i) {
                x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                int const tag = 1 + static_cast<int>(x % Tags);
                uint64_t const cluster = (x >> 20) % Clusters;
                HashKey const key = HashKey{static_cast<uint16_t>(tag)} << 48 | cluster;
                bool found;
                TTSlot* slot = TT.probe(key, found);
                TTSlot const* first = TT.clusterFor(key)->slots;
                if (slot < first || slot >= first + 3) ++bad;
                if (found) {
                    ++hits;
                    int const s = slot->storedScore(), e = slot->storedEval();
                    int const d = slot->storedDepth(), tg = slot->keyTag();
                    // Another thread may have rewritten the slot since: check each field
                    // against the set of values any store writes.
                    if ((s + 7000) % 1000 != 0 || s < scoreOf(1) || s > scoreOf(Tags)) ++bad;
                    if (e % 999 != 0 || e > evalOf(1) || e < evalOf(Tags)) ++bad;
                    if (d < depthOf(1) || d > depthOf(Tags)) ++bad;
                    if (tg < 1 || tg > Tags) ++bad;
                }
                bool const exact = (x >> 40) % 4 == 0;
                slot->store(key, scoreOf(tag), exact ? ExactBound : LowerBound, depthOf(tag),
                            (x >> 50) % 2 ? moveOf(tag) : NoMove, evalOf(tag));
            }
            --running;
        });
        EXPECT_EQ(bad.load(), 0) << "round " << round;
        EXPECT_GT(hits.load(), 0) << "round " << round;
    }
}

} // namespace
