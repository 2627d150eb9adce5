/*
 * Runs the terminal debugging commands and a timed search over a file of positions. The benchmark
 * fixes the options, clears the search state, then takes each line through setPosition, go and a
 * wait, so that its searches do not overlap. The move-generation timer works on the given position
 * alone and starts no search.
 */
#include "usi/benchmark.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "board/generateMoves.h"
#include "board/position.h"
#include "search/history.h"
#include "search/syncCout.h"
#include "search/thread.h"
#include "usi/commandLine.h"
#include "usi/goCommand.h"
#include "usi/inputFile.h"
#include "usi/options.h"
#include "usi/positionCommand.h"

void printPositionKey(Position const& pos) {
    std::cout << OutputLock << pos.positionKey() << std::endl << OutputUnlock;
}

void measureGenerateMoves(Position const& pos) {
    pos.print();
    // Captures, quiets and drops written one after another can pass a single generator's
    // capacity in a composed position: room for every board move and every drop.
    ExtMove list[MaxBoardMoves + MaxDrops];
    ExtMove* last = list;
    constexpr int Repetitions = 5'000'000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Repetitions; ++i) {
        // In check the evasion generator fills the list alone; otherwise three generators chain,
        // each writing from the end the one before returned. Every pass starts again at list, so
        // last marks the end of a single pass, not of all of them.
        if (pos.underCheck()) {
            last = generateMoves<CheckEvasions>(list, pos);
        } else {
            last = generateMoves<CapturesAndPawnPromotions>(list, pos);
            last = generateMoves<QuietsExceptPawnPromotions>(last, pos);
            last = generateMoves<Drops>(last, pos);
        }
    }
    const auto ms = int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
    std::cout << "elapsed = " << ms << " [msec]" << std::endl;
    // Guards the division. The constant is 5,000,000 passes times 1000 ms per second, so 2000 ms
    // gives 2,500,000 times/s.
    if (ms != 0)
        std::cout << "times/s = " << uint64_t{5'000'000'000} / uint64_t(ms) << " [times/sec]"
                  << std::endl;
    std::cout << "num of moves = " << (last - list) << std::endl;
    for (ExtMove* it = list; it != last; ++it) std::cout << it->move.toCSA() << ", ";
    std::cout << std::endl;
}

void printMateInOne(Position& pos) {
    const Move m = pos.mateMoveIn1Ply();
    std::cout << (m == NoMove ? std::string("None") : m.toCSA()) << std::endl;
}

void benchmark(Position& pos, std::istream&) {
    for (const char* setting : {"name Threads value 1", "name MultiPV value 1",
                                "name OwnBook value false", "name Max_Random_Score_Diff value 0"}) {
        std::istringstream words(setting);
        setOption(words);
    }
    Search::clear();

    std::ifstream file;
    std::string const problem = openRegularFile(file, "benchmark.sfen", std::ios::in);
    if (!problem.empty()) {
        std::cout << OutputLock << "info string benchmark not run: " << problem << std::endl
                  << OutputUnlock;
        return;
    }
    std::string line;
    while (std::getline(file, line)) {
        dropTrailingCR(line);
        std::cout << escapeControlBytes(line) << std::endl;
        std::istringstream positionWords(line);
        setPosition(pos, positionWords, Threads.main());
        // go takes Byoyomi_Margin off this: a margin of 500 leaves 9500 ms.
        std::istringstream goWords("byoyomi 10000");
        go(pos, goWords);
        // go returns once the search is handed over; without this wait the next line would set pos
        // and start another search while one still runs.
        Threads.main()->wait_for_search_finished();
    }
}
