// The transposition table: per position key the best move found, a search score with its bound,
// the search depth and the static evaluation, so that a position met again (by transposition,
// in a later iteration or by another thread) need not be searched again. One global `TT` owns
// one block of 32-byte clusters of three 10-byte slots, two clusters per 64-byte cache line.
// Callers: the searches probe and store; doMove prefetches the new key's cluster; the root
// output reads hashfull; the option handlers resize and clear.
// Thread rules: every search thread probes and stores at once without a lock. Every slot field
// and `generation` is read and written only through relaxedLoad/relaxedStore, one field at a
// time, so a slot read while another thread writes it may mix two stores: its move is checked
// for pseudo-legality before use, its scores are used as they are. resize and clear run only
// while no search runs; the cluster count and the block do not change otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/move.h"
#include "board/mt64bit.h"
#include "search/common.h"
#include "search/relaxedAtomic.h"

enum ScoreBound : uint8_t {
    NoBound = 0,
    UpperBound = 1,
    LowerBound = 2,
    ExactBound = UpperBound | LowerBound,
};

class TranspositionTable;

// One entry. The key's top 16 bits identify it within its cluster; tag 0 marks an empty slot,
// so a key whose tag is 0 is never found. Zero bytes are an empty slot.
class TTSlot {
  public:
    // Not copyable: a copy would read the fields as plain memory while other threads write.
    TTSlot() = default;
    TTSlot(TTSlot const&) = delete;
    TTSlot& operator=(TTSlot const&) = delete;

    uint16_t keyTag() const { return relaxedLoad(keyTag_); }
    // The low 16 bits of the best move, or 0; expand with expandPackedMove and validate.
    uint16_t packedMove() const { return relaxedLoad(packedMove_); }
    // Relative to the node: convert with fromTableScore.
    Score storedScore() const { return relaxedLoad(storedScore_); }
    Score storedEval() const { return relaxedLoad(storedEval_); }
    uint8_t ageBound() const { return relaxedLoad(ageBound_); }
    ScoreBound bound() const { return static_cast<ScoreBound>(ageBound() & 3); }
    Depth storedDepth() const { return relaxedLoad(storedDepth_); }

    // The store rule, with TT's current generation, on the slot that TT.probe returned for key.
    // A move replaces the stored one when it is not NoMove or the key is another position's;
    // the other fields are written when the key differs, the bound is exact, or depth exceeds
    // the stored depth - 4 (so a shallow inexact result keeps a deeper one). A depth outside
    // the signed byte is clamped into it (depth limits beyond 127 reach here).
    // Requires: score and eval fit in 16 bits (every Score, NoScore included, does).
    void store(HashKey key, Score score, ScoreBound bound, Depth depth, Move move, Score eval);

  private:
    friend class TranspositionTable;

    uint16_t keyTag_;     // key >> 48; 0 for an empty slot
    uint16_t packedMove_; // low 16 bits of the move
    int16_t storedScore_;
    int16_t storedEval_; // or NoScore
    uint8_t ageBound_;   // generation in bits 2-7, ScoreBound in bits 0-1
    int8_t storedDepth_; // NoDepth for an entry that holds only a static evaluation
};
static_assert(sizeof(TTSlot) == 10);

// One cluster: three slots and two spare bytes; half an aligned cache line.
struct alignas(32) TTBucket {
    TTSlot slots[3];
    uint8_t spare[2];
};
static_assert(sizeof(TTBucket) == 32);

class TranspositionTable {
  public:
    static constexpr int ClusterSlots = 3;
    static constexpr unsigned long long MaxSizeMb = 1048576; // the "USI_Hash" maximum

    TranspositionTable() = default;
    ~TranspositionTable();
    TranspositionTable(TranspositionTable const&) = delete;
    TranspositionTable& operator=(TranspositionTable const&) = delete;

    // Sizes the table for mb MiB: the largest power-of-two cluster count that fits. The same
    // count keeps every entry; a new count starts empty. The new block is had before the old
    // one is let go: when it cannot be had, one "info string" line says so and the table keeps
    // its block and contents (without any block yet, a built-in 1 MiB block), and false is
    // returned. mb is taken into 1..MaxSizeMb. Requires: no search runs.
    bool resize(unsigned long long mb);

    // Empties every slot; the generation stays. Requires: no search runs.
    void clear();

    // The slot that holds key (found = true; its age is made current, its bound kept), or the
    // slot to overwrite for it (found = false): the first empty one, else the one whose depth
    // less 8 plies per search of age is least, the earlier on a tie. Never null.
    // Requires: resize has run.
    TTSlot* probe(HashKey key, bool& found) const;

    // Per-mille estimate of the slots written in the current search, from the first 999 slots.
    // Requires: resize has run.
    int hashfull() const;

    // Ages every entry by one search; called once per search by the main thread when its
    // iterative deepening begins (helpers may still store with the previous generation).
    void newSearch() { relaxedStore(generation_, static_cast<uint8_t>(generation() + 4)); }
    // A multiple of 4; starts at 0 and wraps at 256.
    uint8_t generation() const { return relaxedLoad(generation_); }

    uint64_t numClusters() const { return numClusters_; }
    TTBucket* clusters() const { return clusters_; }

    // Requires: resize has run.
    TTBucket* clusterFor(HashKey key) const { return clusters_ + (key & (numClusters_ - 1)); }
    // Hints the cluster of key into every cache level; does nothing before the first resize.
    void prefetch(HashKey key) const {
        if (numClusters_ != 0) __builtin_prefetch(clusterFor(key), 0, 3);
    }

  private:
    uint64_t numClusters_ = 0; // a power of two, 0 before the first resize
    TTBucket* clusters_ = nullptr;
    void* rawBlock_ = nullptr; // the mapped block, or null (none yet, or the built-in one)
    size_t rawBytes_ = 0;
    uint8_t generation_ = 0; // relaxed atomic: helpers read it while the main thread raises it
};

extern TranspositionTable TT;
