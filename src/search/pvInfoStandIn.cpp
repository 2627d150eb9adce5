// A plain info block until the result output is complete: one "info depth ..." line per shown
// line, the best last. To be replaced by the full pvInfoToUSI of the result output.
#include <algorithm>
#include <sstream>

#include "search/thread.h"
#include "search/timeManagement.h"
#include "search/tt.h"
#include "search/usiOutput.h"
#include "usi/options.h"

std::string pvInfoToUSI(Position const& pos, Depth depth, Score alpha, Score beta) {
    Thread const* th = pos.thread();
    int64_t const elapsed = Time.elapsedMs() + 1;
    size_t const lines = std::min(static_cast<size_t>(std::max(int(Options.at("MultiPV")), 1)),
                                  th->rootMoveList.size());
    uint64_t const nodes = Threads.nodes_searched();
    std::ostringstream out;
    for (size_t i = lines; i-- > 0;) {
        bool const updated = i <= th->multiPvIndex;
        if (!updated && depth == 1) continue;
        Search::RootMove const& rm = th->rootMoveList[i];
        Score const v = updated ? rm.score : rm.priorScore;
        if (out.tellp() > 0) out << '\n';
        out << "info depth " << (updated ? depth : depth - 1) << " seldepth " << th->selDepth
            << " multipv " << i + 1 << " score " << scoreToUSI(v);
        if (i == th->multiPvIndex)
            out << (v >= beta ? " lowerbound" : v <= alpha ? " upperbound" : "");
        out << " nodes " << nodes << " nps " << nodes * 1000 / static_cast<uint64_t>(elapsed);
        if (elapsed > 1000) out << " hashfull " << TT.hashfull();
        out << " time " << elapsed << " pv";
        for (Move m : rm.pv) out << ' ' << m.toUSI();
    }
    return out.str();
}
