// The transposition table: sizes, the replacement choice and the store rule as tables of cases
// (ages across the generation wrap included), hashfull, tag 0, and a resize that cannot be had.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "search/tableEntry.h"
#include "search/tt.h"
#include "usi/options.h"

namespace {

// A key of cluster `cluster` (of a table of at least that many) with top 16 bits `tag`.
constexpr HashKey keyOf(uint16_t tag, uint64_t cluster) { return HashKey{tag} << 48 | cluster; }

// The subtraction counts whole slots from the start of the key's cluster, giving 0 to 2. It is
// only meaningful for a slot that a probe of the same cluster returned.
int slotIndex(HashKey key, TTSlot const* slot) {
    return static_cast<int>(slot - TT.clusterFor(key)->slots);
}

// Raises the generation (mod 256) until it equals g.
void advanceTo(uint8_t g) {
    while (TT.generation() != g) TT.newSearch();
}

// The store cases compare moves by low16(), so they can tell which of these two survived only
// while the two pack to different values.
Move const SomeMove = makeBoardMove(makeSquare(6, 6), makeSquare(6, 5), Pawn, NoPieceType, false);
Move const OtherMove = makeDropMove(Gold, makeSquare(4, 4));

class TranspositionTableTest : public testing::Test {
  protected:
    // TT is one table shared by the tests here. A resize that leaves the cluster count unchanged
    // keeps its entries, so clear() is needed to drop those of an earlier test. Neither call is
    // relied on to reset the generation; tests that depend on it call advanceTo.
    void SetUp() override {
        ASSERT_TRUE(TT.resize(1));
        TT.clear();
    }
};

TEST_F(TranspositionTableTest, SizesGiveThePowerOfTwoClusterCountThatFits) {
    struct Case {
        unsigned long long mb;
        // A cluster takes 32 bytes, so 1 MiB holds 32768. For 3 MiB, 98304 would fit and the count
        // rounds down to the power of two 65536.
        uint64_t clusters;
    } const cases[] = {
        {1, 32768}, {2, 65536}, {3, 65536}, {64, 2097152}, {100, 2097152}, {128, 4194304},
    };
    for (Case const& c : cases) {
        EXPECT_TRUE(TT.resize(c.mb));
        EXPECT_EQ(TT.numClusters(), c.clusters) << c.mb << " MiB";
        // With 32-byte clusters, a 64-byte aligned block puts exactly two clusters in each cache
        // line and none across a boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(TT.clusters()) % 64, 0u) << "cache-line aligned";
        // The last cluster lies inside the block: writing it does not fault.
        HashKey const last = ~HashKey{0};
        bool found;
        TT.probe(last, found)->store(last, 1, ExactBound, 1, NoMove, 2);
        EXPECT_EQ(TT.clusterFor(last), TT.clusters() + c.clusters - 1);
    }
}

TEST_F(TranspositionTableTest, ResizeKeepsEntriesOnlyWhenTheClusterCountStays) {
    ASSERT_TRUE(TT.resize(64));
    // Cluster 77 exists in both the 64 MiB and the 1 MiB table, so the miss at the end comes from
    // emptied slots and not from the key moving to another index.
    HashKey const key = keyOf(0x1234, 77);
    bool found;
    TT.probe(key, found)->store(key, 5, LowerBound, 9, SomeMove, 6);
    ASSERT_TRUE(TT.resize(100)); // same 2,097,152 clusters
    TTSlot const* slot = TT.probe(key, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(slot->packedMove(), SomeMove.low16());
    ASSERT_TRUE(TT.resize(1));
    TT.probe(key, found);
    EXPECT_FALSE(found) << "a new cluster count starts empty";
}

TEST_F(TranspositionTableTest, TheHashOptionResizesTheTable) {
    // Options is global and may have been filled by another test in the same program, so it is set
    // up only once.
    if (Options.empty()) USI::init(Options);
    // The new count is read straight after the assignment, so the option has to resize the table
    // before the assignment returns.
    Options.at("USI_Hash") = std::string("2");
    EXPECT_EQ(TT.numClusters(), 65536u);
    Options.at("USI_Hash") = std::string("1");
    EXPECT_EQ(TT.numClusters(), 32768u);
}

// Three slots written at ages (searches ago) and depths; which one does a new key replace?
TEST_F(TranspositionTableTest, ReplacementChoosesTheShallowestAfterEightPliesPerSearchOfAge) {
    struct SlotSetup {
        Depth depth;
        int age;
        ScoreBound bound;
    };
    // A slot's value is its depth minus 8 for each search of age, and the lowest value is
    // replaced. In the first row the third slot is worth 20 - 2 * 8 = 4, so the second, worth 3,
    // goes. Equal values go to the earliest slot: 127 - 16 * 8 = -1 in slot 1 is chosen before the
    // -1 in slot 2.
    struct Case {
        uint8_t current; // generation when the new key probes
        SlotSetup slots[3];
        int replaced;
        char const* why;
    } const cases[] = {
        {8, {{10, 0, LowerBound}, {3, 0, LowerBound}, {20, 2, LowerBound}}, 1, "values 10, 3, 4"},
        {8, {{5, 0, ExactBound}, {5, 0, ExactBound}, {5, 0, ExactBound}}, 0, "tie: earliest"},
        {8, {{10, 0, UpperBound}, {10, 1, UpperBound}, {10, 0, UpperBound}}, 1, "older"},
        {8, {{2, 0, NoBound}, {10, 1, NoBound}, {5, 0, NoBound}}, 0, "2 ties 10 - 8"},
        {8, {{8, 0, ExactBound}, {7, 0, NoBound}, {7, 0, UpperBound}}, 1, "bound bits ignored"},
        {8, {{7, 0, NoBound}, {7, 0, ExactBound}, {6, 0, ExactBound}}, 2, "bound bits ignored"},
        {4, {{20, 2, LowerBound}, {5, 0, LowerBound}, {9, 0, LowerBound}}, 0, "written at 252"},
        {0, {{9, 0, LowerBound}, {30, 3, LowerBound}, {9, 0, LowerBound}}, 1, "written at 244"},
        {0, {{-6, 0, LowerBound}, {0, 0, LowerBound}, {-1, 0, LowerBound}}, 0, "NoDepth"},
        {12, {{-6, 0, LowerBound}, {127, 63, LowerBound}, {0, 0, LowerBound}}, 1, "127 - 504"},
        {12,
         {{3, 0, LowerBound}, {127, 16, LowerBound}, {-1, 0, LowerBound}},
         1,
         "127 - 128 ties -1"},
    };
    for (Case const& c : cases) {
        // Clearing leaves the generation where the previous case put it, so each write below sets
        // its own.
        TT.clear();
        for (int i = 0; i < 3; ++i) {
            // A search moves the generation by 4, because the low two bits of the age byte hold
            // the bound. At current 4 an age of 2 gives 4 - 8 = -4, which the cast turns into 252.
            // Going from a newer to an older generation runs forward through the wrap: from 8 to 0
            // takes 62 calls of newSearch.
            advanceTo(static_cast<uint8_t>(c.current - 4 * c.slots[i].age));
            // The three tags differ and are not 0, so no probe here hits an earlier slot. A hit
            // would make that slot current and spoil its age.
            HashKey const key = keyOf(static_cast<uint16_t>(0x100 + i), 5);
            bool found;
            TTSlot* slot = TT.probe(key, found);
            ASSERT_FALSE(found);
            ASSERT_EQ(slotIndex(key, slot), i) << "an empty cluster fills in slot order";
            slot->store(key, 0, c.slots[i].bound, c.slots[i].depth, SomeMove, 0);
        }
        // Ages are measured from the generation at the time of the probe, so it must be back at
        // the case's value before the fresh key looks for a slot.
        advanceTo(c.current);
        HashKey const fresh = keyOf(0x7777, 5);
        bool found;
        TTSlot const* slot = TT.probe(fresh, found);
        EXPECT_FALSE(found);
        EXPECT_EQ(slotIndex(fresh, slot), c.replaced) << c.why;
    }
}

TEST_F(TranspositionTableTest, AHitOnAnOldSlotMakesItCurrentAndKeepsTheBound) {
    advanceTo(248);
    HashKey const key = keyOf(0xBEEF, 3);
    bool found;
    TT.probe(key, found)->store(key, 17, LowerBound, 12, SomeMove, -3);
    advanceTo(8); // across the wrap: four searches later
    // No store follows this probe, so the new age checked below can only come from the hit itself.
    TTSlot const* slot = TT.probe(key, found);
    ASSERT_TRUE(found);
    // Generation and bound share one byte: 248 | LowerBound has become 8 | LowerBound, with the
    // upper six bits replaced and the lower two kept.
    EXPECT_EQ(slot->ageBound(), 8 | LowerBound);
    EXPECT_EQ(slot->storedDepth(), 12);
    EXPECT_EQ(slot->storedScore(), 17);
    EXPECT_EQ(slot->storedEval(), -3);
}

// One slot holds (tag A, move SomeMove, score 100, LowerBound, depth 10, eval 50); a second
// store goes to the same slot with the key, move, bound and depth of the row.
TEST_F(TranspositionTableTest, StoreRuleKeepsDeeperInexactResultsAndMovesOfThePosition) {
    // Both keys belong to cluster 9 and differ only in the tag, so the rows with b stand for
    // another position taking over the slot.
    HashKey const a = keyOf(0xA000, 9);
    HashKey const b = keyOf(0xB000, 9);
    // On the same key, an inexact result replaces the stored one only if its depth is above 10 - 4
    // = 6; an exact one does so at depth 2 as well. A move that is given is written even when the
    // rest is kept, and NoMove leaves the old move in place. A different key overwrites
    // everything, the move included.
    struct Case {
        HashKey key;
        Move move;
        ScoreBound bound;
        Depth depth;
        // expected afterwards
        uint16_t tag;
        Move packed;
        Score score;
        ScoreBound storedBound;
        Depth storedDepth;
        Score eval;
    } const cases[] = {
        {a, NoMove, UpperBound, 6, 0xA000, SomeMove, 100, LowerBound, 10, 50},     // 6 <= 10 - 4
        {a, NoMove, UpperBound, 7, 0xA000, SomeMove, -1, UpperBound, 7, -2},       // 7 > 6
        {a, OtherMove, UpperBound, 6, 0xA000, OtherMove, 100, LowerBound, 10, 50}, // move only
        {a, NoMove, ExactBound, 2, 0xA000, SomeMove, -1, ExactBound, 2, -2},       // exact
        {a, NoMove, LowerBound, -6, 0xA000, SomeMove, 100, LowerBound, 10, 50},
        {b, NoMove, UpperBound, 1, 0xB000, NoMove, -1, UpperBound, 1, -2}, // move cleared
        {b, OtherMove, LowerBound, -6, 0xB000, OtherMove, -1, LowerBound, -6, -2},
        {a, NoMove, LowerBound, 200, 0xA000, SomeMove, -1, LowerBound, 127, -2}, // clamped
        {b, NoMove, LowerBound, -200, 0xB000, NoMove, -1, LowerBound, -128, -2},
    };
    // Once is enough for all rows, since clear() keeps the generation.
    advanceTo(40);
    for (Case const& c : cases) {
        TT.clear();
        bool found;
        TTSlot* slot = TT.probe(a, found);
        slot->store(a, 100, LowerBound, 10, SomeMove, 50);
        // This stores through the slot already in hand instead of probing for c.key, so the
        // replacement choice plays no part. Score -1 and eval -2 differ from 100 and 50, which
        // shows which store's values remained.
        slot->store(c.key, -1, c.bound, c.depth, c.move, -2);
        EXPECT_EQ(slot->keyTag(), c.tag);
        EXPECT_EQ(slot->packedMove(), c.packed.low16());
        EXPECT_EQ(slot->storedScore(), c.score);
        EXPECT_EQ(slot->bound(), c.storedBound);
        // The mask removes the two bound bits. The age is 40 whether the second store was kept or
        // dropped, as both happen in the same generation.
        EXPECT_EQ(slot->ageBound() & 0xFC, 40);
        EXPECT_EQ(slot->storedDepth(), c.storedDepth);
        EXPECT_EQ(slot->storedEval(), c.eval);
    }
}

TEST_F(TranspositionTableTest, ExtremeScoresSurviveTheSixteenBitFields) {
    HashKey const key = keyOf(0x4242, 1);
    for (Score s : {NoScore, -NoScore, MateScore, -MateScore, InfiniteScore, -InfiniteScore}) {
        bool found;
        // The same key is reused for every score. The exact bound makes each store overwrite the
        // previous one, so no value is left over from an earlier round.
        TT.probe(key, found)->store(key, s, ExactBound, 3, NoMove, s);
        TTSlot const* slot = TT.probe(key, found);
        ASSERT_TRUE(found);
        EXPECT_EQ(slot->storedScore(), s);
        EXPECT_EQ(slot->storedEval(), s);
    }
}

// A search stores mate values from mateAt(p) + p = MateScore down to matedAt(p) - p, one below
// -MateScore; the node's reading of its slot keeps those and drops anything beyond.
TEST_F(TranspositionTableTest, ANodeReadsBackEveryScoreASearchStores) {
    HashKey const key = keyOf(0x4343, 2);
    // The accepted range is lopsided, from -MateScore - 1 up to MateScore. One step past either
    // end reads as NoScore, and so does -NoScore.
    struct Case {
        Score stored, read;
    } const cases[] = {
        {MateScore, MateScore},
        {-MateScore - 1, -MateScore - 1},
        {0, 0},
        {-MateScore, -MateScore},
        {MateScore + 1, NoScore},
        {-MateScore - 2, NoScore},
        {NoScore, NoScore},
        {-NoScore, NoScore},
    };
    for (Case const& c : cases) {
        bool found;
        TT.probe(key, found)->store(key, c.stored, ExactBound, 3, NoMove, c.stored);
        // The probe inside the argument sets found, which is why the assertion comes after the
        // read.
        TableEntry const e = TableEntry::read(TT.probe(key, found));
        ASSERT_TRUE(found);
        EXPECT_EQ(e.score, c.read) << c.stored;
        EXPECT_EQ(e.eval, c.read) << c.stored;
    }
}

TEST_F(TranspositionTableTest, AKeyWithTagZeroIsNeverFound) {
    HashKey const zeroTag = keyOf(0, 11);
    bool found;
    TT.probe(zeroTag, found)->store(zeroTag, 1, ExactBound, 5, SomeMove, 1);
    // A tag of 0 does not count as a hit even directly after its own store, so such a key gets a
    // slot to write but never an entry to use.
    TT.probe(zeroTag, found);
    EXPECT_FALSE(found) << "in an otherwise empty cluster";
    // Three non-zero tags fill the three slots of the cluster, so the next store of the zero tag
    // has to replace a real entry.
    for (uint16_t tag : {1, 2, 3}) {
        HashKey const k = keyOf(tag, 11);
        TT.probe(k, found)->store(k, 1, ExactBound, 5, SomeMove, 1);
    }
    TT.probe(zeroTag, found)->store(zeroTag, 1, ExactBound, 50, SomeMove, 1);
    TT.probe(zeroTag, found);
    EXPECT_FALSE(found) << "in a full cluster";
}

TEST_F(TranspositionTableTest, HashfullCountsCurrentSlotsOfTheFirst333Clusters) {
    for (uint8_t gen : {uint8_t{0}, uint8_t{4}, uint8_t{252}}) {
        TT.clear();
        advanceTo(gen);
        // At generation 0 a slot of zero bytes has matching age bits, so a count by age alone
        // would report an empty table as full.
        EXPECT_EQ(TT.hashfull(), 0) << "an empty table at generation " << int{gen};
        for (uint64_t cluster = 0; cluster < 400; ++cluster) // 67 clusters beyond the sample
            for (uint16_t tag : {1, 2, 3}) {
                HashKey const k = keyOf(tag, cluster);
                bool found;
                TT.probe(k, found)->store(k, 0, LowerBound, 1, NoMove, 0);
            }
        // The 400 clusters hold 1200 entries, but the sample is 333 clusters of 3 slots, so the
        // count stops at 999.
        EXPECT_EQ(TT.hashfull(), 999);
        TT.newSearch();
        EXPECT_EQ(TT.hashfull(), 0) << "every slot is a search old";
        for (uint64_t cluster = 0; cluster < 100; ++cluster) {
            bool found;
            // One hit in each of 100 clusters renews one slot of three, and the other two stay a
            // search old.
            TT.probe(keyOf(2, cluster), found);
            ASSERT_TRUE(found);
        }
        EXPECT_EQ(TT.hashfull(), 100) << "hits made 100 slots current";
    }
}

TEST_F(TranspositionTableTest, ClearEmptiesEverySlotAndKeepsTheGeneration) {
    advanceTo(20);
    HashKey const k = keyOf(9, 1234);
    bool found;
    TT.probe(k, found)->store(k, 0, LowerBound, 1, SomeMove, 0);
    TT.clear();
    // Slots are emptied but the age counter is not rewound, which is what lets other tests call
    // advanceTo before or after clear().
    EXPECT_EQ(TT.generation(), 20);
    TT.probe(k, found);
    EXPECT_FALSE(found);
}

// --- A resize that cannot be had, in a child process with a small address-space limit.

// The child's standard output, or "timeout"/"crash: ..." when it did not finish normally.
std::string runChild(void (*body)()) {
    int out[2];
    if (pipe(out) != 0) return "pipe failed";
    // Text still buffered at the fork would be copied into the child and written a second time,
    // into the pipe.
    std::cout.flush();
    pid_t const pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        body();
        std::cout.flush();
        // _exit ends the child without returning into the test runner or running exit handlers. It
        // does not flush streams either, hence the flush just before it.
        _exit(0);
    }
    // The parent must give up its own write end, or read would never report end of file after the
    // child is gone.
    close(out[1]);
    // A pidfd becomes readable when the process ends, so poll can wait for the exit with a time
    // limit, which waitpid alone cannot. If the call gives a negative result, that timed wait is
    // skipped.
    int const pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // Both waits below draw on this one deadline, so together they take 30 seconds at most.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto remainingMs = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A negative timeout makes poll wait forever, so a deadline already passed has to become
        // 0.
        return static_cast<int>(std::max<int64_t>(left.count(), 0));
    };
    std::string text;
    bool timedOut = false;
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        // A closed pipe also wakes poll with a positive result, and the read then returns 0 and
        // ends the loop. A poll error is treated like a timeout.
        if (poll(&p, 1, remainingMs()) <= 0) {
            timedOut = true;
            break;
        }
        char buffer[256];
        ssize_t const n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    // End of file only shows that the child's output is closed; the process itself may still be
    // running.
    if (!timedOut && pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        timedOut = poll(&p, 1, remainingMs()) <= 0;
    }
    // The kill comes before waitpid, which would otherwise block on a hung child. The child has
    // not been reaped yet, so its pid cannot have passed to another process.
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0); // returns at once: the child has ended or has been killed
    if (pidfd >= 0) close(pidfd);
    if (timedOut) return "timeout";
    // This covers death by a signal as well as a non-zero exit code. The text read so far is added
    // so the failed comparison shows how far the child got.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "crash: status " + std::to_string(status) + "\n" + text;
    return text;
}

// Bytes of address space in use, from /proc (0 when unknown).
unsigned long long addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The kernel reports VmSize in kB and stoull stops at the unit, so a line with 5120 kB yields
    // 5120 * 1024 = 5242880 bytes.
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

void limitAddressSpace() {
    // What is mapped now plus 128 MiB: room for the child's own small allocations, none for
    // a 1 GiB table.
    rlimit const limit{addressSpaceInUse() + (128ull << 20), RLIM_INFINITY};
    // The message goes into the child's output, so a limit that was not set shows up in the
    // comparison of the expected text.
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::cout << "setrlimit failed\n";
}

TEST(TranspositionTableResize, AnAllocationFailureKeepsTheTableAndItsContents) {
    if (addressSpaceInUse() == 0) GTEST_SKIP() << "no /proc/self/status";
    std::string const out = runChild([] {
        // The report is held back until the end, so the table's own info string comes first in the
        // expected output although the first resize ran before it.
        std::ostringstream report;
        HashKey const key = keyOf(0x5151, 700);
        report << "first " << TT.resize(1) << "\n";
        bool found;
        TT.probe(key, found)->store(key, 33, ExactBound, 8, SomeMove, 44);
        // The limit stays with the process that sets it, so it must be called inside the child; in
        // the parent it would constrain the tests that follow.
        limitAddressSpace();
        report << "big " << TT.resize(1024) << " " << TT.numClusters() << "\n";
        TTSlot const* slot = TT.probe(key, found);
        report << "kept " << found << " " << slot->storedScore() << " " << slot->storedDepth()
               << "\n";
        // A resize that does fit under the limit still works after the failed one, and the count
        // doubles from 32768 to 65536.
        report << "smaller " << TT.resize(2) << " " << TT.numClusters() << "\n";
        std::cout << report.str();
    });
    EXPECT_EQ(out, "info string Failed to allocate 1024MB for transposition table; keeping 1MB.\n"
                   "first 1\n"
                   "big 0 32768\n"
                   "kept 1 33 8\n"
                   "smaller 1 65536\n");
}

TEST(TranspositionTableResize, ATableThatNeverGotABlockStillProbes) {
    if (addressSpaceInUse() == 0) GTEST_SKIP() << "no /proc/self/status";
    std::string const out = runChild([] {
        std::ostringstream report;
        // A slot's store is given no table and takes its age from TT, while hashfull compares with
        // the fresh table's own generation. Unless the two agree, the entry below would not be
        // counted.
        advanceTo(0); // the generation stores use, and the fresh table's own
        limitAddressSpace();
        TranspositionTable fresh;
        // With no earlier block to keep, the failed request leaves a 1 MiB table of 32768
        // clusters, yet still returns 0 because the size asked for was not reached.
        report << "resize " << fresh.resize(1024) << " " << fresh.numClusters() << "\n";
        HashKey const key = keyOf(0x6161, 5);
        bool found;
        fresh.probe(key, found)->store(key, 1, ExactBound, 2, NoMove, 3);
        fresh.probe(key, found);
        // Cluster 5 lies within the sampled 333, so the single entry gives exactly 1.
        report << "found " << found << " hashfull " << fresh.hashfull() << "\n";
        std::cout << report.str();
    });
    EXPECT_EQ(out, "info string Failed to allocate 1024MB for transposition table; keeping 1MB.\n"
                   "resize 0 32768\n"
                   "found 1 hashfull 1\n");
}

} // namespace

namespace {

TEST(TranspositionTableClear, ATableThatNeverGotABlockClearsToNothing) {
    // The constructor allocates nothing: until the first resize the table has no clusters, and
    // clear() must cope with that.
    TranspositionTable fresh;
    fresh.clear(); // UBSan reports a null block handed to memset
    EXPECT_EQ(fresh.numClusters(), 0u);
}

} // namespace
