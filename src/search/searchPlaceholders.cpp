// Stand-in for the main thread's search until the result output exists: wakes the helpers,
// runs the iterative deepening, waits for "stop" in an infinite or pondering search, and
// collects the helpers.
#include "search/common.h"
#include "search/thread.h"

void MainThread::search() {
    for (Thread* th : Threads)
        if (th != this) th->start_searching(false);
    Thread::search();
    if (!Search::Signals.stopNow && (Search::Limits.pondering.load(std::memory_order_relaxed) ||
                                     Search::Limits.infiniteSearch)) {
        Search::Signals.stopAtPonderhit = true;
        wait(Search::Signals.stopNow);
    }
    for (Thread* th : Threads)
        if (th != this) th->wait_for_search_finished();
}
