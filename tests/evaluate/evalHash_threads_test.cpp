// Threads storing and probing one slot at once: a probe may miss, but a hit always returns
// exactly the sums stored for that key, never a mixture of two entries.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "evaluate/evalHash.h"

namespace {

TEST(EvalHashThreads, TornEntriesAreNeverAccepted) {
    using OneSlot = EvalHashTable<1>;
    auto hash = std::make_unique<OneSlot>();
    struct Content {
        uint64_t key;
        EvalTerms terms;
    };
    // Every word differs between the two, so any torn mix differs from both.
    Content const content[2] = {
        {0x1111111111111110ull, {{1, -1}, {2, -2}, {3, -3}, 0}},
        {0x2222222222222220ull, {{-100, 100}, {-200, 200}, {-300, 300}, 0}},
    };
    std::atomic<int> wrong{0};
    std::atomic<int> hits{0};
    constexpr int Rounds = 100000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            int localWrong = 0, localHits = 0;
            for (int r = 0; r < Rounds; ++r) {
                Content const& mine = content[(t + r) & 1];
                if (t < 2) {
                    EvalTerms terms = mine.terms;
                    hash->store(mine.key, terms);
                }
                EvalTerms got{};
                if (hash->probe(mine.key, got)) {
                    ++localHits;
                    if (got.blackKpp != mine.terms.blackKpp ||
                        got.whiteKpp != mine.terms.whiteKpp ||
                        got.kkpMaterial != mine.terms.kkpMaterial)
                        ++localWrong;
                }
            }
            wrong += localWrong;
            hits += localHits;
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(hits.load(), 0);
}

} // namespace
