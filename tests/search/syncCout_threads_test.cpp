// The output lock keeps lines whole: threads writing lines piece by piece into one stream
// under OutputLock/OutputUnlock produce only whole lines, each exactly once. Without the lock
// the pieces interleave (and ThreadSanitizer reports the unsynchronised stream).
#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "search/syncCout.h"
#include "support/deadlineThreads.h"

namespace {

constexpr int Writers = 4;
constexpr int Lines = 400;

TEST(SyncCoutThreads, LinesFromSeveralThreadsStayWhole) {
    for (int round = 0; round < 5; ++round) {
        std::ostringstream out;
        deadline::runThreads("writers", Writers, [&](int t) {
            for (int i = 0; i < Lines; ++i) {
                out << OutputLock << "info thread " << t;
                std::this_thread::yield(); // invite another writer into the middle
                out << " line " << i << " end" << std::endl << OutputUnlock;
            }
        });
        std::istringstream in(out.str());
        std::map<std::string, int> seen;
        std::string line;
        int count = 0;
        while (std::getline(in, line)) {
            ++count;
            ++seen[line];
        }
        EXPECT_EQ(count, Writers * Lines);
        for (int t = 0; t < Writers; ++t)
            for (int i = 0; i < Lines; ++i) {
                std::string const want =
                    "info thread " + std::to_string(t) + " line " + std::to_string(i) + " end";
                ASSERT_EQ(seen[want], 1) << want;
            }
    }
}

TEST(SyncCoutThreads, OtherValuesNeitherLockNorUnlock) {
    // Were 2 or -1 a lock, the OutputLock after it would wait for ever (the deadline ends the
    // test); were it an unlock, it would release a lock nobody holds.
    deadline::runThreads("other values", 2, [](int) {
        std::ostringstream mine;
        for (int i = 0; i < 100; ++i)
            mine << static_cast<SyncCout>(2) << static_cast<SyncCout>(-1) << OutputLock << "x"
                 << OutputUnlock;
        EXPECT_EQ(mine.str(), std::string(100, 'x'));
    });
}

} // namespace
