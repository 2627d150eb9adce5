// A referee for games played through USI, built on the tests' reference rules model and
// sharing no code with the engine: move words as USI text, a USI move text checked against the
// model's legal moves, the entering-king declaration test, and one game's record with its
// repetition count. Value types; no shared state; any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/referenceRules.h"

namespace usi_referee {

// "7g7f", "8h2b+", "P*5e".
std::string usiText(reference::MoveWord m);
// The legal move of `board` whose USI text is `text`, if there is one.
std::optional<reference::MoveWord> legalMove(reference::Board const& board,
                                             std::string const& text);
// May the side to move declare a win by the entering-king rule? King in its camp (the far three
// ranks), at least 28 points for Black and 27 for White (pieces in camp other than the king
// and pieces in hand, bishops and rooks 5, the others 1), at least 11 pieces in camp with the
// king, and not in check.
bool mayDeclare(reference::Board const& board);

// One game from a start position: its moves as USI text and how often each position (board,
// hands, side to move) has stood.
class Game {
  public:
    // Requires: a well-formed SFEN text.
    explicit Game(std::string const& startSfen);

    reference::Board const& board() const { return board_; }
    int plies() const { return int(moves_.size()); }
    // "position sfen <start> moves ..." for the game so far.
    std::string positionCommand() const;
    // Plays a legal move. Requires: m is one of board().legalMoves().
    void play(reference::MoveWord m);
    // Times the current position has stood in this game (1 when it is new).
    int repetitions() const;

  private:
    std::string startSfen_;
    reference::Board board_;
    std::vector<std::string> moves_;
    std::map<std::string, int> seen_;
};

} // namespace usi_referee
