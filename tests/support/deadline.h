// Deadlines for tests that wait on other threads: a hang fails the test program at once instead
// of blocking the suite. Any test thread may use them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <utility>

namespace deadline {

// Generous: a sanitizer build on a loaded machine is slow, and only a hang should reach it.
inline constexpr std::chrono::seconds Default{60};

// Runs body on a thread of its own and waits for it at most `limit`. When the limit passes, the
// test program ends with a message naming `what`: the hung thread cannot be cleaned up.
template <class Body>
void run(char const* what, Body&& body, std::chrono::milliseconds limit = Default) {
    std::packaged_task<void()> task(std::forward<Body>(body));
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    if (done.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "deadline passed: %s\n", what);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    worker.join();
    done.get(); // rethrows what the body threw
}

// Spins (yielding) until done() holds; false when `limit` passes first.
template <class Pred>
bool until(Pred&& done, std::chrono::milliseconds limit = Default) {
    auto const end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace deadline
