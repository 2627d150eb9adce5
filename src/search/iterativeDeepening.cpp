// Iterative deepening, the body of every search thread: one ply deeper per iteration, each
// principal-variation line searched in an aspiration window around its previous score, the
// root list kept sorted best first. The main thread alone prints the info blocks, decides
// after each iteration whether time allows another, keeps the easy move and applies
// "Skill_Level".
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <utility>

#include "search/easyMove.h"
#include "search/helperSchedule.h"
#include "search/search.h"
#include "search/skill.h"
#include "search/syncCout.h"
#include "search/thread.h"
#include "search/timeManagement.h"
#include "search/tt.h"
#include "search/usiOutput.h"
#include "usi/options.h"

namespace {

// False for a block of no line at all (a stop before the first move had a value): nothing is
// written then.
bool printBlock(std::string const& block) {
    if (block.empty()) return false;
    std::cout << OutputLock << block << std::endl << OutputUnlock;
    return true;
}

bool printInfo(Position const& pos, Depth depth, Score alpha, Score beta, bool lineStopped) {
    return printBlock(pvInfoToUSI(pos, depth, alpha, beta, lineStopped));
}

void stableSort(std::vector<Search::RootMove>::iterator begin,
                std::vector<Search::RootMove>::iterator end) {
    std::stable_sort(begin, end);
}

} // namespace

void Thread::search() {
    using namespace Search;
    // A thread woken without a root (never so through the pool's own start) has nothing to do.
    if (rootMoveList.empty()) return;
    // The searches reach this thread's statistics through the position.
    rootPosition.setThread(this);

    bool const isMain = this == Threads.main();
    MainThread* const mainThread = isMain ? static_cast<MainThread*>(this) : nullptr;
    int64_t const pvInterval = int(Options.at("PvInterval"));

    Stack frames[StackSize];
    Stack* const ss = prepareFrames(frames, replyHistory.sentinel());
    finishedDepth = 0;
    multiPvIndex = 0;
    // Also done by the main thread before it wakes the helpers; the time stop waits for the
    // main thread's depth to pass 1, so it must start from 0 here too.
    if (isMain) iterationDepth.store(0, std::memory_order_relaxed);

    Move easyMove = NoMove;
    if (isMain) {
        easyMove = EasyMove.moveFor(rootPosition.positionKey());
        EasyMove.reset();
        TT.newSearch();
        mainThread->aspirationFailedLow = false;
        mainThread->easyMoveTaken = false;
        mainThread->pvChangeWeight = 0.0;
    }

    size_t multiPv = static_cast<size_t>(std::max(int(Options.at("MultiPV")), 1));
    Skill skill(int(Options.at("Skill_Level")));
    if (skill.enabled() && multiPv < 4) multiPv = 4;
    multiPv = std::min(multiPv, rootMoveList.size());

    Score alpha = -InfiniteScore;
    Score beta = InfiniteScore;
    Score delta = 0;
    Score best = -InfiniteScore;
    int64_t lastInfoMs = -1;
    // The newest block that ends an iteration or the search when the interval held it back and
    // no later block has been written: written when the search ends, so that the last depth and
    // the line of the move played are shown.
    std::string heldBack;

    while (true) {
        Depth const depth = iterationDepth.load(std::memory_order_relaxed) + 1;
        iterationDepth.store(depth, std::memory_order_relaxed);
        // Depths stay inside the table's signed-byte field.
        if (depth > MaxSearchDepth || Signals.stopNow.load() ||
            (Limits.depthLimit != 0 &&
             Threads.main()->iterationDepth.load(std::memory_order_relaxed) > Limits.depthLimit))
            break;

        if (!isMain && helperSkipsDepth(threadIndex, depth, rootPosition.ply())) continue;

        if (isMain) {
            mainThread->pvChangeWeight *= 0.505;
            mainThread->aspirationFailedLow = false;
        }
        for (RootMove& rm : rootMoveList) rm.priorScore = rm.score;

        for (multiPvIndex = 0; multiPvIndex < multiPv && !Signals.stopNow.load(); ++multiPvIndex) {
            if (depth >= 5) {
                delta = 18;
                Score const prior = rootMoveList[multiPvIndex].priorScore;
                alpha = std::max(prior - 18, -InfiniteScore);
                beta = std::min(prior + 18, InfiniteScore);
            }

            bool lineStopped = false;
            while (true) {
                (ss - 1)->evalTerms.blackKpp.boardTerm = UnevaluatedMark;
                ss->evalTerms.blackKpp.boardTerm = UnevaluatedMark;
                best = Search::search<PrincipalNode>(rootPosition, ss, alpha, beta, depth, false,
                                                     false);
                stableSort(rootMoveList.begin() + multiPvIndex, rootMoveList.end());
                if (Signals.stopNow.load()) {
                    lineStopped = true;
                    break;
                }

                if (isMain && multiPv == 1 && (best <= alpha || best >= beta)) {
                    int64_t const elapsed = Time.elapsedMs();
                    if (elapsed > 3000 && (elapsed > 60000 || elapsed > lastInfoMs + 3000)) {
                        lastInfoMs = elapsed;
                        printInfo(rootPosition, depth, alpha, beta, false);
                    }
                }

                if (best <= alpha) {
                    beta = (alpha + beta) / 2;
                    alpha = std::max(best - delta, -InfiniteScore);
                    if (isMain) {
                        mainThread->aspirationFailedLow = true;
                        Signals.stopAtPonderhit.store(false);
                    }
                } else if (best >= beta) {
                    alpha = (alpha + beta) / 2;
                    beta = std::min(best + delta, InfiniteScore);
                } else {
                    break;
                }
                delta += delta / 4 + 5;
            }

            stableSort(rootMoveList.begin(), rootMoveList.begin() + multiPvIndex + 1);

            if (isMain) {
                int64_t const elapsed = Time.elapsedMs();
                bool const ends = Signals.stopNow.load() || multiPvIndex + 1 == multiPv;
                if (ends || elapsed > 3000) {
                    if (depth <= 3 || elapsed > lastInfoMs + pvInterval) {
                        lastInfoMs = Time.elapsedMs();
                        if (printInfo(rootPosition, depth, alpha, beta, lineStopped))
                            heldBack.clear();
                    } else if (ends) {
                        std::string block =
                            pvInfoToUSI(rootPosition, depth, alpha, beta, lineStopped);
                        if (!block.empty()) heldBack = std::move(block);
                    }
                }
            }
        }

        if (!Signals.stopNow.load()) finishedDepth = depth;

        if (!isMain) continue;

        if (skill.enabled() && depth == skill.skillLevel + 1) skill.pick_best(multiPv);

        if (Limits.timeControlled()) {
            if (!Signals.stopNow.load() && !Signals.stopAtPonderhit.load()) {
                int const factor =
                    std::clamp(357 + 119 * (mainThread->aspirationFailedLow ? 1 : 0) -
                                   6 * (best - mainThread->lastSearchScore),
                               229, 715);
                int64_t const optimum = Time.optimumMs;
                bool const easy = rootMoveList[0].pv[0] == easyMove &&
                                  mainThread->pvChangeWeight < 0.03 &&
                                  Time.elapsedMs() > optimum * 5 / 44;
                bool stop = rootMoveList.size() == 1 || static_cast<double>(Time.elapsedMs()) >
                                                            static_cast<double>(optimum) *
                                                                (1 + mainThread->pvChangeWeight) *
                                                                factor / 628;
                if (!stop) {
                    mainThread->easyMoveTaken = easy;
                    stop = easy;
                }
                if (stop) {
                    if (Limits.pondering.load(std::memory_order_relaxed))
                        Signals.stopAtPonderhit.store(true);
                    else
                        Signals.stopNow.store(true);
                }
            }

            if (rootMoveList[0].pv.size() >= 3)
                EasyMove.remember(rootPosition, rootMoveList[0].pv);
            else
                EasyMove.reset();
        }
    }

    if (!isMain) return;

    printBlock(heldBack);

    if (EasyMove.stableCount <= 5 || mainThread->easyMoveTaken) EasyMove.reset();

    if (skill.enabled()) {
        Move const chosen =
            skill.chosenMove != NoMove ? skill.chosenMove : skill.pick_best(multiPv);
        auto it = std::find(rootMoveList.begin(), rootMoveList.end(), chosen);
        // No move is chosen when every line is still unvalued (a "stop" during depth 1).
        if (it != rootMoveList.end()) std::swap(rootMoveList[0], *it);
    }
}
