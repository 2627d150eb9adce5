/*
 * Runs whole searches through the thread pool and collects what they print. initEngine must come
 * first; runSearch then redirects standard output, starts the search, waits for the main thread
 * and splits the captured text into lines. The waits are bounded: when a deadline passes,
 * failAfterDeadline ends the process, since a hung thread cannot be joined.
 */
#include "support/searchRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "search/mainThread.h"
#include "search/syncCout.h"
#include "search/thread.h"
#include "search/timeManagement.h"
#include "search/tt.h"
#include "support/positionCheck.h"
#include "usi/options.h"

namespace search_run {

void initEngine(int threads) {
    static bool done = false;
    if (!done) {
        done = true;
        position_check::initTablesOnce();
        USI::init(Options);
        // Whole-option assignment runs no handler: the pool does not exist yet.
        Options.at("Threads") = USI::Option(threads, 1, 512, USI::onThreads);
        Options.at("USI_Hash") = USI::Option(1, 1, 1048576, USI::onHashSize);
        // Sized by hand to match the USI_Hash value above, as that assignment runs no handler.
        TT.resize(1);
        Threads.init();
        return;
    }
    Options.at("Threads") = std::to_string(threads);
    Threads.readUSIOptions();
}

void setOption(std::string const& name, std::string const& value) { Options.at(name) = value; }

Search::LimitsType freshLimits() {
    Search::LimitsType limits;
    limits.goTime = steadyNowMs();
    return limits;
}

// _Exit skips destructors and exit handlers, which could block on the hung thread. The message
// goes to stderr, which StdoutCapture leaves alone.
void failAfterDeadline(char const* what) {
    std::fprintf(stderr, "%s: still waiting after the deadline, hung\n", what);
    std::_Exit(1);
}

void waitForSearch(std::chrono::seconds limit) {
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    // wait_for_search_finished takes no time limit, so a second thread blocks in it while this one
    // waits with a deadline. The locals captured by reference outlive that thread: it is either
    // joined below or ended with the process.
    std::thread waiter([&] {
        Threads.main()->wait_for_search_finished();
        std::lock_guard<std::mutex> lock(m);
        finished = true;
        cv.notify_one();
    });
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, limit, [&] { return finished; }))
        failAfterDeadline("the main search thread");
    lock.unlock();
    waiter.join();
}

void stopSearch() { Search::requestStop(); }

StdoutCapture::StdoutCapture() {
    // Text buffered before the capture must reach the old standard output; flushed later, it would
    // land in the file.
    std::cout.flush();
    std::fflush(stdout);
    std::string pattern = ::testing::TempDir() + "vortaine_stdout_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkstemp writes the chosen name over the X's, so it needs a writable, null-terminated buffer.
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw std::runtime_error("cannot make a file for standard output");
    file_ = name.data();
    savedFd_ = ::dup(1);
    ::dup2(fd, 1);
    ::close(fd);
}

StdoutCapture::~StdoutCapture() {
    // Flushed while descriptor 1 still points to the file, so captured text does not spill onto
    // the restored output.
    std::cout.flush();
    std::fflush(stdout);
    ::dup2(savedFd_, 1);
    ::close(savedFd_);
    ::unlink(file_.c_str());
}

std::string StdoutCapture::text() const {
    // Under the output lock: the search threads write their lines whole under it.
    std::cout << OutputLock;
    std::cout.flush();
    std::fflush(stdout);
    std::cout << OutputUnlock;
    // A separate stream reads from the start of the file each time, so repeated calls return the
    // whole text so far.
    std::ifstream in(file_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> StdoutCapture::lines() const {
    std::vector<std::string> out;
    std::istringstream in(text());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> runSearch(Position const& pos, Search::LimitsType const& limits,
                                   std::vector<Move> const& searchMoves) {
    // Built before the search starts so that its first lines are caught; the destructor restores
    // standard output on return.
    StdoutCapture capture;
    Threads.startThinking(pos, limits, searchMoves);
    waitForSearch();
    return capture.lines();
}

} // namespace search_run
