// Threads evaluating two different positions that share one evaluation-hash slot, so that
// their stores overwrite and tear each other's entries: every score and every set of sums
// must still be the reference.
#include <atomic>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "evaluate/evaluate.h"
#include "support/evalReference.h"
#include "support/positionCheck.h"
#include "support/referenceRules.h"

namespace {

// Kings on 5a and 5i, a Black silver and a White gold anywhere else, a few pawns and lances in
// Black's hand: enough distinct keys that two of them share a slot at every level.
std::string sfenOf(int silver, int gold, int pawns, int lances) {
    reference::Board b;
    b.square[36] = 16 + reference::King;
    b.square[44] = reference::King;
    b.square[silver] = reference::Silver;
    b.square[gold] = 16 + reference::Gold;
    b.hand[0][reference::Pawn] = pawns;
    b.hand[0][reference::Lance] = lances;
    return b.toSfen();
}

struct SharedSlot {
    std::string a, b;
};

SharedSlot findTwoPositionsInOneSlot() {
    std::unordered_map<std::size_t, std::pair<uint64_t, std::string>> seen;
    for (int pawns = 0; pawns <= 5; ++pawns)
        for (int lances = 0; lances <= 1; ++lances)
            for (int silver = 0; silver < 81; ++silver) {
                // Far from White's king, so that the position is legal with Black to move.
                if (silver % 9 < 2 || silver == 36 || silver == 44) continue;
                for (int gold = 0; gold < 81; ++gold) {
                    if (gold == silver || gold == 36 || gold == 44) continue;
                    std::string const sfen = sfenOf(silver, gold, pawns, lances);
                    Position pos;
                    if (!pos.set(sfen, nullptr)) continue;
                    uint64_t const key = pos.positionKey() >> 1;
                    auto [it, fresh] =
                        seen.try_emplace(EvalHash::slotOf(key), std::make_pair(key, sfen));
                    if (!fresh && it->second.first != key) return {it->second.second, sfen};
                }
            }
    return {};
}

TEST(EvaluateThreads, PositionsSharingASlotAlwaysGetTheReferenceScore) {
    position_check::initTablesOnce();
    SharedSlot const shared = findTwoPositionsInOneSlot();
    ASSERT_FALSE(shared.a.empty()) << "no two positions share a slot";

    eval_reference::RandomTables const tables{21, false};
    std::string const sfens[2] = {shared.a, shared.b};
    Position positions[2];
    EvalTerms expected[2];
    Score expectedScore[2];
    for (int i = 0; i < 2; ++i) {
        reference::Board const ref = reference::Board::fromSfen(sfens[i]);
        tables.fillFor(ref);
        ASSERT_TRUE(positions[i].set(sfens[i], nullptr));
        expected[i] = eval_reference::naiveTerms(ref, tables);
        expectedScore[i] = scoreFromTerms(expected[i], Black);
    }
    ASSERT_NE(expectedScore[0], expectedScore[1]);
    g_evalTable.newGeneration();

    constexpr int Threads = 4;
    constexpr int Rounds = 3000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            Position mine[2] = {positions[0], positions[1]};
            int localWrong = 0;
            for (int r = 0; r < Rounds; ++r) {
                int const i = (r + t) & 1;
                Search::Stack frames[2] = {};
                frames[0].evalTerms.blackKpp.boardTerm = UnevaluatedMark;
                frames[1].evalTerms.blackKpp.boardTerm = UnevaluatedMark;
                Score const s = Search::evaluate(mine[i], &frames[1]);
                EvalTerms const& got = frames[1].evalTerms;
                if (s != expectedScore[i] || got.blackKpp != expected[i].blackKpp ||
                    got.whiteKpp != expected[i].whiteKpp ||
                    got.kkpMaterial != expected[i].kkpMaterial)
                    ++localWrong;
            }
            wrong += localWrong;
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
