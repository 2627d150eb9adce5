/*
 * Supplies two kinds of check on a Position: whether its derived fields agree with its board and
 * hands, and whether it is exactly what it was before. The first relies on the engine's
 * recomputation, so the constants behind that are compared with local copies. The second flattens
 * the state into words that can be compared directly.
 */
#include "support/positionCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "board/positionCheck.h"

namespace position_check {

namespace {
// Written out again so that a wrong engine table cannot hide a wrong recomputation.
constexpr int Value[15] = {0, 90, 315, 405, 495, 855, 990, 540, 0, 540, 540, 540, 540, 945, 1395};
// Gold stands at index 4, before bishop and rook, unlike the piece type order, where it comes last
// of the seven.
constexpr int HandBlack[7] = {0, 38, 48, 58, 68, 78, 84};
constexpr int HandWhite[7] = {19, 43, 53, 63, 73, 81, 87};
// The distance between neighbouring bases is the number of such pieces in a set: 98 - 80 = 18 for
// pawns, then 4 for each of lance, knight, silver and gold, and 2 for bishop.
constexpr int SlotBase[2][7] = {{80, 98, 102, 106, 110, 114, 116},
                                {118, 136, 140, 144, 148, 152, 154}};
// Board index base by piece code, Black's pieces then White's.
constexpr int BoardBase[31] = {0,    90,  252,  414,  576, 900, 1224, 738,  0,   738, 738,
                               738,  738, 1062, 1386, 0,   0,   171,  333,  495, 657, 981,
                               1305, 819, 0,    819,  819, 819, 819,  1143, 1467};

std::string engineTablesMismatch() {
    std::ostringstream err;
    for (int pt = 0; pt < 15; ++pt)
        if (PieceScore[pt] != Value[pt]) err << "PieceScore[" << pt << "] differs\n";
    for (int pc = 0; pc < 31; ++pc)
        if (kppArray[pc] != BoardBase[pc]) err << "kppArray[" << pc << "] differs\n";
    for (int hp = 0; hp < 7; ++hp) {
        if (kppHandArray[0][hp] != HandBlack[hp] || kppHandArray[1][hp] != HandWhite[hp])
            err << "kppHandArray[.][" << hp << "] differs\n";
        for (int c = 0; c < 2; ++c)
            if (HandPieceToSquareHand[c][hp] != SlotBase[c][hp])
                err << "HandPieceToSquareHand[" << c << "][" << hp << "] differs\n";
    }
    return err.str();
}
} // namespace

std::string derivedStateMismatch(Position const& pos) {
    // Compared once, at the first call, and put in front of every result, so a wrong table fails
    // each later check too.
    static const std::string tables = engineTablesMismatch();
    return tables + positionMismatch(pos);
}

// Fields are appended in a fixed order, so equal states give equal word lists.
Snapshot snapshot(Position const& pos) {
    Snapshot s;
    auto add = [&](auto const& value) {
        uint32_t w[sizeof(value) / 4 + 1] = {};
        // Copying the bytes allows values of different types to be stored alike without breaking
        // aliasing rules.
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
    // Addresses are included, so a snapshot matches only if unmake returns to the very same state
    // object. Two separately built positions with the same pieces therefore compare unequal.
    add(reinterpret_cast<uintptr_t>(st->prev));
    add(st->sideHand.value());
    add(reinterpret_cast<uintptr_t>(st));
    return s;
}

} // namespace position_check
