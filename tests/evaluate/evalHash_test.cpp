// The evaluation hash entry: what it accepts and what it refuses, single-threaded.
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "evaluate/evalHash.h"

namespace {

using SmallHash = EvalHashTable<8>;

TEST(EvalHash, EntryCountPerLevel) {
    // 32-byte entries: 1 GiB at avx2, 128 MiB below it, plus the generation's salt.
#if defined(VORTAINE_HAS_AVX2)
    EXPECT_EQ(EvalHash::entryCount(), 33554432u);
    EXPECT_EQ(sizeof(EvalHash) >> 20, 1024u);
#else
    EXPECT_EQ(EvalHash::entryCount(), 4194304u);
    EXPECT_EQ(sizeof(EvalHash) >> 20, 128u);
#endif
}

TEST(EvalHash, StoredSumsComeBackWithTheirCheckWord) {
    auto hash = std::make_unique<SmallHash>();
    uint64_t const key = 0x0123456789abcdefull;
    EvalTerms terms{{-1, 2}, {3, -4}, {INT32_MIN, INT32_MAX}, 0};
    hash->store(key, terms);
    // The check word makes the four words exclusive-or to the key.
    EXPECT_EQ(toWord(terms.blackKpp) ^ toWord(terms.whiteKpp) ^ toWord(terms.kkpMaterial) ^
                  terms.checkWord,
              key);
    EvalTerms got{};
    ASSERT_TRUE(hash->probe(key, got));
    EXPECT_EQ(got, terms);
}

TEST(EvalHash, RefusesAnotherKeyInTheSameSlot) {
    auto hash = std::make_unique<SmallHash>();
    uint64_t const key = 0x7700000000000005ull;
    EvalTerms terms{{10, 20}, {30, 40}, {50, 60}, 0};
    hash->store(key, terms);
    EvalTerms untouched{{1, 1}, {1, 1}, {1, 1}, 1};
    EvalTerms got = untouched;
    for (uint64_t other : {key + 8, key ^ (uint64_t{1} << 63), key + 16})
        EXPECT_FALSE(hash->probe(other, got)) << other;
    EXPECT_EQ(got, untouched);
}

// A fresh table holds only zero words: a probe for a non-zero key misses.
TEST(EvalHash, FreshTableMisses) {
    auto hash = std::make_unique<SmallHash>();
    EvalTerms got{};
    EXPECT_FALSE(hash->probe(1, got));
    EXPECT_FALSE(hash->probe(0xfffffffffffffff8ull, got));
}

TEST(EvalHash, NewGenerationRetiresEveryEntry) {
    auto hash = std::make_unique<SmallHash>();
    EvalTerms terms{{1, 2}, {3, 4}, {5, 6}, 0};
    for (uint64_t key = 100; key < 108; ++key) hash->store(key, terms);
    hash->newGeneration();
    EvalTerms got{};
    for (uint64_t key = 100; key < 108; ++key) EXPECT_FALSE(hash->probe(key, got)) << key;
    hash->store(103, terms);
    EXPECT_TRUE(hash->probe(103, got));
}

TEST(TermPairWord, BoardTermIsTheLowHalf) {
    struct Case {
        TermPair pair;
        uint64_t word;
    } const cases[] = {
        {{1, 0}, 0x0000000000000001ull},
        {{0, 1}, 0x0000000100000000ull},
        {{-1, 0}, 0x00000000ffffffffull},
        {{0, -1}, 0xffffffff00000000ull},
        {{INT32_MIN, INT32_MAX}, 0x7fffffff80000000ull},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(toWord(c.pair), c.word);
        EXPECT_EQ(fromWord(c.word), c.pair);
    }
}

} // namespace
