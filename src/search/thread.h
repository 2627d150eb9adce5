// The search threads and their pool. Each Thread owns one system thread that parks in its idle
// loop until it is given a search, runs its virtual search(), and parks again. Element 0 of the
// pool is the MainThread: the command loop hands every new search to it, and it starts and
// collects the other (helper) threads itself. The pool, Threads, is sized by the option
// "Threads", creates and deletes threads, hands a new search to the main thread and adds up the
// node counts.
// Thread rules: sleepMutex guards exitRequested and isSearching, and every wait on
// wakeCondition happens under it. iterationDepth and the node counters are relaxed atomics,
// pollResetRequested is written with seq_cst stores. Everything else of a thread belongs to
// the thread while it searches, and to the command loop's thread while no search runs: the
// pool is created, resized and destroyed, and root positions and root moves are set, only
// while no search runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/move.h"
#include "board/position.h"
#include "search/common.h"
#include "search/history.h"
#include "search/nativeThread.h"
#include "search/rootMove.h"
#include "search/winMutex.h"
#include "search/zeroPages.h"

// Every search thread gets this much stack: 128 plies of search, each with its move picker and
// variation buffer, with room for the sanitizers' larger frames. Virtual memory until touched.
constexpr std::size_t SearchThreadStackBytes = std::size_t(64) << 20;

// Its statistics take about 25 MB of their own pages (see statistics below).
class Thread {
  public:
    // Starts the system thread and returns once it has parked. threadIndex is the pool's size
    // now: the caller appends the new thread afterwards. Throws std::system_error when no
    // system thread can be created, std::bad_alloc when the object or its statistics cannot be
    // had.
    Thread();
    // Requests exit, wakes the thread and joins it; a search in progress runs to its end first.
    virtual ~Thread();
    Thread(Thread const&) = delete;
    Thread& operator=(Thread const&) = delete;

    // The iterative deepening; the main thread runs its own share from MainThread::search.
    virtual void search();

    // Body of the system thread.
    void idle_loop();
    // Wakes the thread; unless resume, first marks a search requested. A resume wakes every
    // waiter of the condition, so that a thread waiting for a stop is not passed over.
    void start_searching(bool resume);
    // Blocks until the thread has no search.
    void wait_for_search_finished();
    // Blocks until condition is true; whoever sets it wakes the thread with
    // start_searching(true). Called by the thread itself.
    void wait(std::atomic<bool>& condition);

    NativeThread systemThread; // runs idle_loop
    WinMutex sleepMutex;
    std::condition_variable_any wakeCondition; // waited on with sleepMutex
    bool exitRequested = false;                // guarded by sleepMutex
    bool isSearching = false;                  // guarded by sleepMutex
    std::size_t multiPvIndex = 0;              // MultiPV line being searched
    std::size_t threadIndex;                   // position in the pool; 0 for the MainThread
    int32_t selDepth = 0;                      // greatest ply reached
    int32_t pollCountdown = 0;                 // nodes until the next time check
    Position rootPosition;                     // its nodeCount is the thread's node count
    std::vector<Search::RootMove> rootMoveList;
    std::atomic<Depth> iterationDepth{0};        // relaxed: the helpers read the main thread's
    Depth finishedDepth = 0;                     // last completed depth
    std::atomic<bool> pollResetRequested{false}; // seq_cst stores
    // About 25 MB of statistics in fresh zero pages, so that making a thread writes none of
    // it: zero when the thread is made. The three names refer into this block.
    ZeroPageObject<ThreadStatistics> statistics;
    FromToHistory& fromToHistory;
    CounterMoveTable& counterMoveTable;
    ReplyHistory& replyHistory;

  protected:
    // Ends the idle loop and joins the system thread; does nothing once joined. A derived
    // class calls it in its own destructor, so that no search still runs while the derived
    // part is destroyed.
    void exitAndJoin();

  private:
    static void run(void* self) { static_cast<Thread*>(self)->idle_loop(); }
};

class MainThread : public Thread {
  public:
    ~MainThread() override;
    // Answers one "go": sets the time budget, answers from the book or searches with all
    // threads, and prints the result.
    void search() override;

    bool easyMoveTaken = false;
    bool aspirationFailedLow = false;
    double pvChangeWeight = 0.0;
    Score lastSearchScore = 0;
};

// Owns its threads. Holds at least the MainThread between init and exit.
class ThreadPool {
  public:
    ThreadPool() = default;
    ThreadPool(ThreadPool const&) = delete;
    ThreadPool& operator=(ThreadPool const&) = delete;
    ~ThreadPool() { exit(); }

    // Creates the MainThread, then sizes the pool from "Threads". Requires: the pool is empty
    // and the options are registered. Throws when not even the MainThread can be made.
    void init();
    // Deletes every thread, the last first and the MainThread last.
    void exit();
    // Element 0. Throws std::out_of_range on an empty pool.
    MainThread* main() const { return static_cast<MainThread*>(threads_.at(0)); }
    // Grows or shrinks the pool to the value of "Threads": new threads are appended in index
    // order, surplus ones deleted from the end. When a thread cannot be made the pool keeps
    // the threads made so far and one "info string" line says so.
    // Requires: no search runs; the pool holds the MainThread.
    void readUSIOptions();
    // The sum of every thread's node count; callable from any thread while a search runs.
    uint64_t nodes_searched() const;
    // Waits for the previous search, clears the stop signals, copies the limits, gives the
    // main thread the root position and a root move for every legal move that searchMoves
    // contains (every legal move when it is empty), in generation order, wakes the main
    // thread and returns at once. Requires: the pool holds the MainThread.
    void startThinking(Position const& pos, Search::LimitsType const& limits,
                       std::vector<Move> const& searchMoves);

    std::size_t size() const { return threads_.size(); }
    bool empty() const { return threads_.empty(); }
    Thread* operator[](std::size_t i) const { return threads_[i]; }
    std::vector<Thread*>::const_iterator begin() const { return threads_.begin(); }
    std::vector<Thread*>::const_iterator end() const { return threads_.end(); }

  private:
    void reportGrowthFailure(std::string const& why) const;

    std::vector<Thread*> threads_; // owning
};

extern ThreadPool Threads;
