#include "evaluate/evaluate.h"

#include <cassert>

#include "evaluate/kppSum.h"

// Table contents are arbitrary: every sum of KKP and KK terms, every update of a frame's sums
// and the material term wrap modulo 2^32 instead of overflowing. Wrapping keeps full and
// incremental sums identical (both are sums in the same ring); scoreFromTerms then clamps.
namespace {

constexpr int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t wrapMul32(int32_t a) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) << 5);
}
constexpr TermPair operator+(TermPair a, TermPair b) {
    return {wrapAdd(a.boardTerm, b.boardTerm), wrapAdd(a.turnTerm, b.turnTerm)};
}
constexpr TermPair operator-(TermPair a, TermPair b) {
    return {wrapSub(a.boardTerm, b.boardTerm), wrapSub(a.turnTerm, b.turnTerm)};
}

template <typename T>
constexpr TermPair pairOf(T const* p) {
    return {p[BoardTerm], p[TurnTerm]};
}

// Sum of KPP[k][list[i]][list[j]] over all pairs j < i. At most 703 x 2^15: no overflow.
TermPair kppAllPairs(Square k, int32_t const* list) {
    TermPair sum{0, 0};
    for (int i = 1; i < EvalListLength; ++i) {
        TermPair const row = kppSumFirst(Evaluater::KPP[k][list[i]], list, i);
        sum.boardTerm += row.boardTerm;
        sum.turnTerm += row.turnTerm;
    }
    return sum;
}

// KK[bk][wk] + the KKP terms of every black view, and the material.
TermPair kkpFromBlack(Square bk, Square wk, int32_t const* blackList, Score material) {
    TermPair sum = pairOf(Evaluater::KK[bk][wk]);
    for (int i = 0; i < EvalListLength; ++i)
        sum = sum + pairOf(Evaluater::KKP[bk][wk][blackList[i]]);
    sum.boardTerm = wrapAdd(sum.boardTerm, wrapMul32(material));
    return sum;
}

// The same from White's side (the king squares mirrored, white views): the board terms
// change sign, the turn terms do not.
TermPair kkpFromWhite(Square bk, Square wk, int32_t const* whiteList, Score material) {
    TermPair sum{0, 0};
    for (int i = 0; i < EvalListLength; ++i)
        sum = sum + pairOf(Evaluater::KKP[inverse(wk)][inverse(bk)][whiteList[i]]);
    TermPair const kk = pairOf(Evaluater::KK[bk][wk]);
    return {wrapSub(wrapAdd(kk.boardTerm, wrapMul32(material)), sum.boardTerm),
            wrapAdd(kk.turnTerm, sum.turnTerm)};
}

// With `list` in its current state, where the changed entry holds `now`: the change of the
// sum over every pair with that entry, between the list holding `before` there and the list
// holding `now`. Sum(x) over the list with the entry replaced is Sum(x) over the current list,
// minus the pair with `now`, plus the pair with `before`.
TermPair oneEntryDelta(Square k, int32_t const* list, int32_t now, int32_t before) {
    auto const& kpp = Evaluater::KPP[k];
    TermPair const sumNow = kppSum(kpp[now], list);
    TermPair const sumBefore =
        kppSum(kpp[before], list) - pairOf(kpp[before][now]) + pairOf(kpp[before][before]);
    return sumNow - sumBefore;
}

// Two changed entries, both holding their new values in `list`: N - O, where N sums every pair
// with either new entry once and O the same over the list with both entries set back.
TermPair twoEntryDelta(Square k, int32_t const* list, int32_t now0, int32_t now1, int32_t before0,
                       int32_t before1) {
    auto const& kpp = Evaluater::KPP[k];
    TermPair const n = kppSum(kpp[now0], list) + kppSum(kpp[now1], list) - pairOf(kpp[now0][now1]);
    // Sum over the old list of pairs with x: the current sum, minus the new entries, plus the
    // old ones.
    auto oldSum = [&](int32_t x) {
        return kppSum(kpp[x], list) - pairOf(kpp[x][now0]) - pairOf(kpp[x][now1]) +
               pairOf(kpp[x][before0]) + pairOf(kpp[x][before1]);
    };
    TermPair const o = oldSum(before0) + oldSum(before1) - pairOf(kpp[before0][before1]);
    return n - o;
}

#ifndef NDEBUG
// Is the current state's change record the one that m, the move that led to pos, left? A pass
// or a frame whose move was not recorded leaves a record that belongs to an older move.
bool changeRecordIsOf(Position const& pos, Move m) {
    if (m == NoMove || m == NullMove) return false;
    ChangedEntries const& changed = pos.state()->changed;
    if (changed.count != (m.captures() ? 2u : 1u)) return false;
    Color const mover = opposite(pos.colorToMove());
    Square const to = m.toSquare();
    if (m.captures() && changed.changes[1].oldBlack !=
                            kppArray[makePiece(pos.colorToMove(), m.capturedPieceType())] + to)
        return false;
    if (!m.dropsPiece() && m.movedPieceType() == King) return true; // kings have no entry
    return changed.changes[0].newBlack == kppArray[makePiece(mover, m.pieceTypeAfterMove())] + to;
}
#endif

} // namespace

EvalTerms computeEvalTerms(Position const& pos) {
    EvalList const& list = pos.evalList();
    Square const bk = pos.kingSq(Black);
    Square const wk = pos.kingSq(White);
    EvalTerms t;
    t.blackKpp = kppAllPairs(bk, list.blackIndex);
    t.whiteKpp = kppAllPairs(inverse(wk), list.whiteIndex);
    t.kkpMaterial = kkpFromBlack(bk, wk, list.blackIndex, pos.state()->material);
    t.checkWord = 0;
    return t;
}

namespace Search {

Score evaluate(Position& pos, Stack* ss) {
    EvalTerms& t = ss->evalTerms;
    Color const us = pos.colorToMove();
    if (t.blackKpp.boardTerm != UnevaluatedMark) return scoreFromTerms(t, us);

    StateInfo const* st = pos.state();
    uint64_t const key = (st->boardKey + st->handKey) >> 1; // both sides to move share it
    // Probed before the cheap update from the parent: measured against probing only before the
    // full and king-move paths, and against prefetching the entry in doMove, this was as fast
    // and keeps the hash's sums first whenever they exist.
    if (g_evalTable.probe(key, t)) return scoreFromTerms(t, us);

    EvalTerms const& parent = (ss - 1)->evalTerms;
    EvalList const& list = pos.evalList();
    Square const bk = pos.kingSq(Black);
    Square const wk = pos.kingSq(White);
    ChangedEntries const& changed = st->changed;

    // Parent sums are only updated with the change record of the parent frame's own move.
    assert(parent.blackKpp.boardTerm == UnevaluatedMark ||
           changeRecordIsOf(pos, (ss - 1)->playedMove));
    if (parent.blackKpp.boardTerm == UnevaluatedMark) {
        t = computeEvalTerms(pos);
    } else if ((ss - 1)->playedMove.movedPieceType() == King) {
        // Only the mover's side depends on its king square: recompute it; the other side needs
        // at most the captured piece's correction.
        bool const captured = changed.count == 2;
        EntryChange const& c = changed.changes[1];
        if (us == White) { // Black's king moved
            t.blackKpp = kppAllPairs(bk, list.blackIndex);
            t.kkpMaterial = kkpFromBlack(bk, wk, list.blackIndex, st->material);
            t.whiteKpp = parent.whiteKpp;
            if (captured)
                t.whiteKpp = t.whiteKpp +
                             oneEntryDelta(inverse(wk), list.whiteIndex, c.newWhite, c.oldWhite);
        } else {
            t.whiteKpp = kppAllPairs(inverse(wk), list.whiteIndex);
            t.kkpMaterial = kkpFromWhite(bk, wk, list.whiteIndex, st->material);
            t.blackKpp = parent.blackKpp;
            if (captured)
                t.blackKpp =
                    t.blackKpp + oneEntryDelta(bk, list.blackIndex, c.newBlack, c.oldBlack);
        }
    } else {
        EntryChange const& c0 = changed.changes[0];
        TermPair dBlack, dWhite;
        TermPair dKkp = pairOf(Evaluater::KKP[bk][wk][c0.newBlack]) -
                        pairOf(Evaluater::KKP[bk][wk][c0.oldBlack]);
        if (changed.count == 1) {
            dBlack = oneEntryDelta(bk, list.blackIndex, c0.newBlack, c0.oldBlack);
            dWhite = oneEntryDelta(inverse(wk), list.whiteIndex, c0.newWhite, c0.oldWhite);
        } else {
            EntryChange const& c1 = changed.changes[1];
            dBlack = twoEntryDelta(bk, list.blackIndex, c0.newBlack, c1.newBlack, c0.oldBlack,
                                   c1.oldBlack);
            dWhite = twoEntryDelta(inverse(wk), list.whiteIndex, c0.newWhite, c1.newWhite,
                                   c0.oldWhite, c1.oldWhite);
            dKkp = dKkp + pairOf(Evaluater::KKP[bk][wk][c1.newBlack]) -
                   pairOf(Evaluater::KKP[bk][wk][c1.oldBlack]);
        }
        t.blackKpp = parent.blackKpp + dBlack;
        t.whiteKpp = parent.whiteKpp + dWhite;
        t.kkpMaterial = parent.kkpMaterial + dKkp;
        t.kkpMaterial.boardTerm =
            wrapAdd(t.kkpMaterial.boardTerm, wrapMul32(wrapSub(st->material, st->prev->material)));
    }
    g_evalTable.store(key, t);
    return scoreFromTerms(t, us);
}

} // namespace Search
