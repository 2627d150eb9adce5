// Checks shared by the tests that make the real program search through a pipe: reading one
// search's output up to its "bestmove" line and judging that move with the reference rules.
// Test-only; one thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/notation.h"
#include "support/engineProcess.h"
#include "support/referenceRules.h"

namespace usi_search {

// The start position, and the position after "position startpos moves 7g7f", as the
// reference board reads them.
inline constexpr const char* StartSfen = DefaultStartPositionSFEN;
inline constexpr const char* AfterOneSfen =
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 1";

// The options every searching test starts with: a small table, few threads, no table files.
std::vector<std::pair<std::string, std::string>> smallEngine(int threads = 1);

// The move text of a "bestmove" line ("7g7f", "resign", "win"), without the ponder part.
std::string bestmoveText(std::string const& line);

// Reads up to the next "bestmove" line; its move text, or nullopt on timeout.
std::optional<std::string>
nextBestmove(engine_process::EngineProcess& e,
             engine_process::Millis timeout = engine_process::DefaultTimeout);

// Empty when the answer is right for the board: a legal move, "resign" only without a legal
// move, "win" only when the side to move may declare; else what is wrong.
std::string judge(reference::Board const& board, std::string const& move);

// Sends "isready" and reads to "readyok"; the number of "bestmove" lines on the way, or -1 on
// timeout. After the last search has answered, 0 shows that no search answered twice.
int bestmovesBeforeReadyok(engine_process::EngineProcess& e);

} // namespace usi_search
