// A match between two engine processes, refereed by the tests' reference rules model: every
// move each engine answers is checked legal in the game as the referee keeps it, a "resign"
// only without a legal move, a "win" only when the declaration holds. Games start from
// different short random openings (a fixed seed) and end in mate, resignation, declaration,
// fourfold repetition or the move limit; neither engine may crash or stop answering.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "support/engineProcess.h"
#include "support/referenceRules.h"
#include "support/usiReferee.h"
#include "support/usiSearchChecks.h"

namespace {

using engine_process::EnginePath;
using engine_process::EngineProcess;
using usi_referee::Game;

using usi_search::StartSfen;

enum class Ending { Mate, Resign, Declaration, Repetition, MoveLimit };

struct MatchRules {
    int games;
    int moveLimit;      // plies
    const char* goLine; // what each side is asked for every move
    bool timed;         // the answer must come within the byoyomi and a margin
};

// Plays one game; the engines are given the whole game with each "go". Returns how it ended.
Ending playGame(EngineProcess* engines[2], Game& game, MatchRules const& rules, int number) {
    for (;;) {
        const reference::Board& board = game.board();
        if (game.repetitions() >= 4) return Ending::Repetition;
        if (game.plies() >= rules.moveLimit) return Ending::MoveLimit;
        EngineProcess& e = *engines[game.plies() % 2];
        EXPECT_TRUE(e.send(game.positionCommand()));
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_TRUE(e.send(rules.goLine));
        const auto move = usi_search::nextBestmove(e);
        if (!move) {
            ADD_FAILURE() << "no answer in game " << number << " at ply " << game.plies();
            return Ending::Resign;
        }
        if (rules.timed) {
            const auto used = std::chrono::steady_clock::now() - sent;
            // A generous margin: the programs may run under sanitizers on a loaded machine.
            EXPECT_LT(used, std::chrono::seconds(5)) << "lost on time at ply " << game.plies();
        }
        const std::string wrong = usi_search::judge(board, *move);
        if (!wrong.empty()) {
            ADD_FAILURE() << wrong << " in game " << number << ": " << game.positionCommand();
            return Ending::Resign;
        }
        if (*move == "resign")
            return board.inCheck(board.sideToMove) ? Ending::Mate : Ending::Resign;
        if (*move == "win") return Ending::Declaration;
        game.play(*usi_referee::legalMove(board, *move));
    }
}

void playMatch(MatchRules const& rules) {
    EngineProcess black(EnginePath), white(EnginePath);
    ASSERT_TRUE(engine_process::startSession(black, usi_search::smallEngine()));
    ASSERT_TRUE(engine_process::startSession(white, usi_search::smallEngine()));
    EngineProcess* engines[2] = {&black, &white};
    std::mt19937 random(20261230);
    int endings[5] = {};
    for (int g = 0; g < rules.games; ++g) {
        for (EngineProcess* e : engines) ASSERT_TRUE(e->send("usinewgame"));
        Game game(StartSfen);
        // A short random opening, so that the deterministic engines play different games.
        const int openingPlies = 2 + g % 7;
        for (int i = 0; i < openingPlies; ++i) {
            const auto moves = game.board().legalMoves();
            game.play(moves[random() % moves.size()]);
        }
        // Swap colours every other game.
        if (g % 2) std::swap(engines[0], engines[1]);
        const Ending ending = playGame(engines, game, rules, g);
        endings[int(ending)]++;
        if (g % 2) std::swap(engines[0], engines[1]);
        for (EngineProcess* e : engines) ASSERT_TRUE(e->send("gameover draw"));
        if (::testing::Test::HasFailure()) break;
    }
    for (EngineProcess* e : engines) {
        EXPECT_EQ(usi_search::bestmovesBeforeReadyok(*e), 0);
        ASSERT_TRUE(e->send("quit"));
        EXPECT_EQ(e->waitExit(), 0);
    }
    int total = 0;
    for (int n : endings) total += n;
    EXPECT_EQ(total, rules.games);
    ::testing::Test::RecordProperty("mates", endings[0]);
    ::testing::Test::RecordProperty("resignations", endings[1]);
    ::testing::Test::RecordProperty("declarations", endings[2]);
    ::testing::Test::RecordProperty("repetitions", endings[3]);
    ::testing::Test::RecordProperty("move_limits", endings[4]);
}

TEST(SelfPlay, ShallowGamesAreLegalToTheEnd) { playMatch({24, 160, "go depth 1", false}); }

TEST(SelfPlay, ByoyomiGamesAnswerInTime) {
    playMatch({1, 16, "go btime 0 wtime 0 byoyomi 100", true});
}

} // namespace
