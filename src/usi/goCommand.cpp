#include "usi/goCommand.h"

#include <algorithm>
#include <limits>
#include <optional>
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

// The next word as a number for a field of type T, saturated to T's range: a front end's
// oversized clock must not cost the words after it. Nothing when the word does not begin with a
// number (after one sign); the stream is then failed, which ends the reading of the line.
template <typename T>
std::optional<T> readNumber(std::istringstream& words) {
    std::string word;
    words >> word;
    std::size_t const first = !word.empty() && (word[0] == '+' || word[0] == '-') ? 1 : 0;
    if (word.size() <= first || word[first] < '0' || word[first] > '9') {
        words.setstate(std::ios::failbit);
        return std::nullopt;
    }
    return T(std::clamp<int64_t>(USI::leadingNumber(word), std::numeric_limits<T>::min(),
                                 std::numeric_limits<T>::max()));
}

// A field set from the next number; 0 when there is none, as extraction leaves it.
template <typename T>
void readField(std::istringstream& words, T& field) {
    field = readNumber<T>(words).value_or(0);
}

// A depth, node or mate count: a negative one is no limit, as if the word had not been sent,
// so that the search is never bounded by a count it cannot reach or has already passed.
template <typename T>
void readCount(std::istringstream& words, T& field) {
    const std::optional<T> n = readNumber<T>(words);
    if (!n)
        field = 0;
    else if (*n >= 0)
        field = *n;
}

} // namespace

GoCommand parseGo(Position const& pos, std::istringstream& words, GoMargins margins) {
    GoCommand cmd;
    Search::LimitsType& limits = cmd.limits;
    limits.goTime = steadyNowMs(); // before any word, so a slow parse counts against the search

    // A value that is no number fails the stream, which ends the loop.
    std::string word;
    while (words >> word) {
        if (word == "ponder") {
            limits.pondering.store(1, std::memory_order_relaxed);
        } else if (word == "btime") {
            readField(words, limits.remainingTime[Black]);
        } else if (word == "wtime") {
            readField(words, limits.remainingTime[White]);
        } else if (word == "binc") {
            readField(words, limits.increment[Black]);
        } else if (word == "winc") {
            readField(words, limits.increment[White]);
        } else if (word == "infinite") {
            limits.infiniteSearch = 1;
        } else if (word == "byoyomi" || word == "movetime") {
            limits.moveTime.store(readNumber<int32_t>(words).value_or(0),
                                  std::memory_order_relaxed);
        } else if (word == "mate") {
            readCount(words, limits.mateLimit);
        } else if (word == "depth") {
            readCount(words, limits.depthLimit);
        } else if (word == "nodes") {
            readCount(words, limits.nodeLimit);
        } else if (word == "searchmoves") {
            // A word that is no legal move here is left out: a list of only such words is
            // empty, and every legal move is searched, instead of none.
            while (words >> word) {
                const Move m = usiToMoveBody(pos, word);
                if (m != NoMove) cmd.searchMoves.push_back(m);
            }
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
