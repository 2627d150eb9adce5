/*
 * Adds a partly random push to the score of each leading root move and keeps the move with the
 * highest sum, drawing from one generator shared by all calls.
 */
#include "search/skill.h"

#include <algorithm>
#include <cassert>

#include "search/thread.h"
#include "search/timeManagement.h"

XorShift64Star SkillRandom;

Move Skill::pick_best(uint64_t lines) { return pickBestFrom(Threads.main()->rootMoveList, lines); }

Move Skill::pickBestFrom(std::vector<Search::RootMove> const& rootMoves, uint64_t lines) {
    assert(lines >= 1 && lines <= rootMoves.size());
    if (!SkillRandom.seeded()) SkillRandom.seed(static_cast<uint64_t>(steadyNowMs()));

    Score const top = rootMoves[0].score;
    int32_t const delta = std::min(top - rootMoves[lines - 1].score, OnePawn);
    int32_t const weakness = 120 - 2 * skillLevel;
    Score maximum = -InfiniteScore;
    for (uint64_t i = 0; i < lines; ++i) {
        // With weakness 100, delta 50 and a gap of 50 to the top, the push is 39 to 77, while the
        // top move's own is 0 to 38, so either can win.
        uint32_t const r = SkillRandom.next();
        // The list is sorted, so both terms are at least 0.
        int32_t const push = ((top - rootMoves[i].score) * weakness +
                              delta * static_cast<int32_t>(r % static_cast<uint32_t>(weakness))) >>
                             7;
        if (rootMoves[i].score + push > maximum) {
            maximum = rootMoves[i].score + push;
            chosenMove = rootMoves[i].pv[0];
        }
    }
    return chosenMove;
}
