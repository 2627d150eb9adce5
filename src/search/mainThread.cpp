// MainThread::search: the answer to one "go", from the time budget to the "bestmove" line.
#include "search/mainThread.h"

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <utility>

#include "board/generateMoves.h"
#include "book/book.h"
#include "search/clockRandom.h"
#include "search/common.h"
#include "search/nyugyoku.h"
#include "search/search.h"
#include "search/syncCout.h"
#include "search/thread.h"
#include "search/timeManagement.h"
#include "search/tt.h"
#include "search/usiOutput.h"
#include "usi/options.h"

namespace Search {

void requestStop() {
    // Both flags are set before the wake-up, so that the woken thread finds them.
    Signals.stopNow.store(true);
    Signals.stopRequested.store(true);
    Threads.main()->start_searching(true);
}

bool ponderhitStopsSearch(std::function<void()> const& between) {
    Limits.pondering.store(0, std::memory_order_seq_cst);
    if (between) between();
    return Signals.stopAtPonderhit.load(std::memory_order_seq_cst) && !Limits.infiniteSearch;
}

void waitForStopWhilePondering(Thread& mainThread) {
    // A relaxed read is enough for this first look, because askToStopAtPonderhit reads the flag
    // again in the strict order before any wait.
    if (Signals.stopRequested.load() ||
        !(Limits.pondering.load(std::memory_order_relaxed) || Limits.infiniteSearch))
        return;
    if (askToStopAtPonderhit()) mainThread.wait(Signals.stopRequested);
}

bool askToStopAtPonderhit(std::function<void()> const& between) {
    Signals.stopAtPonderhit.store(true, std::memory_order_seq_cst);
    if (between) between();
    // Read pondering again after the store: a "ponderhit" that cleared it before it could see
    // the store will not stop us, so we must not wait for it.
    return Limits.pondering.load(std::memory_order_seq_cst) || Limits.infiniteSearch;
}

bool votes(MainThread const& mainThread, bool searched) {
    // Reading the first root move relies on a list that is not empty; MainThread::search puts a
    // NoMove entry into an empty one.
    return searched && !mainThread.easyMoveTaken && int(Options.at("MultiPV")) == 1 &&
           Limits.depthLimit == 0 && int(Options.at("Skill_Level")) >= 20 &&
           mainThread.rootMoveList[0].pv[0] != NoMove;
}

Thread* votedThread() {
    Thread* best = Threads.main();
    // With the main thread at depth 12 and score 30, a helper at depth 13 with 25 is passed over,
    // one at depth 12 with 40 takes the lead, and one at depth 11 with 90 is too shallow. Equal
    // scores keep the earlier thread.
    for (Thread* th : Threads)
        if (th->finishedDepth >= best->finishedDepth &&
            th->rootMoveList[0].score > best->rootMoveList[0].score)
            best = th;
    return best;
}

} // namespace Search

namespace {

// A random book depth between the two options, in either order.
int drawBookPly() {
    int a = int(Options.at("Min_Book_Ply"));
    int b = int(Options.at("Max_Book_Ply"));
    int lo = std::min(a, b);
    int hi = std::max(a, b);
    // Both ends are included: options of 20 and 8 give 8 plus a draw from 0 to 12. Equal options
    // give that depth.
    std::uniform_int_distribution<int> dist(0, hi - lo);
    return lo + dist(g_randomTimeSeed);
}

// The line is written and flushed between the two lock markers, so that output of several threads
// does not mix within a line.
void writeLine(std::string const& line) {
    std::cout << OutputLock << line << std::endl << OutputUnlock;
}

} // namespace

// Plays the first move, looks up the table's reply and appends it, then takes the move back. pos
// must be the position that pv[0] is played from. Returns whether the line now has a second move.
bool Search::RootMove::extractPonderFromTT(Position& pos) {
    if (pv[0] == NoMove) return false;
    StateInfo st;
    pos.doMove(pv[0], st);
    bool found;
    TTSlot const* slot = TT.probe(pos.positionKey(), found);
    if (found) {
        Move m = expandPackedMove(pos, slot->packedMove());
        ExtMove list[MoveListCapacity];
        // A slot can hold another position's move, so the reply is accepted only if it is among
        // the legal moves here.
        ExtMove* last = generateMoves<AllLegal>(list, pos);
        if (m != NoMove && std::any_of(list, last, [m](ExtMove const& e) { return e.move == m; }))
            pv.push_back(m);
    }
    pos.undoMove(pv[0]);
    return pv.size() >= 2;
}

// Picks one of four sources for the answer: an empty root list, a declaration, the book or a real
// search. All four then pass through the same wait and the same final output.
void MainThread::search() {
    static Book book;
    using namespace Search;

    Color const us = rootPosition.colorToMove();
    Time.init(Limits, us, rootPosition.ply());
    int const bookPly = drawBookPly();

    // A Contempt of 20 makes a draw worth minus a fifth of a pawn to the root side and plus a
    // fifth to the opponent. The opposite signs agree once the search negates a child's score.
    Score const contempt = int(Options.at("Contempt")) * OnePawn / 100;
    DrawScore[us] = -contempt;
    DrawScore[opposite(us)] = contempt;

    bool declared = false;
    bool searched = false;
    if (rootMoveList.empty()) {
        // The placeholder keeps rootMoveList[0] valid for the code below, which turns its NoMove
        // into "resign".
        rootMoveList.emplace_back(NoMove);
        writeLine("info depth 0 score " + scoreToUSI(-MateScore));
    } else if (nyugyoku(rootPosition)) {
        declared = true;
    } else {
        writeLine("info string book_ply " + std::to_string(bookPly));
        bool fromBook = false;
        if (int(Options.at("OwnBook")) && rootPosition.ply() <= bookPly) {
            auto [move, score] = book.probe(rootPosition, std::string(Options.at("Book_File")),
                                            int(Options.at("Best_Book_Move")) != 0);
            // A book move is used only if it is among the root moves. Swapping it to the front
            // makes it the answer without a search.
            auto it = std::find(rootMoveList.begin(), rootMoveList.end(), move);
            if (move != NoMove && it != rootMoveList.end()) {
                std::iter_swap(rootMoveList.begin(), it);
                writeLine("info score " + scoreToUSI(score) + " pv " + move.toUSI());
                fromBook = true;
            }
        }
        if (!fromBook) {
            searched = true;
            // Done for all threads before any helper starts. An iterationDepth left over from the
            // last search would let a time poll stop this one before its first iteration is
            // complete.
            for (Thread* th : Threads) {
                th->selDepth = 0;
                th->iterationDepth.store(0, std::memory_order_relaxed);
            }
            for (Thread* th : Threads)
                if (th != this) {
                    th->rootPosition = rootPosition;
                    // The search takes its statistics and counters from pos.thread(), so the copy
                    // must name the helper and not this thread.
                    th->rootPosition.setThread(th);
                    th->rootMoveList = rootMoveList;
                    th->start_searching(false);
                }
            Thread::search();
        }
    }

    // Without a search the helpers' counters still hold an earlier search's nodes: this
    // answer used none. A search that overspent leaves nothing, never a debt.
    if (Limits.nodesPerMs != 0)
        Time.nodeBudget =
            std::max<int64_t>(Time.nodeBudget + Limits.increment[us] -
                                  (searched ? static_cast<int64_t>(Threads.nodes_searched()) : 0),
                              0);

    // Book moves, declarations and empty root lists wait here too, so none of them is answered
    // while the front end is still pondering.
    waitForStopWhilePondering(*this);

    // The vote reads the helpers' root moves and depths, which may still change until each helper
    // has finished.
    for (Thread* th : Threads)
        if (th != this) th->wait_for_search_finished();

    Thread* const best = votes(*this, searched) ? votedThread() : this;

    RootMove& answer = best->rootMoveList[0];
    lastSearchScore = answer.score;

    // Shows the winning helper's line, so that the last information printed agrees with the move
    // played.
    if (best != this)
        writeLine(pvInfoToUSI(best->rootPosition, best->finishedDepth, -InfiniteScore,
                              InfiniteScore, false));

    // The answer is final: a command that reads stopRequested after the bestmove line must see
    // a search that is only finishing and wait for it to park, not one that still runs.
    Signals.stopNow.store(true);
    Signals.stopRequested.store(true);
    if (declared) {
        writeLine("bestmove win");
    } else if (answer.pv[0] == NoMove) {
        writeLine("bestmove resign");
    } else {
        std::string line = "bestmove " + answer.pv[0].toUSI();
        // The table is asked only when the line has a single move; on success the reply has been
        // appended, so pv[1] exists.
        if (answer.pv.size() >= 2 || answer.extractPonderFromTT(rootPosition))
            line += " ponder " + answer.pv[1].toUSI();
        writeLine(line);
    }
}
