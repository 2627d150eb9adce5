// Set-up shared by the benchmark programs: the engine's once-only start-up (attack tables, then
// position keys, each exactly once per program, in the order the program itself uses), a
// position from SFEN text, and the engine's own legal-move list of a position as a vector.
// Set-up code only, never inside a timed loop; the benchmarks run on one thread.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "board/attackTables.h"
#include "board/generateMoves.h"
#include "board/position.h"

namespace bench_setup {

// Runs the start-up once; returns the seconds initTable took in that one call.
inline double startOnce() {
    static std::once_flag once;
    static double initTableSeconds = 0;
    std::call_once(once, [] {
        auto const start = std::chrono::steady_clock::now();
        initTable();
        initTableSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Position::initZobrist();
    });
    return initTableSeconds;
}

// The position of a benchmark's fixed text; a text the engine refuses stops the program.
inline Position positionOf(const char* sfen) {
    startOnce();
    Position pos;
    if (!pos.set(sfen, nullptr)) {
        std::fprintf(stderr, "benchmark position refused: %s\n", sfen);
        std::abort();
    }
    return pos;
}

// True when the benchmarks run only to prove they still work (VORTAINE_BENCH_SMOKE set, as
// ./run-tests does): long benchmarks then shrink their work to a token amount.
inline bool smokeRun() {
    static bool const smoke = std::getenv("VORTAINE_BENCH_SMOKE") != nullptr;
    return smoke;
}

inline std::vector<Move> legalMoves(Position const& pos) {
    ExtMove list[MoveListCapacity];
    ExtMove* end = generateMoves<AllLegal>(list, pos);
    std::vector<Move> out;
    for (ExtMove* e = list; e != end; ++e) out.push_back(e->move);
    return out;
}

} // namespace bench_setup
