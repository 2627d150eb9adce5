// What the main search thread does around its own iterative deepening (MainThread::search, in
// mainThread.cpp): the pieces of it that the command loop and the tests use on their own.
//  - The handshake that ends a pondering or infinite search. When its answer is ready, the
//    main thread asks to stop at the ponder hit (stopAtPonderhit) and waits for stopRequested;
//    on "ponderhit" the command loop ends pondering and stops a search that is not infinite if
//    it has asked. Each side stores its own flag and then loads the other's, both sequentially
//    consistent, so at least one of them sees the other and the search can never wait for a
//    stop nobody sends. An infinite search waits for "stop" or "quit" (requestStop) alone.
//  - The vote that picks the thread whose result is played.
//  - Once every helper has finished, the main thread raises stopNow and stopRequested before
//    its bestmove line: a command read after the answer sees a search that is only finishing
//    and waits for it.
// Thread rules: ponderhitStopsSearch runs on the command loop's thread while the main thread
// may be searching; votedThread runs on the main thread after every helper has finished.
#pragma once

#include <functional>

class MainThread;
class Thread;

namespace Search {

// Ends the running search as "stop" does: raises stopNow and stopRequested, then wakes the
// main thread, so that a search waiting for its answer to be wanted gives it. Any thread; does
// nothing harmful without a running search. Requires: the pool holds the MainThread.
void requestStop();

// The command loop's half, for "ponderhit" in a pondering search: clears Limits.pondering,
// then reads Signals.stopAtPonderhit. True when the search had asked to stop at the ponder hit
// and is not infinite: the caller then stops it (requestStop) as for "stop". An infinite
// search goes on, now without pondering. `between`, when given, runs between the two steps:
// how a test puts the other side's steps there.
bool ponderhitStopsSearch(std::function<void()> const& between = {});

// The main thread's half, once its answer is ready: in a pondering or infinite search, asks to
// stop at the ponder hit and waits until stopRequested is set, unless pondering ended
// meanwhile (the search then answers at once, as a timed search would). A stopNow raised by a
// limit does not end the wait. Called by the main thread only.
void waitForStopWhilePondering(Thread& mainThread);
// Its second step: sets Signals.stopAtPonderhit, then reads Limits.pondering again. True when
// the search is still pondering or infinite and must wait for stopRequested; false when a
// "ponderhit" has ended pondering since the first look (it may have missed the request).
// `between`, when given, runs between the store and the read, as for ponderhitStopsSearch.
bool askToStopAtPonderhit(std::function<void()> const& between = {});

// Whether the threads vote on the result: only after a real search (searched: not a book move,
// the declaration or an empty root list) that the easy move did not end, with one principal
// variation, no depth limit, full strength and a real first move.
bool votes(MainThread const& mainThread, bool searched);

// The thread whose first root move is played: going through the pool in order from the main
// thread, a thread replaces the best so far when its finished depth is at least the best's and
// its first root move scores strictly higher. Requires: every thread has a root move and no
// thread searches.
Thread* votedThread();

} // namespace Search
