/*
 * Defines the search's shared globals and the member-by-member assignment of limits, which the
 * copy constructor also runs through.
 */
#include "search/common.h"

namespace Search {

LimitsType Limits;
StopSignals Signals;
StateStackPtr SetUpStates;

LimitsType& LimitsType::operator=(LimitsType const& other) {
    for (int c = 0; c < ColorCount; ++c) {
        remainingTime[c] = other.remainingTime[c];
        increment[c] = other.increment[c];
    }
    nodesPerMs = other.nodesPerMs;
    movesLeft = other.movesLeft;
    depthLimit = other.depthLimit;
    // std::atomic has no copy assignment, so a defaulted operator would be deleted; the two
    // atomics are copied one by one, not as one snapshot.
    moveTime.store(other.moveTime.load(std::memory_order_relaxed), std::memory_order_relaxed);
    mateLimit = other.mateLimit;
    infiniteSearch = other.infiniteSearch;
    pondering.store(other.pondering.load(std::memory_order_relaxed), std::memory_order_relaxed);
    nodeLimit = other.nodeLimit;
    goTime = other.goTime;
    return *this;
}

} // namespace Search
