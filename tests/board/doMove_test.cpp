#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "board/position.h"
#include "support/engineSetup.h"
#include "support/positionCheck.h"
#include "support/referenceRules.h"
#include "support/testPositions.h"

namespace {

using position_check::derivedStateMismatch;
using position_check::snapshot;

[[maybe_unused]] auto* const engine = test_support::addEngineEnvironment();

using position_check::fromSFEN;

// Every legal move, found without a generator: every move word that can exist is rebuilt in
// the position and kept when the position's own tests accept it.
std::vector<uint32_t> legalMovesByTrial(Position const& pos) {
    std::vector<uint32_t> moves;
    Bitboard pinned = pos.hiddenCheckers<true, true>();
    for (uint32_t from = 0; from <= 87; ++from)
        for (uint32_t to = 0; to < 81; ++to)
            for (uint32_t promote : {0u, PromotionBit}) {
                Move m = expandPackedMove(pos, static_cast<uint16_t>(to | from << 7 | promote));
                if (m == NoMove || !pos.moveIsPseudoLegal(m, true)) continue;
                if (pos.pseudoLegalMoveIsLegal<false, false>(m, pinned)) moves.push_back(m.value());
            }
    std::sort(moves.begin(), moves.end());
    return moves;
}

std::vector<uint32_t> referenceLegalMoves(Position const& pos) {
    auto moves = reference::Board::fromSfen(pos.toSFEN()).legalMoves();
    std::sort(moves.begin(), moves.end());
    return moves;
}

// The moves only in `mine` and only in `theirs`, as USI text.
std::string describeDifference(std::vector<uint32_t> const& mine,
                               std::vector<uint32_t> const& theirs) {
    std::string out;
    for (uint32_t w : mine)
        if (!std::binary_search(theirs.begin(), theirs.end(), w))
            out += "extra " + Move(w).toUSI() + " " + std::to_string(w) + "\n";
    for (uint32_t w : theirs)
        if (!std::binary_search(mine.begin(), mine.end(), w))
            out += "missing " + Move(w).toUSI() + " " + std::to_string(w) + "\n";
    return out;
}

// The board and hands of pos equal those of the reference board.
std::string sameBoard(Position const& pos, reference::Board const& ref) {
    std::string err;
    for (Square sq = 0; sq < 81; ++sq)
        if (pos.pieceAt(sq) != ref.square[sq]) err += "square " + std::to_string(sq) + "\n";
    constexpr HandPiece KindOfType[8] = {0,          HandPawn,   HandLance, HandKnight,
                                         HandSilver, HandBishop, HandRook,  HandGold};
    for (Color c : {Black, White})
        for (int t = 1; t <= 7; ++t)
            if (pos.handOf(c).countOf(KindOfType[t]) != ref.hand[c][t])
                err += "hand " + std::to_string(c) + " type " + std::to_string(t) + "\n";
    if (pos.colorToMove() != ref.sideToMove) err += "side\n";
    return err;
}

// The CheckInfo against its definitions: a square is a check target of a type exactly when a
// piece of ours of that type standing there would attack the enemy king; the pinned and
// discovering pieces are the lone blockers that hiddenCheckers finds.
void checkCheckInfo(Position const& pos, CheckInfo const& ci) {
    Color us = pos.colorToMove();
    Square eksq = pos.kingSq(us ^ 1);
    for (PieceType pt = Pawn; pt <= PromotedRook; ++pt)
        for (Square s = 0; s < 81; ++s)
            ASSERT_EQ(ci.checkTargets[pt].isSet(s),
                      pt != King && Position::attacksFrom(pt, us, s, pos.occupied()).isSet(eksq))
                << pt << " " << s;
    Bitboard pinned = pos.hiddenCheckers<true, true>();
    Bitboard discoverers = pos.hiddenCheckers<false, true>();
    ASSERT_EQ(ci.pinnedOwn, pinned);
    ASSERT_EQ(ci.discoverers, discoverers);
    // A pinned piece, lifted off the board, uncovers an attack on our king.
    for (Square s = 0; s < 81; ++s) {
        if (!pos.colorBB(us).isSet(s) || s == pos.kingSq(us)) continue;
        Bitboard lifted = pos.occupied().andNot(SetMaskBB[s]);
        Bitboard sliders = (pos.typeBB(Lance) | pos.typeBB(Bishop) | pos.typeBB(Rook) |
                            pos.typeBB(PromotedBishop) | pos.typeBB(PromotedRook)) &
                           pos.colorBB(us ^ 1);
        bool uncovers = (pos.attackersTo(us ^ 1, pos.kingSq(us), lifted) & sliders)
                            .andNot(pos.attackersTo(us ^ 1, pos.kingSq(us), pos.occupied()))
                            .isNonEmpty();
        ASSERT_EQ(pinned.isSet(s), uncovers) << "square " << s;
    }
}

struct Coverage {
    int moves = 0, drops = 0, promotions = 0, captures = 0, pawnTakesPawn = 0, promotedCaptured = 0,
        kingMoves = 0, kingCaptures = 0, checks = 0, nullMoves = 0;
};

// Makes m on pos and checks everything that making it must do, then unmakes it (when `undo`)
// and checks that everything is back bit for bit.
void makeAndCheck(Position& pos, Move m, StateInfo& st, Coverage& cov, bool undo) {
    auto before = snapshot(pos);
    StateInfo const prev = *pos.state();
    EvalList const listBefore = pos.evalList();
    reference::Board ref = reference::Board::fromSfen(pos.toSFEN());
    Color us = pos.colorToMove();
    uint64_t nodes = pos.nodeCount();
    int ply = pos.ply();
    CheckInfo ci(pos);
    bool givesCheck = pos.moveGivesCheck(m, ci);
    checkCheckInfo(pos, ci);

    pos.doMove(m, st, ci, givesCheck);
    ASSERT_EQ(derivedStateMismatch(pos), "") << m.toUSI() << " after " << ref.toSfen();
    ASSERT_EQ(sameBoard(pos, ref.after(m.value())), "") << m.toUSI();
    EXPECT_EQ(pos.state(), &st);
    EXPECT_EQ(st.prev->boardKey, prev.boardKey);
    EXPECT_EQ(pos.underCheck(), givesCheck) << m.toUSI();
    EXPECT_EQ(pos.nodeCount(), nodes + 1);
    EXPECT_EQ(pos.ply(), ply + 1);
    EXPECT_EQ(st.pliesSinceNull, prev.pliesSinceNull + 1);
    EXPECT_EQ(st.consecutiveChecks[us], givesCheck ? prev.consecutiveChecks[us] + 2 : 0);
    EXPECT_EQ(st.consecutiveChecks[us ^ 1], prev.consecutiveChecks[us ^ 1]);

    // The change record names the changed entries with their views before and after.
    ChangedEntries const& ch = st.changed;
    bool king = !m.dropsPiece() && m.movedPieceType() == King;
    EXPECT_EQ(ch.count, m.captures() ? 2u : 1u);
    for (int i = king ? 1 : 0; i < static_cast<int>(ch.count); ++i) {
        int e = ch.entryIndex[i];
        ASSERT_TRUE(e >= 0 && e < EvalListLength);
        EXPECT_EQ(ch.changes[i].oldBlack, listBefore.blackIndex[e]);
        EXPECT_EQ(ch.changes[i].oldWhite, listBefore.whiteIndex[e]);
        EXPECT_EQ(ch.changes[i].newBlack, pos.evalList().blackIndex[e]);
        EXPECT_EQ(ch.changes[i].newWhite, pos.evalList().whiteIndex[e]);
    }
    if (m.captures()) {
        EXPECT_GT(pos.evalList().entrySlot[ch.entryIndex[1]], 80);
    }
    if (!king) {
        EXPECT_EQ(pos.evalList().entrySlot[ch.entryIndex[0]], m.toSquare());
    }

    ++cov.moves;
    cov.drops += m.dropsPiece();
    cov.promotions += m.promotes();
    cov.captures += m.captures();
    cov.pawnTakesPawn += m.movedPieceType() == Pawn && m.capturedPieceType() == Pawn;
    cov.promotedCaptured += m.capturedPieceType() > King;
    cov.kingMoves += king;
    cov.kingCaptures += king && m.captures();
    cov.checks += givesCheck;

    if (undo) {
        pos.undoMove(m);
        ASSERT_EQ(snapshot(pos), before) << "undo " << m.toUSI();
        EXPECT_EQ(pos.nodeCount(), nodes + 1);
    }
}

void nullMoveAndCheck(Position& pos, Coverage& cov) {
    auto before = snapshot(pos);
    HashKey key = pos.positionKey();
    Color us = pos.colorToMove();
    int32_t const opponentChecks = pos.state()->consecutiveChecks[us ^ 1];
    StateInfo backup;
    pos.doNullMove<true>(backup);
    ASSERT_EQ(derivedStateMismatch(pos), "");
    EXPECT_EQ(pos.positionKey(), key ^ 1);
    EXPECT_EQ(pos.state()->pliesSinceNull, 0);
    EXPECT_EQ(pos.state()->consecutiveChecks[us ^ 1], 0);
    pos.doNullMove<false>(backup);
    ASSERT_EQ(derivedStateMismatch(pos), "");
    EXPECT_EQ(pos.positionKey(), key);
    // Everything is back bit for bit except the opponent's check counter, which the pass leaves
    // at 0: put the old count back and compare the whole position exactly.
    StateInfo* st = pos.state();
    EXPECT_EQ(st->consecutiveChecks[us ^ 1], 0);
    st->consecutiveChecks[us ^ 1] = opponentChecks;
    EXPECT_EQ(snapshot(pos), before);
    ++cov.nullMoves;
}

TEST(DoMove, RandomPlayoutsKeepEveryDerivedFieldExact) {
    test_support::FullPositionChecks everyMove;
    char const* starts[] = {
        DefaultStartPositionSFEN,
        test_positions::MiddleGame,
        test_positions::Opening,
        test_positions::MostMoves,
        "+l+n+s+b+r+p2k/9/9/9/9/9/9/9/+L+N+S+B+R+P2K b 2G2g 1",
        "ln1g3nl/1ks1g1r2/1ppp1s1pp/p3ppp2/9/P1PPP1P1P/1PS2PN2/1KG1G2R1/LN1S4L w Bb 40",
    };
    std::mt19937 rng(20261226);
    Coverage cov;
    for (char const* start : starts) {
        Position pos = fromSFEN(start);
        std::vector<StateInfo> states(400); // addresses stay fixed: no reallocation
        std::vector<Move> played;
        std::vector<position_check::Snapshot> snaps;
        for (int ply = 0; ply < 300; ++ply) {
            auto moves = legalMovesByTrial(pos);
            ASSERT_EQ(describeDifference(moves, referenceLegalMoves(pos)), "") << pos.toSFEN();
            if (moves.empty()) break; // mated
            // Try a few other moves in and out, then play one, preferring captures.
            for (int k = 0; k < 3; ++k) {
                StateInfo st;
                makeAndCheck(pos, Move(moves[rng() % moves.size()]), st, cov, true);
                if (HasFatalFailure()) return;
            }
            std::vector<uint32_t> captures;
            for (uint32_t w : moves)
                if (Move(w).captures()) captures.push_back(w);
            Move m = !captures.empty() && rng() % 2 ? Move(captures[rng() % captures.size()])
                                                    : Move(moves[rng() % moves.size()]);
            if (!pos.underCheck() && rng() % 8 == 0) nullMoveAndCheck(pos, cov);
            snaps.push_back(snapshot(pos));
            makeAndCheck(pos, m, states[played.size()], cov, false);
            if (HasFatalFailure()) return;
            played.push_back(m);
        }
        // Unwind the whole game: every earlier state comes back bit for bit.
        while (!played.empty()) {
            pos.undoMove(played.back());
            played.pop_back();
            ASSERT_EQ(snapshot(pos), snaps.back());
            snaps.pop_back();
        }
        EXPECT_EQ(pos.toSFEN(), fromSFEN(start).toSFEN());
    }
    // The playouts met every kind of move that the record and the keys treat apart.
    EXPECT_GT(cov.moves, 5000);
    EXPECT_GT(cov.drops, 20);
    EXPECT_GT(cov.promotions, 20);
    EXPECT_GT(cov.pawnTakesPawn, 5);
    EXPECT_GT(cov.promotedCaptured, 5);
    EXPECT_GT(cov.kingMoves, 20);
    EXPECT_GT(cov.kingCaptures, 2);
    EXPECT_GT(cov.checks, 20);
    EXPECT_GT(cov.nullMoves, 20);
}

// Named cases of what a move must record, each from a position built for it.
TEST(DoMove, PawnPushFromTheStart) {
    Position pos = fromSFEN(DefaultStartPositionSFEN);
    HashKey key = pos.state()->boardKey;
    StateInfo st;
    pos.doMove(makeBoardMove(60, 59, Pawn, 0, false), st);
    EXPECT_EQ(pos.pieceAt(59), makePiece(Black, Pawn));
    EXPECT_EQ(pos.pieceAt(60), NoPiece);
    EXPECT_EQ(st.boardKey,
              (key + Position::zobrist_[Pawn][59][Black] - Position::zobrist_[Pawn][60][Black]) ^
                  1);
    EXPECT_EQ(pos.ply(), 1);
    EXPECT_EQ(st.pliesSinceNull, 1);
    EXPECT_FALSE(pos.underCheck());
    EXPECT_EQ(st.consecutiveChecks[Black], 0);
    EXPECT_EQ(st.consecutiveChecks[White], 0);
}

TEST(DoMove, PromotingSilverTakesAPromotedRook) {
    // Black silver on 3d (square 21) takes the White dragon on 2c (square 11), promoting.
    Position pos = fromSFEN("4k4/9/7+r1/6S2/9/9/9/9/4K4 b - 1");
    Score before = pos.state()->material;
    StateInfo st;
    pos.doMove(makeBoardMove(21, 11, Silver, PromotedRook, true), st);
    EXPECT_EQ(pos.handOf(Black).countOf(HandRook), 1);
    EXPECT_EQ(st.material - before,
              CapturePieceScore[PromotedRook] + PieceScore[PromotedSilver] - PieceScore[Silver]);
    EXPECT_EQ(st.changed.count, 2u);
    EXPECT_EQ(derivedStateMismatch(pos), "");
}

TEST(DoMove, KingMovesLeaveNoListChangeForTheKing) {
    Position pos = fromSFEN("4k4/9/9/9/9/9/9/4p4/4K4 b - 1");
    StateInfo st;
    st.changed.entryIndex[0] = -7; // must stay as it was
    st.changed.changes[0] = {-1, -2, -3, -4};
    pos.doMove(makeBoardMove(44, 53, King, 0, false), st); // K6i
    EXPECT_EQ(st.changed.count, 1u);
    EXPECT_EQ(st.changed.entryIndex[0], -7);
    EXPECT_EQ(st.changed.changes[0].oldWhite, -4);
    pos.undoMove(makeBoardMove(44, 53, King, 0, false));
    // Taking the pawn on 5h records the pawn alone, as change 1.
    StateInfo st2;
    st2.changed.entryIndex[0] = -7;
    pos.doMove(makeBoardMove(44, 43, King, Pawn, false), st2);
    EXPECT_EQ(st2.changed.count, 2u);
    EXPECT_EQ(st2.changed.entryIndex[0], -7);
    EXPECT_EQ(st2.changed.changes[1].newBlack, 1); // Black's first hand pawn
    EXPECT_EQ(st2.changed.changes[1].newWhite, 20);
    EXPECT_EQ(derivedStateMismatch(pos), "");
}

TEST(DoMove, CheckingDropsCountConsecutiveChecks) {
    Position pos = fromSFEN("4k4/9/9/9/9/9/9/9/4K4 b 2G 1");
    StateInfo st[4];
    pos.doMove(makeDropMove(Gold, 37), st[0]); // G*5b, check
    EXPECT_EQ(pos.checkingPieces(), SetMaskBB[37]);
    EXPECT_EQ(st[0].consecutiveChecks[Black], 2);
    pos.doMove(makeBoardMove(36, 37, King, Gold, false), st[1]); // Kx5b
    EXPECT_EQ(st[1].consecutiveChecks[White], 0);
    pos.doMove(makeDropMove(Gold, 38), st[2]); // G*5c, check
    EXPECT_EQ(st[2].consecutiveChecks[Black], 4);
    pos.doMove(makeBoardMove(37, 27, King, 0, false), st[3]); // K4a
    StateInfo quiet;
    pos.doMove(makeBoardMove(44, 53, King, 0, false), quiet); // K6i
    EXPECT_EQ(quiet.consecutiveChecks[Black], 0);
}

TEST(DoMove, DiscoveredChecksAlongFileRankAndDiagonal) {
    struct Row {
        char const* sfen;
        Move move;
        Bitboard checkers;
    } rows[] = {
        // Black rook 5i, silver 5e, White king 5a: the silver steps off the file.
        {"4k4/9/9/9/4S4/9/9/9/3K1R3 b - 1", makeBoardMove(40, 48, Silver, 0, false), {}},
        {"4k4/9/9/9/4S4/9/9/9/K3R4 b - 1", makeBoardMove(40, 48, Silver, 0, false), SetMaskBB[44]},
        // Moving along the file uncovers nothing.
        {"4k4/9/9/9/4G4/9/9/9/K3R4 b - 1", makeBoardMove(40, 41, Gold, 0, false), {}},
        // The silver checks by itself and uncovers the rook: double check.
        {"4k4/9/4S4/9/9/9/9/9/K3R4 b - 1", makeBoardMove(38, 28, Silver, 0, true),
         SetMaskBB[28] | SetMaskBB[44]},
        // Along a rank: rook 9a, gold 7a, White king 1a.
        {"R1G5k/9/9/9/9/9/9/9/K8 b - 1", makeBoardMove(54, 55, Gold, 0, false), SetMaskBB[72]},
        // Along a diagonal: bishop 9i, knight 5e, White king 1a.
        {"8k/9/9/9/4N4/9/9/9/B3K4 b - 1", makeBoardMove(40, 47, Knight, 0, false), SetMaskBB[80]},
        // A lance behind the silver on the file: the lance checks once the silver steps aside.
        {"4k4/9/9/9/4S4/9/4L4/9/K8 b - 1", makeBoardMove(40, 48, Silver, 0, false), SetMaskBB[42]},
        // The own king is the lone piece between the rook 9a and the White king 1a.
        {"R3K3k/9/9/9/9/9/9/9/9 b - 1", makeBoardMove(36, 37, King, 0, false), SetMaskBB[72]},
        {"R3K3k/9/9/9/9/9/9/9/9 b - 1", makeBoardMove(36, 27, King, 0, false), {}},
    };
    for (auto const& r : rows) {
        Position pos = fromSFEN(r.sfen);
        CheckInfo ci(pos);
        StateInfo st;
        bool gives = pos.moveGivesCheck(r.move, ci);
        EXPECT_EQ(gives, r.checkers.isNonEmpty()) << r.sfen;
        pos.doMove(r.move, st, ci, gives);
        EXPECT_EQ(pos.checkingPieces(), r.checkers) << r.sfen;
        EXPECT_EQ(derivedStateMismatch(pos), "") << r.sfen;
    }
}

TEST(DoMove, PrefetchWithoutATableDoesNothing) {
    // No table is allocated in this executable; making moves and null moves must not touch it.
    Position pos = fromSFEN(DefaultStartPositionSFEN);
    StateInfo st, backup;
    pos.doMove(makeBoardMove(60, 59, Pawn, 0, false), st);
    pos.doNullMove<true>(backup);
    pos.doNullMove<false>(backup);
    pos.undoMove(makeBoardMove(60, 59, Pawn, 0, false));
    EXPECT_EQ(pos.positionKey(), 16732684942872435170ull);
}

} // namespace
