// The attack tables are zero-initialised static storage that nothing fills before initTable:
// a static initialiser that wrote them would run in an order nobody controls. This executable
// deliberately has no environment that calls initTable first.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "board/attackTables.h"

namespace {

// Tests the object byte by byte, so it serves tables of any element type. T is deduced as the
// whole array type, which makes sizeof cover all entries and not just a pointer.
template <typename T>
bool allZero(T const& table) {
    unsigned char const* bytes = reinterpret_cast<unsigned char const*>(&table);
    for (size_t i = 0; i < sizeof(table); ++i)
        if (bytes[i] != 0) return false;
    return true;
}

TEST(AttackTableStorage, IsZeroUntilInitTableFillsIt) {
    // The flags are computed while this array is initialised, ahead of the initTable call below;
    // each is kept with its table's name so that a failure says which table was written early.
    struct Row {
        char const* name;
        bool zero;
    } before[] = {
        {"RookBlockMask", allZero(RookBlockMask)},
        {"BishopBlockMask", allZero(BishopBlockMask)},
        {"RookAttackIndex", allZero(RookAttackIndex)},
        {"BishopAttackIndex", allZero(BishopAttackIndex)},
        {"RookAttack", allZero(RookAttack)},
        {"BishopAttack", allZero(BishopAttack)},
        {"LanceAttack", allZero(LanceAttack)},
        {"KingAttack", allZero(KingAttack)},
        {"GoldAttack", allZero(GoldAttack)},
        {"SilverAttack", allZero(SilverAttack)},
        {"KnightAttack", allZero(KnightAttack)},
        {"PawnAttack", allZero(PawnAttack)},
        {"RookAttackToEdge", allZero(RookAttackToEdge)},
        {"BishopAttackToEdge", allZero(BishopAttackToEdge)},
        {"LanceAttackToEdge", allZero(LanceAttackToEdge)},
        {"SquareRelation", allZero(SquareRelation)},
        {"BetweenBB", allZero(BetweenBB)},
        {"GoldCheckTable", allZero(GoldCheckTable)},
        {"SilverCheckTable", allZero(SilverCheckTable)},
        {"KnightCheckTable", allZero(KnightCheckTable)},
        {"LanceCheckTable", allZero(LanceCheckTable)},
    };
    for (Row const& row : before)
        EXPECT_TRUE(row.zero) << row.name << " is written before initTable";

    // The tables stay filled for the rest of the process, so the zero checks cannot be moved below
    // this call.
    initTable();
    // These entries can be asked for square by square: even in a corner a king has three steps and
    // a rook two open rays.
    for (Square sq = 0; sq < SquareCount; ++sq) {
        EXPECT_TRUE(KingAttack[sq].isNonEmpty()) << sq;
        EXPECT_TRUE(RookAttackToEdge[sq].isNonEmpty()) << sq;
        EXPECT_TRUE(GoldCheckTable[Black][sq].isNonEmpty()) << sq;
    }
    // Single entries of these two may rightly be zero, such as the relation of a square to itself,
    // or the lance table for Black with the king on rank index 8, where no square lies behind the
    // king. Only the table as a whole can be required to hold something.
    EXPECT_FALSE(allZero(LanceCheckTable));
    EXPECT_FALSE(allZero(SquareRelation));
}

} // namespace
