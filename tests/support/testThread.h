// A search thread of its own for tests that need a position bound to statistics tables (move
// picker, history updates) without the pool. Making and deleting one waits for its system
// thread to park or end, so both run under a deadline.
#pragma once

#include <memory>

#include "search/thread.h"
#include "support/deadline.h"
#include "usi/options.h"

namespace test_thread {

inline std::unique_ptr<Thread> make() {
    std::unique_ptr<Thread> th;
    deadline::run("search thread start", [&th] { th = std::make_unique<Thread>(); });
    return th;
}

inline void release(std::unique_ptr<Thread>& th) {
    deadline::run("search thread exit", [&th] { th.reset(); });
}

// A fresh option table as start-up registers it, with "Threads" set to `threads` without running
// its handler: the next Threads.init() makes a pool of that size.
inline void registerOptionsWithThreads(int threads) {
    Options.clear();
    USI::init(Options);
    Options["Threads"] = USI::Option(threads, 1, 512, USI::onThreads);
}

} // namespace test_thread
