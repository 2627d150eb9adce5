// Position::isDraw: the repetition verdicts. The nearest earlier occurrence within the window
// decides; the check counters of the current state tell perpetual check from a plain draw.
#include "board/position.h"

int Position::isDraw(int maxPly) const {
    const StateInfo* st = state_;
    const int window = maxPly < st->pliesSinceNull ? maxPly : st->pliesSinceNull;
    if (window <= 3) return NoRepeat;

    const Color us = colorToMove_;
    const Color them = opposite(us);
    const HashKey key = st->boardKey + st->handKey;
    // pliesSinceNull counts the states behind this one, so the walk never leaves the chain.
    const StateInfo* p = st->prev->prev;
    for (int i = 4; i <= window; i += 2) {
        p = p->prev->prev;
        if (p->boardKey + p->handKey == key) {
            if (st->consecutiveChecks[us] >= i) return RepeatLoss;
            if (st->consecutiveChecks[them] >= i) return RepeatWin;
            return RepeatDraw;
        }
        if (p->boardKey == st->boardKey) {
            if (st->sideHand.isEqualOrSuperior(p->sideHand)) return RepeatHandAhead;
            if (p->sideHand.isEqualOrSuperior(st->sideHand)) return RepeatHandBehind;
        }
    }
    return NoRepeat;
}
