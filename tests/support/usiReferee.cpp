/*
 * Referees USI games on top of the reference rules model. Moves are matched as text: legalMove
 * looks for the model's move whose usiText equals the given string, and Game::play records that
 * text and advances the board. Each position reached is counted under its SFEN without the move
 * number, so a position that comes back at a later move finds the same entry.
 */
#include "support/usiReferee.h"

namespace usi_referee {

using reference::Board;
using reference::MoveWord;

namespace {

constexpr char DropLetters[] = " PLNSBRG"; // by reference piece type 1..7

// Square 60 is 6 * 9 + 6, which gives file '7' and rank 'g': "7g".
std::string squareText(int sq) { return std::string(1, char('1' + sq / 9)) + char('a' + sq % 9); }

// The position without the move number.
std::string positionKey(Board const& b) {
    const std::string sfen = b.toSfen();
    return sfen.substr(0, sfen.rfind(' '));
}

} // namespace

std::string usiText(MoveWord m) {
    const int to = int(m & 0x7f);
    const int from = int((m >> 7) & 0x7f);
    // Origins above 80 are drops: origin 81 picks 'P', so with destination 40 the text is "P*5e".
    if (from > 80) return std::string(1, DropLetters[from - 80]) + "*" + squareText(to);
    return squareText(from) + squareText(to) + ((m >> 14) & 1 ? "+" : "");
}

std::optional<MoveWord> legalMove(Board const& board, std::string const& text) {
    for (MoveWord m : board.legalMoves())
        if (usiText(m) == text) return m;
    return std::nullopt;
}

bool mayDeclare(Board const& board) {
    const int us = board.sideToMove;
    auto inCamp = [us](int sq) { return us == 0 ? sq % 9 <= 2 : sq % 9 >= 6; };
    if (!inCamp(board.kingSquare(us))) return false;
    int points = 0, pieces = 0;
    for (int sq = 0; sq < 81; ++sq) {
        const int p = board.square[sq];
        // Empty squares need their own test, because code 0 shifted right by 4 would pass as
        // Black.
        if (p == 0 || (p >> 4) != us || !inCamp(sq)) continue;
        ++pieces;
        const int type = p & 15;
        // The king has been added to pieces by now but earns no points.
        if (type == reference::King) continue;
        // Promoted types fold onto their base: 13 becomes 5, a bishop, and scores 5.
        const int base = type > 8 ? type - 8 : type;
        points += base == reference::Bishop || base == reference::Rook ? 5 : 1;
    }
    for (int t = 1; t <= 7; ++t)
        points += board.hand[us][t] * (t == reference::Bishop || t == reference::Rook ? 5 : 1);
    return points >= (us == 0 ? 28 : 27) && pieces >= 11 && !board.inCheck(us);
}

Game::Game(std::string const& startSfen)
    : startSfen_(startSfen), board_(Board::fromSfen(startSfen)) {
    // The start position counts as its first occurrence.
    ++seen_[positionKey(board_)];
}

std::string Game::positionCommand() const {
    std::string s = "position sfen " + startSfen_;
    if (!moves_.empty()) {
        s += " moves";
        for (auto const& m : moves_) s += " " + m;
    }
    return s;
}

void Game::play(MoveWord m) {
    moves_.push_back(usiText(m));
    board_ = board_.after(m);
    ++seen_[positionKey(board_)];
}

// at() finds the key, since the constructor and play count each board they set.
int Game::repetitions() const { return seen_.at(positionKey(board_)); }

} // namespace usi_referee
