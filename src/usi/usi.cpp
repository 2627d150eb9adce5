#include "usi/usi.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>

#include "board/position.h"
#include "book/makeBook.h"
#include "evaluate/evalTables.h"
#include "search/common.h"
#include "search/history.h"
#include "search/mainThread.h"
#include "search/syncCout.h"
#include "search/thread.h"
#include "search/timeManagement.h"
#include "usi/benchmark.h"
#include "usi/commandLine.h"
#include "usi/goCommand.h"
#include "usi/options.h"
#include "usi/positionCommand.h"

namespace USI {

namespace {

// Whether the main thread has a search requested or running; it clears the flag only after
// its helpers have finished, so false means no search thread is at work.
bool searchRunning() {
    MainThread* main = Threads.main();
    std::lock_guard<WinMutex> lock(main->sleepMutex);
    return main->isSearching;
}

// The loop's own state: the game position that every position command works on.
class CommandLoop {
  public:
    CommandLoop() { pos_.set(DefaultStartPositionSFEN, Threads.main()); }

    // Runs one command line. Returns false when the loop should end ("quit").
    bool run(std::string const& line);
    // At the end of the argument pass or of the input: when stopUnlimited, a search that only
    // "stop" or "ponderhit" can end is stopped, as "quit" would; every search is waited for.
    void finish(bool stopUnlimited);

  private:
    using Handler = void (CommandLoop::*)(std::istringstream&, std::string const&);
    struct Command {
        const char* word;
        Handler handler;
    };
    static const Command Table[];

    void stopRule(std::istringstream&, std::string const& word);
    void usiNewGame(std::istringstream&, std::string const&);
    void identify(std::istringstream&, std::string const&);
    void goCommand(std::istringstream& words, std::string const&);
    void isReady(std::istringstream&, std::string const&);
    void position(std::istringstream& words, std::string const&);
    void setOptionCommand(std::istringstream& words, std::string const&);
    void bench(std::istringstream& words, std::string const&);
    void key(std::istringstream&, std::string const&) { printPositionKey(pos_); }
    void display(std::istringstream&, std::string const&) { pos_.print(); }
    void generationSpeed(std::istringstream&, std::string const&) { measureGenerateMoves(pos_); }
    void mateInOne(std::istringstream&, std::string const&) { printMateInOne(pos_); }
    void makeBookCommand(std::istringstream& words, std::string const&);

    // Ends a running search as "stop" would and waits for its bestmove: the commands that
    // change what a search reads (the states, the options, the tables, the threads) run only
    // after it.
    void endRunningSearch();
    void raiseStop();
    void ponderhit();

    Position pos_;
};

// First match wins; the words are compared exactly.
const CommandLoop::Command CommandLoop::Table[] = {
    {"quit", &CommandLoop::stopRule},
    {"stop", &CommandLoop::stopRule},
    {"ponderhit", &CommandLoop::stopRule},
    {"gameover", &CommandLoop::stopRule},
    {"usinewgame", &CommandLoop::usiNewGame},
    {"usi", &CommandLoop::identify},
    {"go", &CommandLoop::goCommand},
    {"isready", &CommandLoop::isReady},
    {"position", &CommandLoop::position},
    {"setoption", &CommandLoop::setOptionCommand},
    {"bench", &CommandLoop::bench},
    {"key", &CommandLoop::key},
    {"d", &CommandLoop::display},
    {"s", &CommandLoop::generationSpeed},
    {"t", &CommandLoop::mateInOne},
    {"b", &CommandLoop::makeBookCommand},
};

bool CommandLoop::run(std::string const& line) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    for (Command const& c : Table) {
        if (word == c.word) {
            (this->*c.handler)(words, word);
            return word != "quit";
        }
    }
    // Escaped: a control byte in the echo (a NUL, an escape sequence) would reach the front
    // end's text channel.
    std::cout << OutputLock << "unknown command: " << escapeControlBytes(line) << std::endl
              << OutputUnlock;
    return true;
}

void CommandLoop::finish(bool stopUnlimited) {
    // The limits were copied before the search began; only the atomic move time and ponder
    // flag change under it.
    if (stopUnlimited && Search::Limits.endsOnlyOnStop()) raiseStop();
    Threads.main()->wait_for_search_finished();
}

void CommandLoop::raiseStop() {
    // A search that has finished its work and waits for "stop" or "ponderhit" answers.
    Search::requestStop();
}

void CommandLoop::endRunningSearch() {
    if (!searchRunning()) return;
    raiseStop();
    Threads.main()->wait_for_search_finished();
}

void CommandLoop::stopRule(std::istringstream&, std::string const& word) {
    if (word == "ponderhit")
        ponderhit();
    else
        raiseStop();
}

void CommandLoop::ponderhit() {
    // Only a pondering search takes a ponder hit: any other search goes on as it was, its move
    // time and its end untouched. Only this thread writes pondering, so the look is exact.
    if (!Search::Limits.pondering.load(std::memory_order_relaxed)) return;
    // A move time given with "go ponder" runs from the ponderhit: add what the search has used
    // since this search's "go". goTime is written by the loop itself, so it cannot belong to an
    // earlier search. The compare-exchange never revives a move time that time management has
    // just cleared.
    int32_t moveTime = Search::Limits.moveTime.load(std::memory_order_relaxed);
    if (moveTime != 0) {
        const int64_t used = int(Options.at("nodestime")) != 0
                                 ? int64_t(std::min<uint64_t>(Threads.nodes_searched(),
                                                              std::numeric_limits<int32_t>::max()))
                                 : steadyNowMs() - Search::Limits.goTime;
        int32_t lengthened;
        do {
            lengthened = int32_t(std::clamp<int64_t>(int64_t(moveTime) + std::max<int64_t>(used, 0),
                                                     1, std::numeric_limits<int32_t>::max()));
        } while (moveTime != 0 && !Search::Limits.moveTime.compare_exchange_weak(
                                      moveTime, lengthened, std::memory_order_relaxed));
    }
    // The search's side of this handshake sets stopAtPonderhit before it reads pondering: a
    // search that has finished while pondering is never left waiting.
    if (Search::ponderhitStopsSearch()) raiseStop();
}

void CommandLoop::usiNewGame(std::istringstream&, std::string const&) {
    endRunningSearch();
    Search::clear();
    Time.nodeBudget = 0;
}

void CommandLoop::identify(std::istringstream&, std::string const&) {
    std::cout << OutputLock << "id name " << MyName << "\nid author " << AuthorText << "\n"
              << Options << "\nusiok" << std::endl
              << OutputUnlock;
}

void CommandLoop::goCommand(std::istringstream& words, std::string const&) {
    endRunningSearch();
    go(pos_, words);
}

void CommandLoop::isReady(std::istringstream&, std::string const&) {
    // A search told to stop, or one that has answered (the main thread raises stopRequested
    // before its bestmove line), is only finishing: wait for it and reload as without a search.
    // Under a search that goes on, or one that a limit ended and that waits for "stop", the
    // tables stay as they are: the search reads them.
    if (Search::Signals.stopRequested.load() && searchRunning())
        Threads.main()->wait_for_search_finished();
    if (!searchRunning()) loadEvaluation(std::string(Options.at("Eval_Dir")));
    std::cout << OutputLock << "readyok" << std::endl << OutputUnlock;
}

void CommandLoop::position(std::istringstream& words, std::string const&) {
    endRunningSearch();
    setPosition(pos_, words, Threads.main());
}

void CommandLoop::setOptionCommand(std::istringstream& words, std::string const&) {
    endRunningSearch();
    setOption(words);
}

void CommandLoop::bench(std::istringstream& words, std::string const&) {
    endRunningSearch();
    loadEvaluation(std::string(Options.at("Eval_Dir")));
    benchmark(pos_, words);
}

void CommandLoop::makeBookCommand(std::istringstream& words, std::string const&) {
    // Its searches go through "go", which would wait for a running one forever.
    endRunningSearch();
    makeBook(words);
}

} // namespace

void loop(int argc, char** argv) {
    CommandLoop commands;
    if (argc > 1) {
        std::string text;
        for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + " ";
        commands.run(text);
        // No further input can bring a "stop": the argument pass ends as the input would.
        commands.finish(true);
        return;
    }
    std::string line;
    bool goOn = true;
    while (goOn) {
        if (!std::getline(std::cin, line)) line = "quit";
        dropTrailingCR(line);
        goOn = commands.run(line);
    }
    commands.finish(false);
}

} // namespace USI
