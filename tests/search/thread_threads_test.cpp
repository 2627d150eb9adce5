// The park and wake protocol of one search thread, driven through a Thread whose search the
// test controls: construction returns parked, every requested search runs exactly once, a
// resume wakes a thread that waits for a flag without starting a search, and deleting a thread
// waits for its search. Also the system-thread layer: the stack size asked for is the one the
// thread gets, and a thread that cannot be made is reported and never runs.
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "search/nativeThread.h"
#include "search/thread.h"
#include "support/deadline.h"

namespace {

// A search thread whose search runs `body` (set while the thread is parked) and counts runs.
class ProbeThread : public Thread {
  public:
    ~ProbeThread() override { exitAndJoin(); }
    void search() override {
        runs.fetch_add(1);
        if (body) body(*this);
    }
    bool parked() {
        std::lock_guard<WinMutex> lock(sleepMutex);
        return !isSearching && !exitRequested;
    }

    std::function<void(ProbeThread&)> body;
    std::atomic<int> runs{0};
    std::atomic<bool> entered{false};
    std::atomic<bool> flag{false};
};

TEST(ThreadProtocol, ConstructorReturnsWithTheThreadParkedAndNoSearchRun) {
    deadline::run("construct and delete", [] {
        for (int i = 0; i < 12; ++i) {
            auto th = std::make_unique<ProbeThread>();
            // The constructor marked a search requested before starting the thread; only the
            // idle loop clears the mark, so a clear mark means the loop reached its park.
            EXPECT_TRUE(th->parked());
            EXPECT_EQ(th->runs.load(), 0);
            EXPECT_EQ(th->threadIndex, Threads.size());
            EXPECT_EQ(th->rootPosition.nodeCount(), 0u);
            EXPECT_EQ(th->fromToHistory.values[White][87][80], 0);
            EXPECT_EQ(th->replyHistory.slices[30][80].values[30][80], 0);
        }
    });
}

TEST(ThreadProtocol, EveryRequestedSearchRunsOnceAndWaitingReturnsAfterIt) {
    deadline::run("start and wait", [] {
        auto owner = std::make_unique<ProbeThread>(); // 25 MB of statistics: never on a stack
        ProbeThread& th = *owner;
        std::atomic<int> inside{0};
        th.body = [&](ProbeThread&) { inside.store(1); };
        for (int i = 1; i <= 2000; ++i) {
            th.start_searching(false);
            th.wait_for_search_finished();
            EXPECT_EQ(th.runs.load(), i);
            EXPECT_EQ(inside.exchange(0), 1);
        }
        EXPECT_TRUE(th.parked());
    });
}

TEST(ThreadProtocol, ResumeWakesAWaitingSearchWithoutStartingAnother) {
    deadline::run("resume", [] {
        auto owner = std::make_unique<ProbeThread>();
        ProbeThread& th = *owner;
        th.body = [](ProbeThread& self) {
            self.entered.store(true);
            self.wait(self.flag);
        };
        for (int i = 1; i <= 500; ++i) {
            th.flag.store(false);
            th.entered.store(false);
            th.start_searching(false);
            // Half the rounds raise the flag before the search waits, half after.
            if (i % 2 == 0) {
                ASSERT_TRUE(deadline::until([&] { return th.entered.load(); }));
            }
            th.flag.store(true);
            th.start_searching(true);
            th.wait_for_search_finished();
            EXPECT_EQ(th.runs.load(), i);
            // A resume while parked only wakes the idle loop, which parks again.
            th.start_searching(true);
        }
        th.body = nullptr;
        th.start_searching(false);
        th.wait_for_search_finished();
        EXPECT_EQ(th.runs.load(), 501);
    });
}

TEST(ThreadProtocol, DeletingASearchingThreadReturnsOnlyAfterItsSearch) {
    deadline::run("delete while searching", [] {
        for (int round = 0; round < 12; ++round) {
            auto th = std::make_unique<ProbeThread>();
            std::atomic<bool> searchReturned{false};
            th->body = [&](ProbeThread& self) {
                self.entered.store(true);
                {
                    // The destructor's exit request wakes this wait.
                    std::unique_lock<WinMutex> lock(self.sleepMutex);
                    self.wakeCondition.wait(lock, [&] { return self.exitRequested; });
                }
                // Work on after the request: the destructor must still be waiting.
                for (int i = 0; i < 1000; ++i) std::this_thread::yield();
                searchReturned.store(true);
            };
            th->start_searching(false);
            ASSERT_TRUE(deadline::until([&] { return th->entered.load(); }));
            th.reset();
            EXPECT_TRUE(searchReturned.load());
        }
    });
}

// Uses about 32 MB of stack: far beyond a default thread stack of 8 MB.
int deepFrames(int depth) {
    volatile char frame[256 * 1024];
    frame[0] = static_cast<char>(depth);
    frame[sizeof(frame) - 1] = static_cast<char>(depth);
    int const below = depth > 1 ? deepFrames(depth - 1) : 0;
    return below + frame[0] + frame[sizeof(frame) - 1] - 2 * static_cast<char>(depth) + 1;
}

struct StackProbe {
    std::size_t stackBytes = 0;
    int frames = 0;
};

TEST(NativeThreadStack, TheThreadGetsTheStackAskedForAndCanUseIt) {
    StackProbe probe;
    NativeThread t;
    ASSERT_EQ(t.start(
                  [](void* p) {
                      auto* out = static_cast<StackProbe*>(p);
                      pthread_attr_t attr;
                      if (pthread_getattr_np(pthread_self(), &attr) == 0) {
                          pthread_attr_getstacksize(&attr, &out->stackBytes);
                          pthread_attr_destroy(&attr);
                      }
                      out->frames = deepFrames(128);
                  },
                  &probe, SearchThreadStackBytes),
              0);
    ASSERT_TRUE(t.joinable());
    deadline::run("join", [&] { t.join(); });
    EXPECT_FALSE(t.joinable());
    EXPECT_GE(probe.stackBytes, SearchThreadStackBytes);
    EXPECT_EQ(probe.frames, 128);
}

TEST(NativeThreadStack, AThreadThatCannotBeMadeIsReportedAndNeverRuns) {
    std::atomic<bool> ran{false};
    NativeThread t;
    // No address space holds a stack this large.
    int const err = t.start([](void* p) { static_cast<std::atomic<bool>*>(p)->store(true); }, &ran,
                            SIZE_MAX / 2);
    EXPECT_NE(err, 0);
    EXPECT_FALSE(t.joinable());
    EXPECT_FALSE(ran.load());
}

} // namespace
