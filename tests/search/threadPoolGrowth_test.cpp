// Growing the pool when memory runs out: each search thread carries about 25 MB of statistics,
// and asking for 512 of them may fail. The pool keeps the threads it made, says so in one
// "info string" line, and the engine goes on. The test program replaces the global allocation
// functions and the statistics' page allocation so that it can refuse large blocks on demand.
#include <sys/mman.h>

#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "search/thread.h"
#include "search/tt.h"
#include "search/zeroPages.h"
#include "support/deadline.h"
#include "support/engineLists.h"
#include "support/testPositions.h"
#include "support/testThread.h"
#include "usi/options.h"

namespace {

// Blocks this large are search threads' statistics; how many more of them may be had (-1: any
// number).
constexpr std::size_t LargeBlock = std::size_t(16) << 20;
std::atomic<long> largeBlocksLeft{-1};

// Takes one large block from the allowance; false when none is left.
bool takeLargeBlock() {
    long left = largeBlocksLeft.load();
    while (left > 0 && !largeBlocksLeft.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0;
}

void* allocate(std::size_t n, std::size_t align) {
    if (n >= LargeBlock && !takeLargeBlock()) return nullptr;
    if (n == 0) n = 1;
    if (align <= alignof(std::max_align_t)) return std::malloc(n);
    return std::aligned_alloc(align, (n + align - 1) / align * align);
}

} // namespace

// In place of the engine's own: the same mapping, under the same allowance.
void* mapZeroPages(std::size_t bytes) {
    if (bytes >= LargeBlock && !takeLargeBlock()) return nullptr;
    void* const p =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void* operator new(std::size_t n) {
    if (void* p = allocate(n, 0)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = allocate(n, 0)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = allocate(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    if (void* p = allocate(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::nothrow_t const&) noexcept { return allocate(n, 0); }
void* operator new[](std::size_t n, std::nothrow_t const&) noexcept { return allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a, std::nothrow_t const&) noexcept {
    return allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, std::nothrow_t const&) noexcept {
    return allocate(n, static_cast<std::size_t>(a));
}
// The replacements pair malloc with free themselves; gcc cannot see that through them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::nothrow_t const&) noexcept { std::free(p); }
void operator delete[](void* p, std::nothrow_t const&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, std::nothrow_t const&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, std::nothrow_t const&) noexcept { std::free(p); }

namespace {

// Runs "setoption name Threads value n" and returns what it printed.
std::string setThreads(int n) {
    std::ostringstream out;
    std::streambuf* const saved = std::cout.rdbuf(out.rdbuf());
    std::istringstream is("name Threads value " + std::to_string(n));
    setOption(is);
    std::cout.rdbuf(saved);
    return out.str();
}

int lineCount(std::string const& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

TEST(PoolGrowth, ARefusedThreadKeepsTheThreadsMadeSoFarAndIsReportedOnce) {
    engine_lists::initEngine();
    TT.resize(1);
    test_thread::registerOptionsWithThreads(1);
    deadline::run("grow and shrink", [] {
        Threads.init();
        ASSERT_EQ(Threads.size(), 1u);

        // Room for two more threads only.
        largeBlocksLeft = 2;
        std::string const printed = setThreads(512);
        EXPECT_EQ(Threads.size(), 3u);
        EXPECT_EQ(lineCount(printed), 1) << printed;
        EXPECT_EQ(printed.rfind("info string ", 0), 0u) << printed;
        EXPECT_NE(printed.find(" 3 threads"), std::string::npos) << printed;

        // No room at all: the pool stays as it is.
        largeBlocksLeft = 0;
        std::string const again = setThreads(6);
        EXPECT_EQ(Threads.size(), 3u);
        EXPECT_EQ(lineCount(again), 1) << again;

        // With memory back, the pool grows and searches.
        largeBlocksLeft = -1;
        EXPECT_EQ(setThreads(4), "");
        ASSERT_EQ(Threads.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Threads[i]->threadIndex, i);
        Position game;
        ASSERT_TRUE(game.set(test_positions::Start, Threads.main()));
        Search::LimitsType limits;
        limits.depthLimit = 1;
        Threads.startThinking(game, limits, {});
        Threads.main()->wait_for_search_finished();
        EXPECT_EQ(Threads.main()->rootMoveList.size(), 30u);

        Threads.exit();
    });
}

} // namespace
