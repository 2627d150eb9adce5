// Searches run inside a test program through the real thread pool: a one-time engine set-up
// (tables, the option table, a small pool and transposition table), standard output captured
// into a file that can be read while the search still runs, and waits on the main search
// thread that end the program with a message instead of hanging. Call from the test's main
// thread, one search at a time.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "board/move.h"
#include "board/position.h"
#include "search/common.h"

namespace search_run {

// Tables, options (Threads `threads`, USI_Hash 1) and the pool, once per program; later calls
// only resize the pool to `threads`.
void initEngine(int threads = 1);

// Sets an option as "setoption" would. Requires: the option exists.
void setOption(std::string const& name, std::string const& value);

// Limits as "go" would start them: every field zero but goTime, which is now.
Search::LimitsType freshLimits();

// Blocks until the main thread has finished its search; after `limit` prints a message and
// ends the program (a hung search must not block CI).
void waitForSearch(std::chrono::seconds limit = std::chrono::seconds(60));

// Blocks until pred() holds, for state that no one signals (a flag the search raises before it
// parks): tests it, yielding in between; after `limit` prints `what` and ends the program.
template <class Pred>
void waitUntil(Pred pred, char const* what, std::chrono::seconds limit = std::chrono::seconds(60));

// The "stop" command: stopNow and stopRequested, and the main thread woken from a wait.
void stopSearch();

// Standard output goes to a file from construction to destruction; text() reads what has been
// written so far.
class StdoutCapture {
  public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(StdoutCapture const&) = delete;
    StdoutCapture& operator=(StdoutCapture const&) = delete;
    std::string text() const;
    std::vector<std::string> lines() const;

  private:
    std::string file_;
    int savedFd_;
};

// One whole search: startThinking, wait, and the lines it wrote.
std::vector<std::string> runSearch(Position const& pos, Search::LimitsType const& limits,
                                   std::vector<Move> const& searchMoves = {});

// ----- template definition -----
void failAfterDeadline(char const* what);
template <class Pred>
void waitUntil(Pred pred, char const* what, std::chrono::seconds limit) {
    auto const end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) failAfterDeadline(what);
        std::this_thread::yield();
    }
}

} // namespace search_run
