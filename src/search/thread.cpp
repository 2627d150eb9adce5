/*
 * Parks, wakes and joins the search threads, using one mutex and one condition per thread. A
 * constructor returns once idle_loop has parked; start_searching then sets isSearching, idle_loop
 * runs search() and clears the flag, which releases whoever waits for the end. The pool creates
 * threads in index order, and startThinking fills in the main thread's root before waking it.
 */
#include "search/thread.h"

#include <algorithm>
#include <cassert>
#include <iostream>
#include <memory>
#include <new>
#include <system_error>

#include "board/generateMoves.h"
#include "search/procGroup.h"
#include "search/syncCout.h"
#include "usi/options.h"

ThreadPool Threads;

Thread::Thread()
    : threadIndex(Threads.size()), fromToHistory(statistics->fromToHistory),
      counterMoveTable(statistics->counterMoveTable), replyHistory(statistics->replyHistory) {
    rootPosition.clear();
    std::unique_lock<WinMutex> lock(sleepMutex);
    // Set before the system thread exists; idle_loop cannot take sleepMutex until the wait below
    // gives it up, so the first parking is not missed.
    isSearching = true;
    if (int const err = systemThread.start(run, this, SearchThreadStackBytes))
        throw std::system_error(err, std::generic_category(), "cannot start a search thread");
    wakeCondition.wait(lock, [this] { return !isSearching; });
}

Thread::~Thread() { exitAndJoin(); }

void Thread::exitAndJoin() {
    if (!systemThread.joinable()) return;
    {
        std::lock_guard<WinMutex> lock(sleepMutex);
        exitRequested = true;
        wakeCondition.notify_one();
    }
    systemThread.join();
}

void Thread::idle_loop() {
    WinProcGroup::bindThisThread(threadIndex);
    std::unique_lock<WinMutex> lock(sleepMutex);
    while (!exitRequested) {
        isSearching = false;
        while (!isSearching && !exitRequested) {
            // The first time this releases the constructor, after each search whoever waits
            // for the search to finish.
            wakeCondition.notify_one();
            wakeCondition.wait(lock);
        }
        if (exitRequested) break;
        // search() may call wait(), which locks sleepMutex itself, so holding it here would
        // deadlock.
        lock.unlock();
        search();
        lock.lock();
    }
}

void Thread::start_searching(bool resume) {
    std::lock_guard<WinMutex> lock(sleepMutex);
    if (!resume) {
        isSearching = true;
        wakeCondition.notify_one();
        return;
    }
    // The thread may wait for a stop while the command loop waits for its search to end, on the
    // same condition: a single notification could reach the loop and leave the thread asleep.
    wakeCondition.notify_all();
}

void Thread::wait_for_search_finished() {
    std::unique_lock<WinMutex> lock(sleepMutex);
    wakeCondition.wait(lock, [this] { return !isSearching; });
}

// The setter must store the flag before calling start_searching(true): as that notifies under
// sleepMutex, this thread has either seen the flag or is already asleep and gets woken.
void Thread::wait(std::atomic<bool>& condition) {
    std::unique_lock<WinMutex> lock(sleepMutex);
    wakeCondition.wait(lock, [&condition] { return condition.load(); });
}

// Joined here because after this body a virtual call would reach Thread::search instead of the
// override.
MainThread::~MainThread() { exitAndJoin(); }

void ThreadPool::init() {
    assert(threads_.empty());
    auto mainThread = std::make_unique<MainThread>();
    // The pool still owns nothing if push_back throws, so the unique_ptr lets go only afterwards.
    threads_.push_back(mainThread.get());
    mainThread.release();
    readUSIOptions();
}

void ThreadPool::exit() {
    while (!threads_.empty()) {
        delete threads_.back();
        threads_.pop_back();
    }
}

void ThreadPool::readUSIOptions() {
    assert(!threads_.empty());
    std::size_t const wanted = static_cast<std::size_t>(int(Options.at("Threads")));
    // Reserving first keeps push_back from reallocating, and so from throwing and leaking a thread
    // just made.
    threads_.reserve(wanted);
    while (threads_.size() < wanted) {
        try {
            threads_.push_back(new Thread);
        } catch (std::bad_alloc const&) {
            reportGrowthFailure("out of memory");
            break;
        } catch (std::system_error const& e) {
            reportGrowthFailure(e.code().message());
            break;
        }
    }
    while (threads_.size() > wanted) {
        delete threads_.back();
        threads_.pop_back();
    }
}

void ThreadPool::reportGrowthFailure(std::string const& why) const {
    std::cout << OutputLock << "info string cannot create search thread " << threads_.size() << " ("
              << why << "); searching with " << threads_.size() << " threads" << std::endl
              << OutputUnlock;
}

// While threads search, the counters are read one after another, so the sum is approximate.
uint64_t ThreadPool::nodes_searched() const {
    uint64_t nodes = 0;
    for (Thread const* th : threads_) nodes += th->rootPosition.nodeCount();
    return nodes;
}

void ThreadPool::startThinking(Position const& pos, Search::LimitsType const& limits,
                               std::vector<Move> const& searchMoves) {
    MainThread* const th = main();
    // Must come first: a running search still reads the signals, limits and root overwritten
    // below.
    th->wait_for_search_finished();
    Search::Signals.stopNow = false;
    Search::Signals.stopAtPonderhit = false;
    Search::Signals.stopRequested = false;
    Search::Limits = limits;
    th->rootMoveList.clear();
    th->rootPosition = pos;
    ExtMove list[MoveListCapacity];
    ExtMove const* const last = generateMoves<AllLegal>(list, pos);
    // An entry of searchMoves that is not legal here matches nothing; without legal moves the list
    // stays empty.
    for (ExtMove const* m = list; m != last; ++m)
        if (searchMoves.empty() ||
            std::find(searchMoves.begin(), searchMoves.end(), m->move) != searchMoves.end())
            th->rootMoveList.emplace_back(m->move);
    th->start_searching(false);
}
