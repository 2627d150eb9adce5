// The evaluation hash: finished evaluation sums shared by every search thread and every
// transposition, one 32-byte entry per slot, no lock. Each entry is four 64-bit words, each
// read and written with a relaxed atomic access; an entry is accepted only when the exclusive
// or of its four words equals the key, so an entry torn by two threads writing at once (or read
// while one writes) is refused, barring a chance match, and simply computed again.
// The words are plain integers reached through std::atomic_ref, so the table is trivially
// zero static storage (1 GiB at the avx2 level) with no initialiser to run or compile.
// Entries are only ever replaced, never cleared: a successful table load starts a new
// generation instead, which changes the check key so that no entry from the old tables is
// accepted again. That costs nothing, while clearing would touch every page of the table.
// probe and store may be called from any thread at any time; newGeneration only while no
// search runs (it is a plain write that the searching threads read).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "evaluate/evalTerms.h"

template <std::size_t EntryCount>
class EvalHashTable {
    static_assert(EntryCount > 0 && (EntryCount & (EntryCount - 1)) == 0,
                  "the slot is chosen by masking the key");

  public:
    // Trivial: static storage is zero; `new EvalHashTable()` value-initialises to zero.
    EvalHashTable() = default;
    EvalHashTable(EvalHashTable const&) = delete;
    EvalHashTable& operator=(EvalHashTable const&) = delete;

    static constexpr std::size_t entryCount() { return EntryCount; }
    static constexpr std::size_t slotOf(uint64_t key) { return key & (EntryCount - 1); }

    // key: the position key shifted right by one, so both sides to move share the entry.
    // Returns true and copies the entry's sums (check word included) into `terms` when the slot
    // holds sums for this key in the current generation; otherwise leaves `terms` alone.
    bool probe(uint64_t key, EvalTerms& terms) const {
        Entry& e = const_cast<Entry&>(entries_[slotOf(key)]); // atomic_ref needs non-const
        uint64_t const w0 = load(e.word[0]);
        uint64_t const w1 = load(e.word[1]);
        uint64_t const w2 = load(e.word[2]);
        uint64_t const w3 = load(e.word[3]);
        if ((w0 ^ w1 ^ w2 ^ w3) != checkKey(key)) return false;
        terms.blackKpp = fromWord(w0);
        terms.whiteKpp = fromWord(w1);
        terms.kkpMaterial = fromWord(w2);
        terms.checkWord = w3;
        return true;
    }

    // Hints key's slot into the caches ahead of a probe (the table is far larger than any
    // cache, so an unprefetched probe almost always waits for memory). No effect otherwise.
    void prefetch(uint64_t key) const { __builtin_prefetch(&entries_[slotOf(key)]); }

    // Sets terms.checkWord for key and writes the four words into key's slot, replacing
    // whatever it held.
    void store(uint64_t key, EvalTerms& terms) {
        uint64_t const w0 = toWord(terms.blackKpp);
        uint64_t const w1 = toWord(terms.whiteKpp);
        uint64_t const w2 = toWord(terms.kkpMaterial);
        terms.checkWord = checkKey(key) ^ w0 ^ w1 ^ w2;
        Entry& e = entries_[slotOf(key)];
        put(e.word[0], w0);
        put(e.word[1], w1);
        put(e.word[2], w2);
        put(e.word[3], terms.checkWord);
    }

    // Retires every entry stored so far. Requires: no thread is probing or storing.
    void newGeneration() { salt_ += SaltStep; }

  private:
    // Odd, so that 2^64 generations all have distinct salts.
    static constexpr uint64_t SaltStep = 0x9e3779b97f4a7c15ull;

    uint64_t checkKey(uint64_t key) const { return key ^ salt_; }
    static uint64_t load(uint64_t& w) {
        return std::atomic_ref<uint64_t>(w).load(std::memory_order_relaxed);
    }
    static void put(uint64_t& w, uint64_t v) {
        std::atomic_ref<uint64_t>(w).store(v, std::memory_order_relaxed);
    }

    struct alignas(32) Entry {
        uint64_t word[4]; // blackKpp, whiteKpp, kkpMaterial, check word; atomic_ref only
    };
    static_assert(alignof(uint64_t) >= std::atomic_ref<uint64_t>::required_alignment);
    static_assert(sizeof(Entry) == 32);

    Entry entries_[EntryCount];
    uint64_t salt_; // zero at start; written only by newGeneration, while no search runs
};

// 128 MiB, or 1 GiB at the avx2 level. Zero static storage: untouched pages cost nothing.
#if defined(VORTAINE_HAS_AVX2)
constexpr std::size_t EvalHashEntryCount = std::size_t{1} << 25;
#else
constexpr std::size_t EvalHashEntryCount = std::size_t{1} << 22;
#endif

using EvalHash = EvalHashTable<EvalHashEntryCount>;
extern EvalHash g_evalTable;
