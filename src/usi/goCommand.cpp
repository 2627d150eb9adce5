#include "usi/goCommand.h"

#include <algorithm>
#include <limits>
#include <string>

#include "board/position.h"
#include "search/thread.h"
#include "search/timeManagement.h"
#include "usi/moveParse.h"
#include "usi/options.h"

namespace {

int32_t clampTo32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

} // namespace

GoCommand parseGo(Position const& pos, std::istringstream& words, GoMargins margins) {
    GoCommand cmd;
    Search::LimitsType& limits = cmd.limits;
    limits.goTime = steadyNowMs(); // before any word, so a slow parse counts against the search

    // Stream extraction gives 0 for no number and the type's limit for one too large, and its
    // failure state ends the loop, which is what a bad value should do.
    int32_t n = 0;
    std::string word;
    while (words >> word) {
        if (word == "ponder") {
            limits.pondering.store(1, std::memory_order_relaxed);
        } else if (word == "btime") {
            words >> limits.remainingTime[Black];
        } else if (word == "wtime") {
            words >> limits.remainingTime[White];
        } else if (word == "binc") {
            words >> limits.increment[Black];
        } else if (word == "winc") {
            words >> limits.increment[White];
        } else if (word == "infinite") {
            limits.infiniteSearch = 1;
        } else if (word == "byoyomi" || word == "movetime") {
            n = 0;
            words >> n;
            limits.moveTime.store(n, std::memory_order_relaxed);
        } else if (word == "mate") {
            words >> limits.mateLimit;
        } else if (word == "depth") {
            words >> limits.depthLimit;
        } else if (word == "nodes") {
            words >> limits.nodeLimit;
        } else if (word == "searchmoves") {
            while (words >> word) cmd.searchMoves.push_back(usiToMoveBody(pos, word));
        }
    }

    const Color us = pos.colorToMove();
    const int64_t moveTime = limits.moveTime.load(std::memory_order_relaxed);
    if (moveTime != 0) {
        const int64_t left = moveTime - margins.byoyomiMargin;
        limits.moveTime.store(left < 0 ? 1 : clampTo32(left), std::memory_order_relaxed);
    } else if (limits.increment[us] != 0) {
        limits.remainingTime[us] = clampTo32(int64_t(limits.remainingTime[us]) - margins.incMargin);
    }
    return cmd;
}
void go(Position const& pos, std::istringstream& words) {
    const GoMargins margins{int(Options.at("Byoyomi_Margin")), int(Options.at("Inc_Margin"))};
    GoCommand cmd = parseGo(pos, words, margins);
    Threads.startThinking(pos, cmd.limits, cmd.searchMoves);
}
