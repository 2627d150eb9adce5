#include "search/tt.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <iostream>
#include <limits>

#include "search/syncCout.h"

TranspositionTable TT;

namespace {

// Used only while no block could be had at all, so that probing never meets an empty table:
// 1 MiB, the smallest size the option allows (and more than the 333 clusters hashfull reads).
constexpr uint64_t BuiltInClusters = (uint64_t{1} << 20) / sizeof(TTBucket);
alignas(64) TTBucket builtInClusters[BuiltInClusters];

// Anonymous mappings come zero-filled and page-aligned, and a refused one is an ordinary
// failure result (a refused operator new may end the program under the sanitizers).
void* mapBlock(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void unmapBlock(void* p, size_t bytes) {
    if (p != nullptr) munmap(p, bytes);
}

} // namespace

void TTSlot::store(HashKey key, Score score, ScoreBound bound, Depth depth, Move move, Score eval) {
    assert(score >= std::numeric_limits<int16_t>::min() &&
           score <= std::numeric_limits<int16_t>::max());
    assert(eval >= std::numeric_limits<int16_t>::min() &&
           eval <= std::numeric_limits<int16_t>::max());
    uint16_t const tag = static_cast<uint16_t>(key >> 48);
    uint16_t const oldTag = relaxedLoad(keyTag_);
    if (move != NoMove || tag != oldTag) relaxedStore(packedMove_, move.low16());

    Depth const d = std::clamp<Depth>(depth, std::numeric_limits<int8_t>::min(),
                                      std::numeric_limits<int8_t>::max());
    if (tag != oldTag || d > relaxedLoad(storedDepth_) - 4 || bound == ExactBound) {
        relaxedStore(keyTag_, tag);
        relaxedStore(storedScore_, static_cast<int16_t>(score));
        relaxedStore(storedEval_, static_cast<int16_t>(eval));
        relaxedStore(ageBound_, static_cast<uint8_t>(TT.generation() | bound));
        relaxedStore(storedDepth_, static_cast<int8_t>(d));
    }
}

TranspositionTable::~TranspositionTable() { unmapBlock(rawBlock_, rawBytes_); }

bool TranspositionTable::resize(unsigned long long mb) {
    assert(mb >= 1);
    mb = std::clamp<unsigned long long>(mb, 1, MaxSizeMb);
    uint64_t const wanted = std::bit_floor((static_cast<uint64_t>(mb) << 20) / sizeof(TTBucket));
    if (wanted == numClusters_) return true;

    size_t const bytes = wanted * sizeof(TTBucket);
    void* const block = mapBlock(bytes);
    if (block == nullptr) {
        if (numClusters_ == 0) {
            clusters_ = builtInClusters;
            numClusters_ = BuiltInClusters;
        }
        std::cout << OutputLock << "info string Failed to allocate " << mb
                  << "MB for transposition table; keeping "
                  << (numClusters_ * sizeof(TTBucket) >> 20) << "MB." << std::endl
                  << OutputUnlock;
        return false;
    }
    unmapBlock(rawBlock_, rawBytes_);
    rawBlock_ = block;
    rawBytes_ = bytes;
    clusters_ = static_cast<TTBucket*>(block);
    numClusters_ = wanted;
    return true;
}

void TranspositionTable::clear() {
    if (clusters_ == nullptr) return; // nothing to clear before the first resize
    std::memset(static_cast<void*>(clusters_), 0, numClusters_ * sizeof(TTBucket));
}

TTSlot* TranspositionTable::probe(HashKey key, bool& found) const {
    assert(numClusters_ != 0);
    TTSlot* const slots = clusterFor(key)->slots;
    uint16_t const tag = static_cast<uint16_t>(key >> 48);
    uint8_t const gen = generation();

    for (int i = 0; i < ClusterSlots; ++i) {
        uint16_t const t = relaxedLoad(slots[i].keyTag_);
        if (t == 0) {
            found = false;
            return &slots[i];
        }
        if (t == tag) {
            // A plain load and store: two threads refreshing at once both write the same age.
            uint8_t const ab = relaxedLoad(slots[i].ageBound_);
            if ((ab & 0xFC) != gen)
                relaxedStore(slots[i].ageBound_, static_cast<uint8_t>(gen | (ab & 3)));
            found = true;
            return &slots[i];
        }
    }

    // 259 = 256 + 3: the age difference stays non-negative across the wrap and the bound bits
    // of ageBound never borrow into it; each search of age weighs 8 plies of depth.
    auto worth = [gen](TTSlot const& s) {
        return int{relaxedLoad(s.storedDepth_)} -
               ((259 + int{gen} - int{relaxedLoad(s.ageBound_)}) & 0xFC) * 2;
    };
    // Selects without branches: which slot loses depends on data a branch cannot predict.
    int const w0 = worth(slots[0]), w1 = worth(slots[1]), w2 = worth(slots[2]);
    int const first = w1 < w0 ? 1 : 0;
    int const least = w1 < w0 ? w1 : w0;
    TTSlot* const replace = &slots[w2 < least ? 2 : first];
    found = false;
    return replace;
}

int TranspositionTable::hashfull() const {
    assert(numClusters_ >= 333);
    uint8_t const gen = generation();
    int count = 0;
    // Occupied slots only: an empty slot's age reads as generation 0, which every 64th search
    // has, and an empty table must not report itself full.
    for (uint64_t c = 0; c < 333; ++c)
        for (TTSlot const& s : clusters_[c].slots)
            count += relaxedLoad(s.keyTag_) != 0 && (relaxedLoad(s.ageBound_) & 0xFC) == gen;
    return count;
}
