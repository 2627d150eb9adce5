#include "support/positionCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <sstream>

namespace position_check {

Position fromSFEN(std::string const& sfen) {
    Position pos;
    EXPECT_TRUE(pos.set(sfen, nullptr)) << sfen;
    return pos;
}

void initTablesOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        initTable();
        Position::initZobrist();
    });
}

namespace {
// Written out again so that a wrong engine table cannot hide a wrong material sum.
constexpr int Value[15] = {0, 90, 315, 405, 495, 855, 990, 540, 0, 540, 540, 540, 540, 945, 1395};
constexpr int HandKindType[7] = {1, 2, 3, 4, 7, 5, 6}; // pawn lance knight silver gold bishop rook
constexpr int HandBlack[7] = {0, 38, 48, 58, 68, 78, 84};
constexpr int HandWhite[7] = {19, 43, 53, 63, 73, 81, 87};
constexpr int SlotBase[2][7] = {{80, 98, 102, 106, 110, 114, 116},
                                {118, 136, 140, 144, 148, 152, 154}};
// Board index base by piece type for Black and White.
constexpr int BoardBlack[15] = {0, 90,  252, 414, 576, 900,  1224, 738,
                                0, 738, 738, 738, 738, 1062, 1386};
constexpr int BoardWhite[15] = {0, 171, 333, 495, 657, 981,  1305, 819,
                                0, 819, 819, 819, 819, 1143, 1467};

int blackView(int pc, int sq) {
    return (pc >> 4) == 0 ? BoardBlack[pc & 15] + sq : BoardWhite[pc & 15] + sq;
}
int whiteView(int pc, int sq) {
    return (pc >> 4) == 0 ? BoardWhite[pc & 15] + 80 - sq : BoardBlack[pc & 15] + 80 - sq;
}
} // namespace

std::string derivedStateMismatch(Position const& pos) {
    std::ostringstream err;
    Bitboard type[15], color[2];
    int kings[2] = {-1, -1}, kingCount[2] = {0, 0};
    HashKey boardKey = 0;
    long material = 0;
    for (Square sq = 0; sq < 81; ++sq) {
        Piece pc = pos.pieceAt(sq);
        if (pc == 0) continue;
        int pt = pc & 15, c = pc >> 4;
        if (pt < 1 || pt > 14 || c > 1) {
            err << "bad piece code " << pc << " on " << sq << "\n";
            continue;
        }
        type[0].set(sq);
        type[pt].set(sq);
        color[c].set(sq);
        boardKey += Position::zobrist_[pt][sq][c];
        material += (c == 0 ? 1 : -1) * Value[pt];
        if (pt == 8) {
            kings[c] = sq;
            ++kingCount[c];
        }
    }
    for (int pt = 0; pt < 15; ++pt)
        if (!(pos.typeBB(pt) == type[pt])) err << "typeBB[" << pt << "] differs\n";
    for (int c = 0; c < 2; ++c)
        if (!(pos.colorBB(c) == color[c])) err << "colorBB[" << c << "] differs\n";
    if (!(pos.goldLikeBB() == (type[7] | type[9] | type[10] | type[11] | type[12])))
        err << "goldLikeBB differs\n";
    for (int c = 0; c < 2; ++c) {
        if (kingCount[c] != 1)
            err << "colour " << c << " has " << kingCount[c] << " kings\n";
        else if (pos.kingSq(c) != kings[c])
            err << "kingSq[" << c << "] differs\n";
    }

    HashKey handKey = 0;
    for (int c = 0; c < 2; ++c)
        for (int hp = 0; hp < 7; ++hp) {
            int n = pos.handOf(c).countOf(hp);
            handKey += Position::zobHand_[hp][c] * static_cast<HashKey>(n);
            material += (c == 0 ? 1 : -1) * n * Value[HandKindType[hp]];
        }
    if (pos.colorToMove() == 1) boardKey ^= 1;
    StateInfo const* st = pos.state();
    if (st->boardKey != boardKey) err << "boardKey differs\n";
    if (st->handKey != handKey) err << "handKey differs\n";
    if (pos.positionKey() != boardKey + handKey) err << "positionKey differs\n";
    if (st->material != material) err << "material " << st->material << " vs " << material << "\n";
    if (!(st->sideHand == pos.handOf(pos.colorToMove()))) err << "sideHand differs\n";

    // Checking pieces: every enemy piece whose attack set, over the real occupancy, holds our
    // king square.
    if (kingCount[0] == 1 && kingCount[1] == 1) {
        int us = pos.colorToMove(), them = us ^ 1;
        Bitboard checkers;
        for (Square sq = 0; sq < 81; ++sq) {
            Piece pc = pos.pieceAt(sq);
            if (pc == 0 || (pc >> 4) != them || (pc & 15) == 8) continue;
            if (Position::attacksFrom(pc & 15, them, sq, type[0]).isSet(kings[us]))
                checkers.set(sq);
        }
        if (!(st->checkingPieces == checkers)) err << "checkingPieces differ\n";
    }

    // Evaluation list: every non-king piece exactly once, views and slots by the formulas.
    EvalList const& list = pos.evalList();
    std::vector<int> seen(38, 0);
    int pieces = 0;
    auto expectEntry = [&](int slot, int bv, int wv) {
        int e = list.slotEntry[slot];
        if (e < 0 || e >= 38) {
            err << "slot " << slot << " holds entry " << e << "\n";
            return;
        }
        ++seen[e];
        ++pieces;
        if (list.entrySlot[e] != slot) err << "entrySlot[" << e << "] != " << slot << "\n";
        if (list.blackIndex[e] != bv) err << "blackIndex[" << e << "] at slot " << slot << "\n";
        if (list.whiteIndex[e] != wv) err << "whiteIndex[" << e << "] at slot " << slot << "\n";
    };
    for (Square sq = 0; sq < 81; ++sq) {
        Piece pc = pos.pieceAt(sq);
        if (pc != 0 && (pc & 15) != 8) expectEntry(sq, blackView(pc, sq), whiteView(pc, sq));
    }
    for (int c = 0; c < 2; ++c)
        for (int hp = 0; hp < 7; ++hp)
            for (int k = 1; k <= pos.handOf(c).countOf(hp); ++k)
                expectEntry(SlotBase[c][hp] + k, (c == 0 ? HandBlack : HandWhite)[hp] + k,
                            (c == 0 ? HandWhite : HandBlack)[hp] + k);
    for (int e = 0; e < 38; ++e) {
        if (seen[e] > 1) err << "entry " << e << " stands for " << seen[e] << " pieces\n";
        if (seen[e] == 0 && e >= pieces &&
            (list.blackIndex[e] != 0 || list.whiteIndex[e] != 0 || list.entrySlot[e] != 0))
            err << "unused entry " << e << " is not zero\n";
    }
    return err.str();
}

Snapshot snapshot(Position const& pos) {
    Snapshot s;
    auto add = [&](auto const& value) {
        uint32_t w[sizeof(value) / 4 + 1] = {};
        std::memcpy(w, &value, sizeof(value));
        s.words.insert(s.words.end(), w, w + sizeof(value) / 4);
    };
    for (int pt = 0; pt < 15; ++pt) add(pos.typeBB(pt));
    add(pos.colorBB(0));
    add(pos.colorBB(1));
    add(pos.goldLikeBB());
    for (Square sq = 0; sq < 81; ++sq) add(pos.pieceAt(sq));
    add(pos.kingSq(0));
    add(pos.kingSq(1));
    add(pos.handOf(0).value());
    add(pos.handOf(1).value());
    add(pos.colorToMove());
    add(pos.ply());
    EvalList const& list = pos.evalList();
    add(list.blackIndex);
    add(list.whiteIndex);
    add(list.entrySlot);
    // Only the occupied slots are defined.
    for (int e = 0; e < 38; ++e)
        if (list.blackIndex[e] != 0) add(list.slotEntry[list.entrySlot[e]]);
    StateInfo const* st = pos.state();
    add(st->material);
    add(st->pliesSinceNull);
    add(st->consecutiveChecks);
    add(st->boardKey);
    add(st->handKey);
    add(st->checkingPieces);
    add(reinterpret_cast<uintptr_t>(st->prev));
    add(st->sideHand.value());
    add(reinterpret_cast<uintptr_t>(st));
    return s;
}

} // namespace position_check
