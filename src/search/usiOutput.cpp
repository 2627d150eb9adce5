#include "search/usiOutput.h"

#include <algorithm>
#include <sstream>

#include "board/position.h"
#include "search/thread.h"
#include "search/timeManagement.h"
#include "search/tt.h"
#include "usi/options.h"

std::string scoreToUSI(Score v) {
    // The repetition's bound, however large, is shown as the score it is.
    if (isMateScore(v)) return "mate " + std::to_string(v > 0 ? MateScore - v : -MateScore - v);
    return "cp " + std::to_string(v * 100 / OnePawn);
}

std::string pvInfoToUSI(Position const& pos, Depth depth, Score alpha, Score beta,
                        bool lineStopped) {
    int64_t const elapsed = Time.elapsedMs() + 1;
    Thread const* th = pos.thread();
    std::size_t const lines =
        std::min(static_cast<std::size_t>(int(Options.at("MultiPV"))), th->rootMoveList.size());
    uint64_t const nodes = Threads.nodes_searched();
    std::ostringstream out;
    bool first = true;
    for (std::size_t i = lines; i-- > 0;) {
        Search::RootMove const& rm = th->rootMoveList[i];
        // Only the root search changes scores: in the line a stop cut off, a move whose score is
        // still the one it began the iteration with may not be searched to this depth yet.
        bool const searched = i < th->multiPvIndex || (i == th->multiPvIndex &&
                                                       (!lineStopped || rm.score != rm.priorScore));
        // -InfiniteScore is no value: the move is not searched yet or failed low.
        bool const upToDate = searched && rm.score != -InfiniteScore;
        if (!upToDate && (depth == 1 || rm.priorScore == -InfiniteScore)) continue;
        Depth const d = upToDate ? depth : depth - 1;
        Score const v = upToDate ? rm.score : rm.priorScore;
        if (!first) out << '\n';
        first = false;
        out << "info depth " << d << " seldepth " << th->selDepth << " multipv " << i + 1
            << " score " << scoreToUSI(v);
        if (upToDate && i == th->multiPvIndex) {
            if (v >= beta)
                out << " lowerbound";
            else if (v <= alpha)
                out << " upperbound";
        }
        out << " nodes " << nodes << " nps " << nodes * 1000 / static_cast<uint64_t>(elapsed);
        if (elapsed > 1000) out << " hashfull " << TT.hashfull();
        out << " time " << elapsed << " pv";
        for (Move m : rm.pv) out << ' ' << m.toUSI();
    }
    return out.str();
}
