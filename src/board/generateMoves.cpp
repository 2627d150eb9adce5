#include "board/generateMoves.h"

#include <cassert>

#include "board/attackTables.h"
#include "board/position.h"

namespace {

// Geometry of one colour, seen from that colour: ranks counted from its far edge.
template <Color US>
struct Side {
    static constexpr Color Them = opposite(US);
    static constexpr Bitboard Zone = US == Black ? InFrontOfRank4Black : InFrontOfRank6White;
    static constexpr Bitboard FarRank = US == Black ? Rank1Mask : Rank9Mask;
    static constexpr Bitboard SecondRank = US == Black ? Rank2Mask : Rank8Mask;
    static constexpr int PawnStep = US == Black ? -1 : 1;

    static constexpr bool inZone(Square sq) { return inPromotionZone(US, SquareToRank[sq]); }
    // 0 on the far rank, 1 on the second, 2 on the third.
    static constexpr Rank fromFarEdge(Square sq) {
        return US == Black ? SquareToRank[sq] : Rank9 - SquareToRank[sq];
    }
    static constexpr Bitboard pawnPushes(Bitboard pawns) {
        // A pawn on the far rank (only a composed position has one) would wrap into the next file.
        return US == Black ? pawns.andNot(Rank1Mask).shiftedTowardsRank1()
                           : pawns.andNot(Rank9Mask).shiftedTowardsRank9();
    }
};

inline ExtMove* push(ExtMove* list, Move m) {
    list->move = m;
    return list + 1;
}

// The board-move pass: blocks in the fixed order pawn, lance, knight, silver, bishop, rook, gold
// movers (with promoted bishops and rooks), king; MT selects the promotion rules.
template <MoveType MT, Color US>
ExtMove* generateBoardMoves(ExtMove* list, Position const& pos, Bitboard const& target,
                            Bitboard const& pawnTarget) {
    using S = Side<US>;
    const Bitboard occ = pos.occupied();
    const Bitboard own = pos.colorBB(US);
    auto capturedAt = [&pos](Square to) { return typeOf(pos.pieceAt(to)); };

    // Pawns: pushes into the zone first, then the others.
    {
        const Bitboard pushes = S::pawnPushes(pos.piecesOf(Pawn, US)) & pawnTarget;
        forEachSquare(pushes & S::Zone, [&](Square to) {
            const Square from = to - S::PawnStep;
            const PieceType captured = capturedAt(to);
            list = push(list, makeBoardMove(from, to, Pawn, captured, true));
            if constexpr (MT == AllPseudoLegal)
                if (S::fromFarEdge(to) != 0)
                    list = push(list, makeBoardMove(from, to, Pawn, captured, false));
        });
        forEachSquare(pushes.andNot(S::Zone), [&](Square to) {
            list = push(list, makeBoardMove(to - S::PawnStep, to, Pawn, capturedAt(to), false));
        });
    }

    // Lances: in the zone the plain move survives only where the lance can still move.
    forEachSquare(pos.piecesOf(Lance, US), [&](Square from) {
        forEachSquare(lanceAttack(US, from, occ) & target, [&](Square to) {
            const PieceType captured = capturedAt(to);
            if (!S::inZone(to)) {
                list = push(list, makeBoardMove(from, to, Lance, captured, false));
                return;
            }
            list = push(list, makeBoardMove(from, to, Lance, captured, true));
            const Rank r = S::fromFarEdge(to);
            const bool plain = MT == AllPseudoLegal               ? r != 0
                               : MT == QuietsExceptPawnPromotions ? false
                                                                  : r == 2;
            if (plain) list = push(list, makeBoardMove(from, to, Lance, captured, false));
        });
    });

    forEachSquare(pos.piecesOf(Knight, US), [&](Square from) {
        forEachSquare(KnightAttack[US][from] & target, [&](Square to) {
            const PieceType captured = capturedAt(to);
            if (S::inZone(to)) {
                list = push(list, makeBoardMove(from, to, Knight, captured, true));
                if (S::fromFarEdge(to) == 2)
                    list = push(list, makeBoardMove(from, to, Knight, captured, false));
            } else {
                list = push(list, makeBoardMove(from, to, Knight, captured, false));
            }
        });
    });

    forEachSquare(pos.piecesOf(Silver, US), [&](Square from) {
        const bool fromZone = S::inZone(from);
        forEachSquare(SilverAttack[US][from] & target, [&](Square to) {
            const PieceType captured = capturedAt(to);
            if (fromZone || S::inZone(to))
                list = push(list, makeBoardMove(from, to, Silver, captured, true));
            list = push(list, makeBoardMove(from, to, Silver, captured, false));
        });
    });

    // Bishops and rooks: touching the zone only AllPseudoLegal keeps the plain twin.
    auto slider = [&](PieceType pt, Square from, Bitboard attacks) {
        const bool fromZone = S::inZone(from);
        forEachSquare(attacks & target, [&](Square to) {
            const PieceType captured = capturedAt(to);
            if (fromZone || S::inZone(to)) {
                list = push(list, makeBoardMove(from, to, pt, captured, true));
                if constexpr (MT == AllPseudoLegal)
                    list = push(list, makeBoardMove(from, to, pt, captured, false));
            } else {
                list = push(list, makeBoardMove(from, to, pt, captured, false));
            }
        });
    };
    forEachSquare(pos.piecesOf(Bishop, US),
                  [&](Square from) { slider(Bishop, from, bishopAttack(from, occ)); });
    forEachSquare(pos.piecesOf(Rook, US),
                  [&](Square from) { slider(Rook, from, rookAttack(from, occ)); });

    // Gold movers, promoted bishops and promoted rooks as one set, in square order.
    {
        const Bitboard movers =
            (pos.goldLikeBB() | pos.typeBB(PromotedBishop) | pos.typeBB(PromotedRook)) & own;
        forEachSquare(movers, [&](Square from) {
            const PieceType pt = typeOf(pos.pieceAt(from));
            forEachSquare(Position::attacksFrom(pt, US, from, occ) & target, [&](Square to) {
                list = push(list, makeBoardMove(from, to, pt, capturedAt(to), false));
            });
        });
    }

    if constexpr (MT != CheckEvasions) {
        const Square from = pos.kingSq(US);
        forEachSquare(KingAttack[from] & target, [&](Square to) {
            list = push(list, makeBoardMove(from, to, King, capturedAt(to), false));
        });
    }
    return list;
}

// The squares a checker attacks along and around its line, where the king may not step.
template <Color US>
Bitboard bannedKingSquares(Position const& pos, Square ksq) {
    constexpr Color Them = opposite(US);
    Bitboard banned;
    forEachSquare(pos.checkingPieces(), [&](Square checker) {
        switch (typeOf(pos.pieceAt(checker))) {
        case Pawn:
        case Knight:
            break;
        case Lance:
            banned |= LanceAttackToEdge[Them][checker];
            break;
        case Silver:
            banned |= SilverAttack[Them][checker];
            break;
        case Gold:
        case PromotedPawn:
        case PromotedLance:
        case PromotedKnight:
        case PromotedSilver:
            banned |= GoldAttack[Them][checker];
            break;
        case Bishop:
            banned |= BishopAttackToEdge[checker];
            break;
        case Rook:
            banned |= RookAttackToEdge[checker];
            break;
        case PromotedBishop:
            banned |= BishopAttackToEdge[checker] | KingAttack[checker];
            break;
        case PromotedRook:
            // Checking diagonally it is a stepper there, and its lines are seen as they stand.
            banned |=
                ((SquareRelation[checker][ksq] & DirecDiag) ? rookAttack(checker, pos.occupied())
                                                            : RookAttackToEdge[checker]) |
                KingAttack[checker];
            break;
        default:
            break;
        }
    });
    return banned;
}

// Removes the moves that leave the own king attacked. A rejected entry takes the move of the
// current last entry, which is then tested in its place.
// pins() gives the pinned set; it is asked for only once the list is written.
template <typename Pins>
ExtMove* filterLegal(ExtMove* cursor, ExtMove* end, Position const& pos, Pins const& pins) {
    const Bitboard pinned = pins();
    while (cursor != end) {
        if (pos.pseudoLegalMoveIsLegal<false, false>(cursor->move, pinned))
            ++cursor;
        else
            cursor->move = (--end)->move;
    }
    return end;
}

template <Color US, typename Pins>
ExtMove* generateLegal(ExtMove* list, Position const& pos, Pins const& pinned) {
    if (pos.underCheck()) {
        ExtMove* end = GenerateMoves<CheckEvasions, US>()(list, pos);
        return filterLegal(list, end, pos, pinned);
    }
    // Out of check every drop is legal, so only the board moves behind them are filtered; that
    // gives the same list as filtering the whole AllPseudoLegal list.
    ExtMove* const boardStart = generateDropMoves<US>(list, pos, AllOneBB.andNot(pos.occupied()));
    const Bitboard target = AllOneBB.andNot(pos.colorBB(US));
    if (boardStart - list + MaxBoardMoves <= MoveListCapacity) {
        ExtMove* end = generateBoardMoves<AllPseudoLegal, US>(boardStart, pos, target, target);
        return filterLegal(boardStart, end, pos, pinned);
    }
    // Drops and pseudo-legal board moves together may not fit the caller's list in a composed
    // position; the legal moves always do.
    // Left uninitialised: zeroing it would cost more than the copy below.
    union Storage {
        Storage() {}
        ExtMove moves[MaxBoardMoves];
    } storage;
    ExtMove* const buffer = storage.moves;
    ExtMove* end = generateBoardMoves<AllPseudoLegal, US>(buffer, pos, target, target);
    end = filterLegal(buffer, end, pos, pinned);
    // No position has more than 593 legal moves; the bound only keeps the copy inside the list.
    assert(boardStart - list + (end - buffer) <= MoveListCapacity);
    ExtMove* out = boardStart;
    // Moves only: the ordering keys of the list belong to the caller.
    for (ExtMove* e = buffer; e != end && out != list + MoveListCapacity; ++e)
        (out++)->move = e->move;
    return out;
}

} // namespace

template <Color US>
ExtMove* generateDropMoves(ExtMove* list, Position const& pos, Bitboard const& target) {
    assert(US == pos.colorToMove() && !intersects(target, pos.occupied()));
    using S = Side<US>;
    const Hand hand = pos.handOf(US);

    if (hand.exists(HandPawn)) {
        Bitboard pawnTarget = target.andNot(S::FarRank);
        forEachSquare(pos.piecesOf(Pawn, US), [&](Square sq) {
            pawnTarget = pawnTarget.andNot(FileMask[SquareToFile[sq]]);
        });
        // The drop in front of the enemy king comes first, and not at all when it mates.
        const Square eksq = pos.kingSq(S::Them);
        const bool frontExists =
            US == Black ? SquareToRank[eksq] != Rank9 : SquareToRank[eksq] != Rank1;
        if (frontExists) {
            const Square front = eksq - S::PawnStep;
            if (pawnTarget.isSet(front)) {
                if (!pos.isPawnDropCheckMate(US, front))
                    list = push(list, makeDropMove(Pawn, front));
                pawnTarget = pawnTarget.andNot(SetMaskBB[front]);
            }
        }
        forEachSquare(pawnTarget, [&](Square to) { list = push(list, makeDropMove(Pawn, to)); });
    }

    if (!hand.existsExceptPawn()) return list;

    // The held kinds in drop order; knights and lances lead so that the far and second ranks
    // just start further into the list.
    uint32_t kinds[6];
    int n = 0;
    if (hand.exists(HandKnight)) kinds[n++] = makeDropMove(Knight, 0).value();
    const int noKnight = n;
    if (hand.exists(HandLance)) kinds[n++] = makeDropMove(Lance, 0).value();
    const int noKnightOrLance = n;
    if (hand.exists(HandSilver)) kinds[n++] = makeDropMove(Silver, 0).value();
    if (hand.exists(HandGold)) kinds[n++] = makeDropMove(Gold, 0).value();
    if (hand.exists(HandBishop)) kinds[n++] = makeDropMove(Bishop, 0).value();
    if (hand.exists(HandRook)) kinds[n++] = makeDropMove(Rook, 0).value();

    auto region = [&](Bitboard squares, int first) {
        forEachSquare(squares, [&](Square to) {
            for (int i = first; i < n; ++i)
                list = push(list, Move(kinds[i] | static_cast<uint32_t>(to)));
        });
    };
    region(target & S::FarRank, noKnightOrLance);
    region(target & S::SecondRank, noKnight);
    region(target.andNot(S::FarRank | S::SecondRank), 0);
    return list;
}

template <MoveType MT, Color US>
ExtMove* GenerateMoves<MT, US>::operator()(ExtMove* list, Position const& pos) const {
    using S = Side<US>;
    const Bitboard empty = AllOneBB.andNot(pos.occupied());
    if constexpr (MT == CapturesAndPawnPromotions) {
        const Bitboard enemy = pos.colorBB(S::Them);
        return generateBoardMoves<MT, US>(list, pos, enemy, enemy | (empty & S::Zone));
    } else if constexpr (MT == QuietsExceptPawnPromotions) {
        return generateBoardMoves<MT, US>(list, pos, empty, empty.andNot(S::Zone));
    } else if constexpr (MT == CheckEvasions) {
        const Square ksq = pos.kingSq(US);
        const Bitboard checkers = pos.checkingPieces();
        const Bitboard kingTargets =
            KingAttack[ksq].andNot(pos.colorBB(US) | bannedKingSquares<US>(pos, ksq));
        forEachSquare(kingTargets, [&](Square to) {
            list = push(list, makeBoardMove(ksq, to, King, typeOf(pos.pieceAt(to)), false));
        });
        if (!checkers.isExactlyOneSquare()) return list;
        const Square checker = checkers.firstSquare();
        const Bitboard between = BetweenBB[checker][ksq];
        const Bitboard target = between | SetMaskBB[checker];
        list = generateBoardMoves<MT, US>(list, pos, target, target);
        if (between.isNonEmpty()) list = generateDropMoves<US>(list, pos, between);
        return list;
    } else if constexpr (MT == AllPseudoLegal) {
        list = generateDropMoves<US>(list, pos, empty);
        const Bitboard target = AllOneBB.andNot(pos.colorBB(US));
        return generateBoardMoves<MT, US>(list, pos, target, target);
    } else {
        static_assert(MT == CapturesAndPawnPromotions, "no board-move pass for this move type");
    }
}

template <MoveType MT>
ExtMove* generateMoves(ExtMove* list, Position const& pos) {
    assert(MT == AllLegal || pos.underCheck() == (MT == CheckEvasions));
    if constexpr (MT == Drops) {
        const Bitboard empty = AllOneBB.andNot(pos.occupied());
        return pos.colorToMove() == Black ? generateDropMoves<Black>(list, pos, empty)
                                          : generateDropMoves<White>(list, pos, empty);
    } else if constexpr (MT == AllLegal) {
        auto const pins = [&pos] { return pos.hiddenCheckers<true, true>(); };
        return pos.colorToMove() == Black ? generateLegal<Black>(list, pos, pins)
                                          : generateLegal<White>(list, pos, pins);
    } else {
        return pos.colorToMove() == Black ? GenerateMoves<MT, Black>()(list, pos)
                                          : GenerateMoves<MT, White>()(list, pos);
    }
}

template <MoveType MT>
ExtMove* generateMoves(ExtMove* list, Position const& pos, CheckInfo const& ci) {
    static_assert(MT == AllLegal, "only AllLegal takes a CheckInfo");
    assert(ci.pinnedOwn == (pos.hiddenCheckers<true, true>()));
    auto const pins = [&ci] { return ci.pinnedOwn; };
    return pos.colorToMove() == Black ? generateLegal<Black>(list, pos, pins)
                                      : generateLegal<White>(list, pos, pins);
}

template <MoveType MT>
ExtMove* generateMoves(ExtMove* list, Position const& pos, Square to) {
    static_assert(MT == Recaptures, "only Recaptures takes a target square");
    assert(!pos.underCheck());
    const Color us = pos.colorToMove();
    const PieceType captured = typeOf(pos.pieceAt(to));
    const bool toZone = inPromotionZone(us, SquareToRank[to]);
    forEachSquare(pos.attackersTo(us, to, pos.occupied()), [&](Square from) {
        const PieceType pt = typeOf(pos.pieceAt(from));
        const bool promote = pt <= Rook && (toZone || inPromotionZone(us, SquareToRank[from]));
        list = push(list, makeBoardMove(from, to, pt, captured, promote));
    });
    return list;
}

template ExtMove* generateMoves<Drops>(ExtMove*, Position const&);
template ExtMove* generateMoves<CapturesAndPawnPromotions>(ExtMove*, Position const&);
template ExtMove* generateMoves<QuietsExceptPawnPromotions>(ExtMove*, Position const&);
template ExtMove* generateMoves<CheckEvasions>(ExtMove*, Position const&);
template ExtMove* generateMoves<AllLegal>(ExtMove*, Position const&);
template ExtMove* generateMoves<AllLegal>(ExtMove*, Position const&, CheckInfo const&);
template ExtMove* generateMoves<Recaptures>(ExtMove*, Position const&, Square);
template ExtMove* generateDropMoves<Black>(ExtMove*, Position const&, Bitboard const&);
template ExtMove* generateDropMoves<White>(ExtMove*, Position const&, Bitboard const&);
template struct GenerateMoves<CapturesAndPawnPromotions, Black>;
template struct GenerateMoves<CapturesAndPawnPromotions, White>;
template struct GenerateMoves<QuietsExceptPawnPromotions, Black>;
template struct GenerateMoves<QuietsExceptPawnPromotions, White>;
template struct GenerateMoves<CheckEvasions, Black>;
template struct GenerateMoves<CheckEvasions, White>;
template struct GenerateMoves<AllPseudoLegal, Black>;
template struct GenerateMoves<AllPseudoLegal, White>;
