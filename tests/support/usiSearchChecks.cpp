/*
 * Turns the engine's output into values a test can compare, with an empty string from judge
 * meaning a right answer. Both readers consume lines, so a search's answer must be read before
 * bestmovesBeforeReadyok, which would otherwise count it.
 */
#include "support/usiSearchChecks.h"

#include "support/usiReferee.h"

namespace usi_search {

std::vector<std::pair<std::string, std::string>> smallEngine(int threads) {
    return {{"USI_Hash", "2"}, {"Threads", std::to_string(threads)}, {"Eval_Dir", "no/such/dir"}};
}

std::string bestmoveText(std::string const& line) {
    const size_t start = line.find(' ');
    if (start == std::string::npos) return "";
    // In "bestmove 7g7f ponder 3c3d" the spaces are at 8 and 13, so 4 characters from 9 are kept;
    // without a second space, the rest of the line.
    const size_t end = line.find(' ', start + 1);
    return line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

std::optional<std::string> nextBestmove(engine_process::EngineProcess& e,
                                        engine_process::Millis timeout) {
    auto lines = e.readUntilPrefix("bestmove ", timeout);
    if (!lines) return std::nullopt;
    // The matching line comes last; the search's earlier lines are dropped.
    return bestmoveText(lines->back());
}

std::string judge(reference::Board const& board, std::string const& move) {
    if (move == "resign") return board.hasLegalMove() ? "resigned with a legal move left" : "";
    if (move == "win") return usi_referee::mayDeclare(board) ? "" : "declared without the right";
    return usi_referee::legalMove(board, move) ? ""
                                               : "illegal move " + move + " in " + board.toSfen();
}

int bestmovesBeforeReadyok(engine_process::EngineProcess& e) {
    if (!e.send("isready")) return -1;
    auto lines = e.readUntil([](std::string const& l) { return l == "readyok"; });
    if (!lines) return -1;
    int n = 0;
    // Without a trailing space in the prefix, a bare "bestmove" counts too.
    for (auto const& l : *lines) n += l.rfind("bestmove", 0) == 0;
    return n;
}

} // namespace usi_search
