/*
 * Drives the engine's search from test code through the global pool, limits and signals.
 * initEngine has to run first, because the searches and Frames work on Threads.main(). setRoot
 * then fills that thread's root position and move list, and searchOnThisThread or runPool stamps
 * the start time, runs the search and copies the outcome out through collect. The root stays on
 * the main thread between calls, so a test that wants another position calls setRoot again. Frames
 * serves tests that call a single node instead of a whole search.
 */
#include "support/searchHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

#include "board/attackTables.h"
#include "board/generateMoves.h"
#include "search/history.h"
#include "search/search.h"
#include "search/searchTables.h"
#include "search/thread.h"
#include "search/timeManagement.h"
#include "search/tt.h"
#include "usi/options.h"

namespace search_harness {

void initEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        initTable();
        Position::initZobrist();
        Search::init();
        USI::init(Options);
        // One thread to start with; replacing the record runs no handler.
        Options.at("Threads") = USI::Option(1, 1, 512, USI::onThreads);
        // The pool takes its size from the "Threads" option, so the option table must be complete
        // before this call.
        Threads.init();
        TT.resize(4);
    });
}

void setThreads(int n) { setOption("Threads", std::to_string(n)); }

void setOption(std::string const& name, std::string const& value) { Options.at(name) = value; }

void resetSearch() {
    Search::clear();
    Search::Limits = Search::LimitsType();
    Search::Signals.stopNow = false;
    Search::Signals.stopAtPonderhit = false;
    Search::Signals.stopRequested = false;
}

void setRoot(std::string const& sfen, std::vector<std::string> const& searchMovesUSI) {
    MainThread* const mt = Threads.main();
    Position pos;
    // On a bad SFEN this returns from setRoot only: the previous root and move list stay in place
    // and the caller carries on.
    ASSERT_TRUE(pos.set(sfen, mt)) << sfen;
    mt->rootPosition = pos;
    mt->rootMoveList.clear();
    ExtMove list[MoveListCapacity];
    ExtMove const* const last = generateMoves<AllLegal>(list, pos);
    for (ExtMove const* e = list; e != last; ++e) {
        // An empty filter accepts every legal move. A filter text that matches no legal move adds
        // nothing, so a list of only such texts leaves no root moves.
        bool wanted = searchMovesUSI.empty();
        for (std::string const& s : searchMovesUSI) wanted |= e->move.toUSI() == s;
        if (wanted) mt->rootMoveList.emplace_back(e->move);
    }
}

namespace {

Result collect() {
    Result r;
    MainThread const* mt = Threads.main();
    r.rootMoves = mt->rootMoveList;
    r.finishedDepth = mt->finishedDepth;
    r.nodes = Threads.nodes_searched();
    return r;
}

void startLimits(Search::LimitsType& limits) {
    // One clock reading feeds both Search::Limits and Time.startMs, so the two agree on when the
    // search began.
    limits.goTime = steadyNowMs();
    Search::Limits = limits;
    Time.startMs = limits.goTime;
    Search::Signals.stopNow = false;
    Search::Signals.stopAtPonderhit = false;
    Search::Signals.stopRequested = false;
}

} // namespace

Result searchOnThisThread(Search::LimitsType limits) {
    startLimits(limits);
    MainThread* const mt = Threads.main();
    mt->selDepth = 0;
    mt->iterationDepth = 0;
    // The qualified name runs Thread's own search, past any override in MainThread, and on the
    // calling thread.
    mt->Thread::search();
    return collect();
}

Result searchToDepth(Depth depth) {
    Search::LimitsType limits;
    limits.depthLimit = depth;
    return searchOnThisThread(limits);
}

Result runPool(Search::LimitsType limits, std::chrono::milliseconds timeout) {
    startLimits(limits);
    MainThread* const mt = Threads.main();
    for (Thread* th : Threads) {
        th->selDepth = 0;
        th->iterationDepth = 0;
        if (th == mt) continue;
        th->rootPosition = mt->rootPosition;
        // The position came from the main thread and was set up with that thread, so each helper's
        // copy is bound to the helper instead.
        th->rootPosition.setThread(th);
        th->rootMoveList = mt->rootMoveList;
    }
    mt->start_searching(false);
    bool finished;
    {
        std::unique_lock lock(mt->sleepMutex);
        // The predicate is tested before sleeping, so a search that has already ended is not
        // missed.
        finished = mt->wakeCondition.wait_for(lock, timeout, [&] { return !mt->isSearching; });
    }
    if (!finished) {
        // A hung search cannot be unwound; fail loudly instead of blocking the suite.
        std::fprintf(stderr, "search did not finish within %lld ms\n",
                     static_cast<long long>(timeout.count()));
        std::abort();
    }
    return collect();
}

Frames::Frames() {
    // Clearing comes first, because prepareFrames and the marks below write into the same array.
    std::memset(static_cast<void*>(frames), 0, sizeof(frames));
    Search::prepareFrames(frames, Threads.main()->replyHistory.sentinel());
    for (Search::Stack& f : frames) f.evalTerms.blackKpp.boardTerm = UnevaluatedMark;
    pvBuffer[0] = NoMove;
}

Search::Stack* Frames::at(int ply) {
    EXPECT_TRUE(ply >= 1 && ply <= PlyLimit + 1);
    // Ply 1 lands on frames[4] and its parent on frames[3]. The loop below goes no lower: for ply
    // 2 it visits frames[4] and frames[3], then stops.
    Search::Stack* ss = frames + 3 + ply;
    (ss - 1)->plyFromRoot = ply - 1;
    for (int i = 1; i <= 4 && ply - i >= 0; ++i) {
        Search::Stack* up = ss - i;
        if (up->replyScores == nullptr) up->replyScores = Threads.main()->replyHistory.sentinel();
    }
    // Every frame handed out shares this one buffer, so a second call to at() gives a frame that
    // writes over the first one's line.
    ss->pv = pvBuffer;
    return ss;
}

Move moveFromUSI(Position const& pos, std::string const& usi) {
    ExtMove list[MoveListCapacity];
    ExtMove const* const last = generateMoves<AllLegal>(list, pos);
    for (ExtMove const* e = list; e != last; ++e)
        if (e->move.toUSI() == usi) return e->move;
    return NoMove;
}

std::string pvText(std::vector<Move> const& pv) {
    std::string s;
    for (Move m : pv) s += (s.empty() ? "" : " ") + m.toUSI();
    return s;
}

bool isLegal(Position const& pos, Move m) {
    ExtMove list[MoveListCapacity];
    ExtMove const* const last = generateMoves<AllLegal>(list, pos);
    for (ExtMove const* e = list; e != last; ++e)
        if (e->move == m) return true;
    return false;
}

} // namespace search_harness
