#include "usi/positionCommand.h"

#include <string>

#include "board/position.h"
#include "search/common.h"
#include "usi/moveParse.h"

void setPosition(Position& pos, std::istringstream& words, Thread* th) {
    std::string word;
    std::string sfen;
    words >> word;
    if (word == "startpos") {
        sfen = DefaultStartPositionSFEN;
        words >> word; // "moves" in a well-formed command; not looked at
    } else if (word == "sfen") {
        while (words >> word && word != "moves") sfen += word + " ";
    } else {
        return;
    }
    // A refused text leaves the previous position and its states untouched; replaying the
    // moves on it would change a position the front end did not ask for.
    if (!pos.set(sfen, th)) return;

    Search::SetUpStates = std::make_unique<std::deque<StateInfo>>();
    while (words >> word) {
        const Move m = usiToMoveBody(pos, word);
        if (m == NoMove) break;
        pos.doMove(m, Search::SetUpStates->emplace_back());
    }
}
