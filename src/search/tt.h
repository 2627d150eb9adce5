// The transposition table, as far as making a move needs it: the global TT whose cluster of the
// new position key doMove prefetches. Probing and storing come with the search.
// Thread rules: numClusters and clusters change only while no search runs; the prefetch reads
// them from any search thread.
#pragma once

#include <cstdint>

#include "board/mt64bit.h"

// One cluster: three 10-byte slots and two spare bytes, two clusters per cache line.
struct alignas(32) TTBucket {
    unsigned char bytes[32];
};
static_assert(sizeof(TTBucket) == 32);

class TranspositionTable {
  public:
    // Requires: numClusters != 0 (a power of two).
    TTBucket* clusterFor(HashKey key) const { return clusters + (key & (numClusters - 1)); }
    // Hints the cluster of key into the caches; does nothing while no table is allocated.
    void prefetch(HashKey key) const {
        if (numClusters != 0) __builtin_prefetch(clusterFor(key), 0, 3);
    }

    uint64_t numClusters = 0; // a power of two, 0 before the first resize
    TTBucket* clusters = nullptr;
    void* rawBlock = nullptr;
    uint8_t generation = 0;
};

extern TranspositionTable TT;
