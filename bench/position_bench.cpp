// Speed of making and unmaking moves and of the static exchange test.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "board/position.h"
#include "setup.h"

namespace {

using bench_setup::legalMoves;
using bench_setup::positionOf;

// A fixed game of up to 120 plies from the start, preferring captures, and the captures
// available along it.
struct Game {
    std::vector<Move> moves;
    std::vector<Position> positions; // before each move
    // The int indexes positions, giving the position in which the capture is legal.
    std::vector<std::pair<int, Move>> captures;

    Game() {
        Position pos = positionOf(DefaultStartPositionSFEN);
        std::mt19937 rng(12345);
        // One per ply and static, so the StateInfo objects given to doMove outlive this
        // constructor, as the stored positions do.
        static StateInfo states[120];
        for (int ply = 0; ply < 120; ++ply) {
            auto legal = legalMoves(pos);
            if (legal.empty()) break;
            std::vector<Move> caps;
            for (Move m : legal)
                if (m.captures()) caps.push_back(m);
            // Must precede the push_back of pos: positions.size() is then the index pos is about
            // to get, 0 at the first ply.
            for (Move m : caps) captures.emplace_back(static_cast<int>(positions.size()), m);
            // With captures available, an odd draw picks among them; an even one picks from all
            // legal moves, captures included.
            Move m = !caps.empty() && rng() % 2 ? caps[rng() % caps.size()]
                                                : legal[rng() % legal.size()];
            positions.push_back(pos);
            moves.push_back(m);
            pos.doMove(m, states[ply]);
        }
    }
};

// Built on the first call, which both benchmarks make before their timed loops.
Game const& game() {
    static Game g;
    return g;
}

void MakeUnmakeFixedSequence(benchmark::State& state) {
    Game const& g = game();
    Position pos = positionOf(DefaultStartPositionSFEN);
    // The whole game is made before anything is undone, so each ply needs its own StateInfo.
    std::vector<StateInfo> st(g.moves.size());
    for (auto _ : state) {
        for (size_t i = 0; i < g.moves.size(); ++i) {
            CheckInfo ci(pos);
            pos.doMove(g.moves[i], st[i], ci, pos.moveGivesCheck(g.moves[i], ci));
        }
        // Undoes in reverse, for 120 moves from i = 119 down to 0, so the next iteration starts
        // from the start position again.
        for (size_t i = g.moves.size(); i-- > 0;) pos.undoMove(g.moves[i]);
        benchmark::ClobberMemory();
    }
    // One item is a move made and unmade, including its CheckInfo.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g.moves.size()));
    state.counters["plies"] = static_cast<double>(g.moves.size());
}
BENCHMARK(MakeUnmakeFixedSequence);

void SeeGeOfCaptures(benchmark::State& state) {
    Game const& g = game();
    int trues = 0;
    for (auto _ : state) {
        for (auto const& [index, m] : g.captures) trues += g.positions[index].seeGe(m, 0);
        benchmark::DoNotOptimize(trues);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g.captures.size()));
    state.counters["captures"] = static_cast<double>(g.captures.size());
}
BENCHMARK(SeeGeOfCaptures);

} // namespace
