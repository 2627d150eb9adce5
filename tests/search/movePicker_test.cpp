// The move picker: over random positions with random (also impossible) hash, killer and counter
// moves, each picker returns exactly its set of moves once each, in its stage order; then
// hand-built cases of the order rules, the partial insertion sort as a pure function, and the
// positions with the most moves, which must fit the buffer.
#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/generateMoves.h"
#include "search/history.h"
#include "search/movePicker.h"
#include "search/thread.h"
#include "support/engineLists.h"
#include "support/generatedSets.h"
#include "support/referenceRules.h"
#include "support/testPositions.h"
#include "support/testThread.h"

namespace {

using engine_lists::sorted;
using generated_sets::expectedFor;

std::vector<Move> drain(MovePicker& mp) {
    std::vector<Move> out;
    for (int i = 0; i < 2 * PickerCapacity; ++i) {
        const Move m = mp.nextMove(false);
        if (m == NoMove) {
            // Exhausted for good.
            for (int k = 0; k < 3; ++k) EXPECT_EQ(mp.nextMove(false), NoMove);
            return out;
        }
        out.push_back(m);
    }
    ADD_FAILURE() << "the picker never ran out of moves";
    return out;
}

std::vector<uint32_t> words(std::vector<Move> const& moves) {
    std::vector<uint32_t> v;
    for (Move m : moves) v.push_back(m.value());
    return v;
}

std::vector<uint32_t> uniqueSorted(std::vector<uint32_t> v) {
    v = sorted(v);
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

std::string usiList(std::vector<Move> const& moves) {
    std::string s;
    for (Move m : moves) s += m.toUSI() + " ";
    return s;
}

template <MoveType MT>
std::vector<uint32_t> engineList(Position const& pos) {
    return sorted(engine_lists::generate<MT>(pos));
}

class PickerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        engine_lists::initEngine();
        thread_ = test_thread::make();
        thread_->replyHistory.clear();
    }
    static void TearDownTestSuite() { test_thread::release(thread_); }

    void SetUp() override {
        for (Search::Stack& f : frames) {
            f = Search::Stack{};
            f.replyScores = thread_->replyHistory.sentinel();
        }
    }

    Position at(std::string const& sfen) {
        Position pos;
        EXPECT_TRUE(pos.set(sfen, thread_.get())) << sfen;
        return pos;
    }
    Move usi(Position const& pos, std::string const& text) {
        for (uint32_t w : engine_lists::generate<AllLegal>(pos))
            if (Move(w).toUSI() == text) return Move(w);
        ADD_FAILURE() << "no legal move " << text;
        return NoMove;
    }

    // The picker's sort key of a quiet move, from the tables.
    int32_t quietKey(Position const& pos, Move m) const {
        const Piece p = pos.movedPiece(m);
        const Square s = m.toSquare();
        return (*ss[-1].replyScores)[p][s] + (*ss[-2].replyScores)[p][s] +
               (*ss[-4].replyScores)[p][s] + thread_->fromToHistory.of(pos.colorToMove(), m);
    }
    static int32_t captureKey(Position const& pos, Move m) {
        return PieceScore[pos.pieceAt(m.toSquare())] - LVATable[m.movedPieceType()];
    }
    int32_t evasionKey(Position const& pos, Move m) const {
        if (m.captures() || m.promotes())
            return CapturePieceScore[pos.pieceAt(m.toSquare())] + (1 << 28) +
                   (m.promotes() ? PromotePieceScore[m.movedPieceType()] : 0);
        return thread_->fromToHistory.of(pos.colorToMove(), m);
    }

    static std::unique_ptr<Thread> thread_;
    Search::Stack frames[10];
    Search::Stack* ss = frames + 5;
};

std::unique_ptr<Thread> PickerTest::thread_;

// ----- random positions -----

class RandomPickers : public PickerTest {
  protected:
    static std::vector<std::string> const& sfens() {
        static const std::vector<std::string> v =
            engine_lists::randomPlayouts(engine_lists::playoutStarts(), 60, 20261230);
        return v;
    }

    // Random history: from-to entries and the three reply slices the frames point at.
    void randomiseTables() {
        for (auto& byOrigin : thread_->fromToHistory.values)
            for (auto& row : byOrigin)
                for (int32_t& v : row) v = static_cast<int32_t>(rng() % 20001) - 10000;
        for (int back : {1, 2, 4}) {
            const int kind = rng() % 4;
            // A real move of the opponent (or our own two plies up), a null move, or none.
            const Square to = static_cast<Square>(rng() % 81);
            const Square from = static_cast<Square>((to + 1 + rng() % 80) % 81);
            const Move m = kind == 0   ? NoMove
                           : kind == 1 ? NullMove
                                       : makeBoardMove(from, to, Silver, NoPieceType, false);
            ss[-back].playedMove = m;
            if (!isRealMove(m)) {
                ss[-back].replyScores = thread_->replyHistory.sentinel();
                continue;
            }
            PieceSquareScores* slice = &thread_->replyHistory[1 + rng() % 30][rng() % 81];
            for (auto& row : slice->values)
                for (int32_t& v : row) v = static_cast<int32_t>(rng() % 40001) - 20000;
            ss[-back].replyScores = slice;
        }
    }

    // A candidate for the hash, killer and counter moves: one of the position's own moves, one
    // seen in another position, a random table word, or none. Killers and counter moves are
    // always quiet moves, as only quiet moves are stored there.
    Move candidate(Position const& pos, reference::Board const& b, bool quietOnly) {
        for (int tries = 0; tries < 20; ++tries) {
            Move m = NoMove;
            switch (rng() % 5) {
            case 0:
                return NoMove;
            case 1:
            case 2: {
                const std::vector<reference::MoveWord> own = b.pseudoLegalMoves();
                if (!own.empty()) m = Move(own[rng() % own.size()]);
                break;
            }
            case 3:
                if (!seen.empty()) m = seen[rng() % seen.size()];
                break;
            default:
                m = expandPackedMove(pos, static_cast<uint16_t>(rng()));
                break;
            }
            if (!quietOnly) return expandPackedMove(pos, m.low16()); // as the table gives it
            if (m != NoMove && !m.capturesOrPromotesPawn()) return m;
        }
        return NoMove;
    }

    void remember(std::vector<Move> const& moves) {
        for (Move m : moves)
            if (!m.capturesOrPromotesPawn() && seen.size() < 4000) seen.push_back(m);
    }

    std::mt19937 rng{20261230};
    std::vector<Move> seen;
};

TEST_F(RandomPickers, MainPickerReturnsEveryPseudoLegalMoveOnceInStageOrder) {
    int positions = 0, withBadCaptures = 0, withKillers = 0;
    for (std::string const& sfen : sfens()) {
        const reference::Board b = reference::Board::fromSfen(sfen);
        if (b.inCheck(b.sideToMove)) continue;
        ++positions;
        const Position pos = at(sfen);
        randomiseTables();
        const Move hash = candidate(pos, b, false);
        Move k0 = candidate(pos, b, true), k1 = candidate(pos, b, true);
        if (k1 == k0) k1 = NoMove; // the killers of a frame are distinct
        ss->killerMoves[0] = k0;
        ss->killerMoves[1] = k1;
        const Move cm = candidate(pos, b, true);
        const Square q = ss[-1].playedMove.toSquare();
        thread_->counterMoveTable[pos.pieceAt(q)][q] = cm;
        const Depth depth = 1 + static_cast<Depth>(rng() % 16);

        MovePicker mp(pos, hash, depth, ss);
        const std::vector<Move> out = drain(mp);
        SCOPED_TRACE(sfen + " hash " + hash.toUSI() + " killers " + k0.toUSI() + " " + k1.toUSI() +
                     " counter " + cm.toUSI() + " got " + usiList(out));

        // The set: everything the three generators write, plus the hash, killer and counter moves
        // that pass.
        const std::vector<uint32_t> caps = expectedFor(CapturesAndPawnPromotions, b);
        std::vector<uint32_t> quiets = expectedFor(QuietsExceptPawnPromotions, b);
        const std::vector<uint32_t> drops = expectedFor(Drops, b);
        quiets.insert(quiets.end(), drops.begin(), drops.end());
        std::vector<uint32_t> expected = caps;
        expected.insert(expected.end(), quiets.begin(), quiets.end());
        const bool hashOk = hash != NoMove && pos.moveIsPseudoLegal(hash, false);
        auto playable = [&](Move m) {
            return m != NoMove && m != hash && pos.moveIsPseudoLegal(m, true) &&
                   pos.pieceAt(m.toSquare()) == NoPiece;
        };
        std::vector<Move> extras;
        if (playable(k0)) extras.push_back(k0);
        if (playable(k1)) extras.push_back(k1);
        if (playable(cm) && cm != k0 && cm != k1) extras.push_back(cm);
        if (hashOk) expected.push_back(hash.value());
        for (Move m : extras) expected.push_back(m.value());
        EXPECT_EQ(sorted(words(out)), uniqueSorted(expected)) << "each move exactly once";

        // The order: hash, good captures best first, killers, counter, quiets, bad captures.
        size_t i = 0;
        if (hashOk) {
            EXPECT_EQ(out.at(i++), hash);
        }
        auto in = [](std::vector<uint32_t> const& set, Move m) {
            return std::find(set.begin(), set.end(), m.value()) != set.end();
        };
        for (int32_t last = INT32_MAX; i < out.size() && in(caps, out[i]) && pos.seeGe(out[i], 0);
             ++i) {
            EXPECT_LE(captureKey(pos, out[i]), last) << out[i].toUSI();
            last = captureKey(pos, out[i]);
        }
        for (Move m : extras) {
            ASSERT_LT(i, out.size());
            EXPECT_EQ(out[i++], m);
        }
        const int32_t limit = -4000 * depth;
        bool belowLimit = false;
        for (int32_t last = INT32_MAX; i < out.size() && in(quiets, out[i]) && !(in(caps, out[i]));
             ++i) {
            const int32_t key = quietKey(pos, out[i]);
            if (key < limit) {
                belowLimit = true;
            } else {
                EXPECT_FALSE(belowLimit) << out[i].toUSI() << " above the limit after one below";
                EXPECT_LE(key, last) << out[i].toUSI();
                last = key;
            }
        }
        int bad = 0;
        for (int32_t last = INT32_MAX; i < out.size(); ++i, ++bad) {
            EXPECT_TRUE(in(caps, out[i]) && !pos.seeGe(out[i], 0)) << out[i].toUSI();
            EXPECT_LE(captureKey(pos, out[i]), last) << out[i].toUSI();
            last = captureKey(pos, out[i]);
        }
        withBadCaptures += bad > 0;
        withKillers += !extras.empty();
        remember(out);
    }
    EXPECT_GT(positions, 300);
    EXPECT_GT(withBadCaptures, 50);
    EXPECT_GT(withKillers, 100);
}

TEST_F(RandomPickers, EvasionPickersReturnTheHashMoveThenEveryEvasionOnce) {
    int positions = 0, withHash = 0;
    for (std::string const& sfen : sfens()) {
        const reference::Board b = reference::Board::fromSfen(sfen);
        if (!b.inCheck(b.sideToMove)) continue;
        const Position pos = at(sfen);
        for (bool quiescence : {false, true}) {
            ++positions;
            randomiseTables();
            // Random moves are seldom possible in check: half the time take an evasion.
            const std::vector<uint32_t> evasions = engineList<CheckEvasions>(pos);
            const Move hash = rng() % 2 && !evasions.empty()
                                  ? Move(evasions[rng() % evasions.size()])
                                  : candidate(pos, b, false);
            ss->killerMoves[0] = candidate(pos, b, true);
            const Depth depth = quiescence ? -static_cast<Depth>(rng() % 10) : 1 + rng() % 10;
            std::unique_ptr<MovePicker> mp =
                quiescence ? std::make_unique<MovePicker>(pos, hash, depth, Square(rng() % 81))
                           : std::make_unique<MovePicker>(pos, hash, depth, ss);
            const std::vector<Move> out = drain(*mp);
            SCOPED_TRACE(sfen + " hash " + hash.toUSI() + " got " + usiList(out));

            std::vector<uint32_t> expected = engineList<CheckEvasions>(pos);
            const bool hashOk = hash != NoMove && pos.moveIsPseudoLegal(hash, false);
            if (hashOk) expected.push_back(hash.value());
            EXPECT_EQ(sorted(words(out)), uniqueSorted(expected));
            for (uint32_t m : engine_lists::expectedAllLegal(b))
                EXPECT_NE(std::find(out.begin(), out.end(), Move(m)), out.end())
                    << "misses the legal " << Move(m).toUSI();

            size_t i = 0;
            if (hashOk) {
                ++withHash;
                EXPECT_EQ(out.at(i++), hash);
            }
            for (int32_t last = INT32_MAX; i < out.size(); ++i) {
                EXPECT_LE(evasionKey(pos, out[i]), last) << out[i].toUSI();
                last = evasionKey(pos, out[i]);
            }
        }
    }
    EXPECT_GT(positions, 100);
    EXPECT_GT(withHash, 20);
}

TEST_F(RandomPickers, QuiescenceAndProbCutPickersReturnExactlyTheirSets) {
    int recaptureCases = 0;
    for (std::string const& sfen : sfens()) {
        const reference::Board b = reference::Board::fromSfen(sfen);
        if (b.inCheck(b.sideToMove)) continue;
        const Position pos = at(sfen);
        const std::vector<uint32_t> caps = expectedFor(CapturesAndPawnPromotions, b);
        const Move hash = candidate(pos, b, false);
        const bool hashOk = hash != NoMove && pos.moveIsPseudoLegal(hash, false);
        SCOPED_TRACE(sfen + " hash " + hash.toUSI());

        { // Captures and pawn promotions, best victim and least valuable attacker first.
            MovePicker mp(pos, hash, -static_cast<Depth>(rng() % 5), Square(0));
            const std::vector<Move> out = drain(mp);
            std::vector<uint32_t> expected = caps;
            if (hashOk) expected.push_back(hash.value());
            EXPECT_EQ(sorted(words(out)), uniqueSorted(expected)) << usiList(out);
            size_t i = 0;
            if (hashOk) {
                EXPECT_EQ(out.at(i++), hash);
            }
            for (int32_t last = INT32_MAX; i < out.size(); ++i) {
                EXPECT_LE(captureKey(pos, out[i]), last) << out[i].toUSI();
                last = captureKey(pos, out[i]);
            }
        }
        { // Below depth -4: the recaptures onto one square only, and never the hash move.
            const Square sq = static_cast<Square>(rng() % 81);
            MovePicker mp(pos, hash, -5 - static_cast<Depth>(rng() % 5), sq);
            const std::vector<Move> out = drain(mp);
            ExtMove list[MoveListCapacity];
            const std::vector<uint32_t> expected =
                sorted(engine_lists::words(list, generateMoves<Recaptures>(list, pos, sq)));
            EXPECT_EQ(sorted(words(out)), expected) << "onto " << sq << ": " << usiList(out);
            recaptureCases += !expected.empty();
            for (size_t i = 1; i < out.size(); ++i)
                EXPECT_LE(captureKey(pos, out[i]), captureKey(pos, out[i - 1]));
        }
        { // ProbCut: the captures whose exchange reaches the threshold.
            const Score threshold = static_cast<Score>(rng() % 1201) - 600;
            MovePicker mp(pos, hash, threshold);
            const std::vector<Move> out = drain(mp);
            std::vector<uint32_t> expected;
            for (uint32_t m : caps)
                if (pos.seeGe(Move(m), threshold)) expected.push_back(m);
            const bool hashTaken =
                hashOk && hash.capturesOrPromotesPawn() && pos.seeGe(hash, threshold);
            if (hashTaken) expected.push_back(hash.value());
            EXPECT_EQ(sorted(words(out)), uniqueSorted(expected))
                << "threshold " << threshold << ": " << usiList(out);
            size_t i = 0;
            if (hashTaken) {
                EXPECT_EQ(out.at(i++), hash);
            }
            for (int32_t last = INT32_MAX; i < out.size(); ++i) {
                EXPECT_LE(captureKey(pos, out[i]), last) << out[i].toUSI();
                last = captureKey(pos, out[i]);
            }
        }
    }
    EXPECT_GT(recaptureCases, 30);
}

// ----- the order rules on hand-built positions -----

// Black to move: the rook takes the free pawn on 2d (a good capture), the bishop can only take
// the knight on 3c by promoting, and the gold on 3b takes back (a losing capture; the plain
// bishop move into the zone is not generated). White's last move was 5b5a.
constexpr const char* OrderSfen = "4k4/6g2/6n2/7p1/9/9/9/1B5R1/4K4 b L 1";

TEST_F(PickerTest, MainOrderIsHashGoodCapturesKillersCounterQuietsBadCaptures) {
    const Position pos = at(OrderSfen);
    const Move hash = usi(pos, "5i4h");
    ss->killerMoves[0] = usi(pos, "L*5e");
    ss->killerMoves[1] = usi(pos, "5i6h");
    ss[-1].playedMove =
        makeBoardMove(makeSquare(File5, Rank2), makeSquare(File5, Rank1), King, NoPieceType, false);
    thread_->counterMoveTable[makePiece(White, King)][makeSquare(File5, Rank1)] = usi(pos, "2h2e");
    thread_->fromToHistory.clear();
    thread_->fromToHistory.of(Black, usi(pos, "8h7g")) = 500;

    MovePicker mp(pos, hash, 3, ss);
    const std::vector<Move> out = drain(mp);
    SCOPED_TRACE(usiList(out));
    std::vector<uint32_t> all = engine_lists::generate<CapturesAndPawnPromotions>(pos);
    for (uint32_t m : engine_lists::generate<QuietsExceptPawnPromotions>(pos)) all.push_back(m);
    for (uint32_t m : engine_lists::generate<Drops>(pos)) all.push_back(m);
    EXPECT_EQ(sorted(words(out)), sorted(all));
    const char* first[] = {"5i4h", "2h2d", "L*5e", "5i6h", "2h2e", "8h7g"};
    for (size_t i = 0; i < std::size(first); ++i) EXPECT_EQ(out.at(i).toUSI(), first[i]) << i;
    EXPECT_EQ(out.back().toUSI(), "8h3c+");
}

TEST_F(PickerTest, HashKillerAndCounterMovesThatFailTheirTestsAreNotReturned) {
    const Position pos = at(OrderSfen);
    const Move capture = usi(pos, "2h2d");
    // The same move written as a quiet move: its destination is occupied now.
    const Move asQuiet =
        makeBoardMove(makeSquare(File2, Rank8), makeSquare(File2, Rank4), Rook, NoPieceType, false);
    const Move silverMove = makeBoardMove(makeSquare(File5, Rank5), makeSquare(File5, Rank4),
                                          Silver, NoPieceType, false); // no silver on 5e
    const Move drop = usi(pos, "L*5e"), king = usi(pos, "5i6h");
    ss[-1].playedMove =
        makeBoardMove(makeSquare(File5, Rank2), makeSquare(File5, Rank1), King, NoPieceType, false);
    thread_->fromToHistory.clear();
    struct Case {
        const char* what;
        Move hash, killer0, killer1, counter;
        std::vector<Move> first;
    } const cases[] = {
        {"impossible hash, occupied killer, counter equal to a killer",
         silverMove,
         asQuiet,
         drop,
         drop,
         {capture, drop}},
        {"killer and counter equal to the hash move",
         drop,
         drop,
         king,
         king,
         {drop, capture, king}},
        {"counter equal to the first killer", NoMove, king, NoMove, king, {capture, king}},
    };
    for (Case const& c : cases) {
        ss->killerMoves[0] = c.killer0;
        ss->killerMoves[1] = c.killer1;
        thread_->counterMoveTable[makePiece(White, King)][makeSquare(File5, Rank1)] = c.counter;
        MovePicker mp(pos, c.hash, 2, ss);
        const std::vector<Move> out = drain(mp);
        SCOPED_TRACE(std::string(c.what) + ": " + usiList(out));
        for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(out.at(i), c.first[i]) << i;
        EXPECT_EQ(std::count(out.begin(), out.end(), drop), 1);
        EXPECT_EQ(std::count(out.begin(), out.end(), king), 1);
        EXPECT_EQ(std::count(out.begin(), out.end(), silverMove), 0);
        EXPECT_EQ(std::count(out.begin(), out.end(), asQuiet), 0);
        EXPECT_EQ(std::count(out.begin(), out.end(), capture), 1);
        EXPECT_EQ(out.size(), uniqueSorted(words(out)).size());
    }
}

TEST_F(PickerTest, InCheckBothPickersGiveHashThenCapturesByValueThenHistory) {
    // The rook on 5c checks; the silver takes it with or without promoting, the gold and a
    // dropped pawn interpose, the king steps aside.
    const Position pos = at("k8/9/4r4/5S3/9/9/9/3G5/4K4 b P 1");
    ASSERT_TRUE(pos.underCheck());
    thread_->fromToHistory.clear();
    thread_->fromToHistory.of(Black, usi(pos, "P*5g")) = 300;
    thread_->fromToHistory.of(Black, usi(pos, "6h5h")) = 200;
    const Move hash = usi(pos, "5i4h");
    const char* first[] = {"5i4h", "4d5c+", "4d5c", "P*5g", "6h5h"};
    for (bool quiescence : {false, true}) {
        std::unique_ptr<MovePicker> mp =
            quiescence ? std::make_unique<MovePicker>(pos, hash, -7, Square(0))
                       : std::make_unique<MovePicker>(pos, hash, 4, ss);
        const std::vector<Move> out = drain(*mp);
        SCOPED_TRACE(usiList(out));
        EXPECT_EQ(sorted(words(out)), engineList<CheckEvasions>(pos));
        for (size_t i = 0; i < std::size(first); ++i) EXPECT_EQ(out.at(i).toUSI(), first[i]) << i;
    }
}

TEST_F(PickerTest, DeepQuiescenceReturnsOnlyRecapturesLeastValuableAttackerFirst) {
    const Position pos = at("k8/9/8p/9/4g3R/4PS3/9/9/K8 b - 1");
    const Move otherCapture = usi(pos, "1e1c+");
    MovePicker mp(pos, otherCapture, -5, makeSquare(File5, Rank5));
    const std::vector<Move> out = drain(mp);
    ASSERT_EQ(out.size(), 3u) << usiList(out);
    // The silver's capture into 5e is outside the zone: one entry, without promotion.
    EXPECT_EQ(out[0].toUSI(), "5f5e");
    EXPECT_EQ(out[1].toUSI(), "4f5e");
    EXPECT_EQ(out[2].toUSI(), "1e5e");
    // At depth -4 the same position gives every capture, the hash move first.
    MovePicker shallow(pos, otherCapture, -4, makeSquare(File5, Rank5));
    const std::vector<Move> all = drain(shallow);
    ASSERT_EQ(all.size(), 4u) << usiList(all);
    EXPECT_EQ(all[0], otherCapture);
}

// ----- the partial insertion sort as a pure function -----

std::vector<ExtMove> withKeys(std::vector<int32_t> const& keys) {
    std::vector<ExtMove> v;
    for (size_t i = 0; i < keys.size(); ++i)
        v.push_back({Move(static_cast<uint32_t>(i + 1)), keys[i]});
    return v;
}

TEST(PartialInsertionSort, WorkedCases) {
    struct Case {
        std::vector<int32_t> keys;
        int limit;
        std::vector<int32_t> sortedKeys;
    } const cases[] = {
        {{10, -5000, -6000, 5}, -4000, {10, 5, -6000, -5000}}, // depth 1
        {{-9000, 3, -8000, 7}, -4000, {7, 3, -9000, -8000}},   // the first entry stays in front
        {{1, 2, 3}, -4000, {3, 2, 1}},
        {{-5000, -6000}, -4000, {-5000, -6000}},
        {{}, 0, {}},
        {{4}, 100, {4}},
    };
    for (Case const& c : cases) {
        std::vector<ExtMove> v = withKeys(c.keys);
        partialInsertionSort(v.data(), v.data() + v.size(), c.limit);
        std::vector<int32_t> got;
        for (ExtMove const& e : v) got.push_back(e.sortKey);
        EXPECT_EQ(got, c.sortedKeys) << c.limit;
    }
}

// Against a plain model: the prefix is the stable descending sort of the first entry and every
// entry at or above the limit; the others follow in some order.
TEST(PartialInsertionSort, PrefixIsTheStableSortOfTheEntriesAboveTheLimit) {
    std::mt19937 rng(5);
    for (int round = 0; round < 2000; ++round) {
        std::vector<int32_t> keys(rng() % 40);
        for (int32_t& k : keys) k = static_cast<int32_t>(rng() % 21) * 1000 - 10000;
        const int limit = -static_cast<int>(rng() % 5) * 4000;
        std::vector<ExtMove> v = withKeys(keys);
        std::vector<ExtMove> model;
        for (size_t i = 0; i < v.size(); ++i)
            if (i == 0 || v[i].sortKey >= limit) model.push_back(v[i]);
        std::stable_sort(model.begin(), model.end(),
                         [](ExtMove a, ExtMove b) { return a.sortKey > b.sortKey; });

        partialInsertionSort(v.data(), v.data() + v.size(), limit);
        for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(v[i].move, model[i].move) << round;
        std::vector<uint32_t> moves;
        for (ExtMove const& e : v) moves.push_back(e.move.value());
        ASSERT_EQ(sorted(moves).size(), keys.size());
        for (size_t i = 0; i < moves.size(); ++i)
            ASSERT_EQ(sorted(moves)[i], i + 1) << "a permutation";
    }
}

TEST(PickBest, TakesTheGreatestKeyEarliestOfEquals) {
    std::vector<ExtMove> v = withKeys({3, 9, 1, 9, 4});
    EXPECT_EQ(pickBest(v.data(), v.data() + v.size()), Move(2u));
    EXPECT_EQ(v[0].move, Move(2u));
    EXPECT_EQ(v[1].move, Move(1u)) << "the swapped-out entry takes the chosen one's place";
    EXPECT_EQ(pickBest(v.data() + 1, v.data() + v.size()), Move(4u));
}

// ----- the buffer holds the largest lists -----

// The losing captures, the quiet moves and the drops of one position share the buffer. A search
// over composed positions found at most 559 of them together (the 593-move position, whose
// plain moves into the zone are not generated); the buffer is sized by a bound instead, and
// AddressSanitizer sees any write past it.
TEST_F(PickerTest, LargestPositionsGiveTheirWholeSet) {
    struct Case {
        const char* sfen;
        size_t badCaptures, load;
    } const cases[] = {
        {test_positions::MostMoves, 0, 559},
        // Composed: 53 losing captures wait at the front while 391 quiet moves and drops follow.
        {"1n+pp+p+p+p+pp/1kS+pSp+R2/+p+p+ppG+p3/1S+pGp+B3/1NNG5/9/7K1/9/9 b RBGSNL2P3l 1", 53, 444},
        // 71 pawn and 71 lance drops (not on the last rank), 62 knight drops, 4 x 79 others and
        // three king steps.
        {"8k/9/9/9/9/9/9/9/K8 b 2R2B4G4S4N4L9P9p 1", 0, 523},
    };
    for (Case const& c : cases) {
        const reference::Board b = reference::Board::fromSfen(c.sfen);
        const Position pos = at(c.sfen);
        const std::vector<uint32_t> caps = expectedFor(CapturesAndPawnPromotions, b);
        std::vector<uint32_t> expected = caps;
        size_t load = 0;
        for (uint32_t m : caps) load += !pos.seeGe(Move(m), 0);
        EXPECT_EQ(load, c.badCaptures) << c.sfen;
        for (MoveType mt : {QuietsExceptPawnPromotions, Drops})
            for (uint32_t m : expectedFor(mt, b)) {
                expected.push_back(m);
                ++load;
            }
        EXPECT_EQ(load, c.load) << c.sfen;
        EXPECT_LE(load, static_cast<size_t>(PickerCapacity));
        MovePicker mp(pos, NoMove, 1, ss);
        const std::vector<Move> out = drain(mp);
        EXPECT_EQ(sorted(words(out)), sorted(expected)) << c.sfen;
        // The losing captures come last, after every quiet move and drop.
        for (size_t i = out.size() - c.badCaptures; i < out.size(); ++i)
            EXPECT_TRUE(out[i].captures() && !pos.seeGe(out[i], 0)) << out[i].toUSI();
    }
}

} // namespace
