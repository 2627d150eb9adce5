// Runs a body on several threads and waits for all of them at most a given time: a thread
// that hangs (a lost wake-up, a lock never released) ends the test program with a message
// instead of blocking CI. The wait is on an event (the last thread to finish notifies), never
// on a sleep. Call from the test's main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace thread_deadline {

// body(i) runs on thread i, i = 0 .. count - 1.
template <class Body>
void runThreads(int count, std::chrono::seconds limit, Body body) {
    std::mutex m;
    std::condition_variable done;
    int running = count;
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            body(i);
            std::lock_guard<std::mutex> lock(m);
            if (--running == 0) done.notify_one();
        });
    std::unique_lock<std::mutex> lock(m);
    if (!done.wait_for(lock, limit, [&] { return running == 0; })) {
        std::fprintf(stderr, "threads still running after %lld s: hung\n",
                     static_cast<long long>(limit.count()));
        std::_Exit(1);
    }
    lock.unlock();
    for (std::thread& t : threads) t.join(); // each has finished its body
}

} // namespace thread_deadline
