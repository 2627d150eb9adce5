// Several test threads under one deadline: body(i) runs on thread i, i = 0 .. count - 1, and a
// hang anywhere ends the test program with a message naming `what` (see deadline.h).
#pragma once

#include <thread>
#include <vector>

#include "support/deadline.h"

namespace deadline {

template <class Body>
void runThreads(char const* what, int count, Body body) {
    run(what, [&] {
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i) threads.emplace_back(body, i);
        for (std::thread& t : threads) t.join();
    });
}

} // namespace deadline
