// Position::mateMoveIn1Ply: a fast, incomplete but sound detector of a mate in one by a check
// from a square next to the enemy king (or a knight check). It never makes a move: a board
// piece is lifted off the bitboards while its moves are tested and put back afterwards, so the
// position is changed during the call and restored on every return path.
#include <initializer_list>

#include "board/attackTables.h"
#include "board/position.h"

namespace {

// Can the king of the side not to move step out of the check given from `to`? The checker is
// represented by `attacks` alone; the king's own square is seen through.
template <Color US>
bool canKingEscape(Position const& pos, Square to, Bitboard const& attacks) {
    constexpr Color Them = opposite(US);
    const Square ksq = pos.kingSq(Them);
    const Bitboard flights = KingAttack[ksq].andNot(pos.colorBB(Them) | attacks | SetMaskBB[to]);
    if (flights.isEmpty()) return false;
    const Bitboard occ = (pos.occupied() | SetMaskBB[to]).andNot(SetMaskBB[ksq]);
    Bitboard rest = flights;
    while (rest.isNonEmpty())
        if (pos.attackersTo(US, rest.popFirstSquare(), occ).isEmpty()) return true;
    return false;
}

// Can a defender other than the king take the checker on `to`? A pinned defender only along
// its pin line.
template <Color US>
bool canPieceCapture(Position const& pos, Square to, Bitboard const& pinned) {
    constexpr Color Them = opposite(US);
    const Square ksq = pos.kingSq(Them);
    Bitboard capturers = pos.attackersToExceptKing(Them, to);
    while (capturers.isNonEmpty()) {
        const Square c = capturers.popFirstSquare();
        if (!pinned.isSet(c) || SquareRelation[c][to] == SquareRelation[c][ksq]) return true;
    }
    return false;
}

} // namespace

bool Position::unDropCheckIsSupported(Color us, Square sq) const {
    return attackersTo(us, sq, occupied()).isNonEmpty();
}

Move Position::mateMoveIn1Ply() {
    return colorToMove_ == Black ? mateMoveIn1Ply<Black>() : mateMoveIn1Ply<White>();
}

template <Color US>
Move Position::mateMoveIn1Ply() {
    constexpr Color Them = opposite(US);
    // Offsets and ranks below are written for Black: "behind" the enemy king is +1 for Black.
    constexpr int Behind = US == Black ? 1 : -1;
    constexpr Bitboard Zone = US == Black ? InFrontOfRank4Black : InFrontOfRank6White;
    auto relRank = [](Square sq) { return US == Black ? SquareToRank[sq] : 8 - SquareToRank[sq]; };

    const Square ksq = kingSq_[Them];
    const Hand hand = hands_[US];
    const Bitboard goldCheck = GoldAttack[Them][ksq];
    const Bitboard silverCheck = SilverAttack[Them][ksq];
    const Bitboard knightCheck = KnightAttack[Them][ksq];
    const Bitboard orthogonal = GoldAttack[US][ksq] & GoldAttack[Them][ksq];
    const Bitboard diagonal = SilverAttack[US][ksq] & SilverAttack[Them][ksq];

    // ----- drops -----
    {
        const Bitboard empty = AllOneBB.andNot(occupied());
        const Bitboard pins = hiddenCheckers<false, false>();
        auto dropMates = [&](Square to, Bitboard const& attacks, bool needsSupport) {
            return (!needsSupport || unDropCheckIsSupported(US, to)) &&
                   !canKingEscape<US>(*this, to, attacks) && !canPieceCapture<US>(*this, to, pins);
        };
        const bool rook = hand.exists(HandRook);
        const bool gold = hand.exists(HandGold);
        const bool bishop = hand.exists(HandBishop);

        if (rook) {
            Bitboard b = orthogonal & empty;
            while (b.isNonEmpty()) {
                const Square to = b.popFirstSquare();
                if (dropMates(to, RookAttackToEdge[to], true)) return makeDropMove(Rook, to);
            }
        }
        // A rook dropped behind the king does everything a lance there does.
        if (!rook && hand.exists(HandLance) && relRank(ksq) <= 7) {
            const Square to = ksq + Behind;
            if (pieceAt(to) == NoPiece && dropMates(to, LanceAttackToEdge[US][to], true))
                return makeDropMove(Lance, to);
        }
        if (bishop) {
            Bitboard b = diagonal & empty;
            while (b.isNonEmpty()) {
                const Square to = b.popFirstSquare();
                if (dropMates(to, BishopAttackToEdge[to], true)) return makeDropMove(Bishop, to);
            }
        }
        if (gold) {
            Bitboard b = goldCheck & empty;
            if (rook) b = b.andNot(PawnAttack[US][ksq]);
            while (b.isNonEmpty()) {
                const Square to = b.popFirstSquare();
                if (dropMates(to, GoldAttack[US][to], true)) return makeDropMove(Gold, to);
            }
        }
        if (hand.exists(HandSilver)) {
            // Where a gold or a bishop dropped on the same square covers more, skip the silver.
            Bitboard b = gold && bishop ? AllZeroBB
                         : gold         ? silverCheck & InFrontMask[US][SquareToRank[ksq]]
                         : bishop       ? silverCheck & goldCheck
                                        : silverCheck;
            b &= empty;
            while (b.isNonEmpty()) {
                const Square to = b.popFirstSquare();
                if (dropMates(to, SilverAttack[US][to], true)) return makeDropMove(Silver, to);
            }
        }
        if (hand.exists(HandKnight)) {
            Bitboard b = knightCheck & empty;
            while (b.isNonEmpty()) {
                const Square to = b.popFirstSquare();
                if (dropMates(to, AllZeroBB, false)) return makeDropMove(Knight, to);
            }
        }
    }

    // ----- board moves -----
    const Bitboard targets = KingAttack[ksq].andNot(colorBB_[US]);
    const Bitboard discoverers = hiddenCheckers<false, true>();
    const Bitboard ownPins = hiddenCheckers<true, true>();
    const Square ownKsq = kingSq_[US];

    auto toggle = [this](Square from, PieceType pt) {
        const Bitboard b = SetMaskBB[from];
        typeBB_[NoPieceType] ^= b;
        typeBB_[pt] ^= b;
        colorBB_[US] ^= b;
        if (pt == Gold || (pt >= PromotedPawn && pt <= PromotedSilver)) goldLikeBB_ ^= b;
    };

    // The checker's attack set on its square, by what stands there after the move.
    enum AttackKind : int {
        NoAttacks,   // knight, or pawn without promotion
        RookLines,   // rook without promotion: empty-board lines
        BishopLines, // bishop without promotion
        LanceLine,   // lance without promotion
        GoldSteps,   // gold mover, or a promoted silver, knight, lance or pawn
        SilverSteps, // silver without promotion
        DragonSet,   // promoted rook: its lines as they stand, seen through the king
        HorseSet,    // promoted bishop
    };
    // One group of destinations of a piece with what a move there is. A piece is lifted only
    // when one of its groups has a destination.
    struct Candidate {
        Bitboard dests;
        bool promote;
        bool needsSupport;
        AttackKind attackKind;
    };
    auto dragonAttacks = [this, ksq](Square to) {
        return KingAttack[to] | rookAttack(to, occupied().andNot(SetMaskBB[ksq]));
    };
    auto attacksOf = [&](AttackKind kind, Square to) -> Bitboard {
        switch (kind) {
        case NoAttacks:
            return AllZeroBB;
        case RookLines:
            return RookAttackToEdge[to];
        case BishopLines:
            return BishopAttackToEdge[to];
        case LanceLine:
            return LanceAttackToEdge[US][to];
        case GoldSteps:
            return GoldAttack[US][to];
        case SilverSteps:
            return SilverAttack[US][to];
        case DragonSet:
            return dragonAttacks(to);
        case HorseSet:
            return KingAttack[to] | BishopAttackToEdge[to];
        }
        return AllZeroBB;
    };

    auto tryPiece = [&](Square from, PieceType pt, std::initializer_list<Candidate> cands) -> Move {
        bool any = false;
        for (Candidate const& c : cands) any |= c.dests.isNonEmpty();
        if (!any) return NoMove;
        toggle(from, pt);
        const Bitboard pins = hiddenCheckers<false, false>();
        const bool knight = pt == Knight;
        const bool pinnedOwn = ownPins.isSet(from);
        const bool discoverer = discoverers.isSet(from);
        for (Candidate const& c : cands) {
            Bitboard b = c.dests;
            while (b.isNonEmpty()) {
                const Square to = b.popFirstSquare();
                if (c.needsSupport && !unDropCheckIsSupported(US, to)) continue;
                if (canKingEscape<US>(*this, to, attacksOf(c.attackKind, to))) continue;
                const bool doubleCheck =
                    discoverer && (knight || SquareRelation[from][to] != SquareRelation[from][ksq]);
                if (!doubleCheck && canPieceCapture<US>(*this, to, pins)) continue;
                if (pinnedOwn &&
                    (knight || SquareRelation[from][to] != SquareRelation[from][ownKsq]))
                    continue;
                toggle(from, pt);
                return makeBoardMove(from, to, pt, typeOf(pieceAt(to)), c.promote);
            }
        }
        toggle(from, pt);
        return NoMove;
    };

    Move m = NoMove;
    auto scan = [&](Bitboard pieces, auto&& each) {
        while (pieces.isNonEmpty()) {
            m = each(pieces.popFirstSquare());
            if (m != NoMove) return true;
        }
        return false;
    };

    // Promoted rooks.
    if (scan(piecesOf(PromotedRook, US), [&](Square from) {
            const Bitboard d = (KingAttack[from] | rookAttack(from, occupied())) & targets;
            return tryPiece(from, PromotedRook, {{d, false, true, DragonSet}});
        }))
        return m;
    // Rooks in the zone promote on every move; the others promote entering it and otherwise
    // check from an orthogonal neighbour.
    if (scan(piecesOf(Rook, US) & Zone, [&](Square from) {
            const Bitboard d = rookAttack(from, occupied()) & targets;
            return tryPiece(from, Rook, {{d, true, true, DragonSet}});
        }))
        return m;
    if (scan(piecesOf(Rook, US).andNot(Zone), [&](Square from) {
            const Bitboard d = rookAttack(from, occupied()) & targets & (orthogonal | Zone);
            return tryPiece(
                from, Rook,
                {{d & Zone, true, true, DragonSet}, {d.andNot(Zone), false, true, RookLines}});
        }))
        return m;
    if (scan(piecesOf(PromotedBishop, US), [&](Square from) {
            const Bitboard d = (KingAttack[from] | bishopAttack(from, occupied())) & targets;
            return tryPiece(from, PromotedBishop, {{d, false, true, HorseSet}});
        }))
        return m;
    if (scan(piecesOf(Bishop, US) & Zone, [&](Square from) {
            const Bitboard d = bishopAttack(from, occupied()) & targets;
            return tryPiece(from, Bishop, {{d, true, true, HorseSet}});
        }))
        return m;
    if (scan(piecesOf(Bishop, US).andNot(Zone), [&](Square from) {
            const Bitboard d = bishopAttack(from, occupied()) & targets & (diagonal | Zone);
            return tryPiece(
                from, Bishop,
                {{d & Zone, true, true, HorseSet}, {d.andNot(Zone), false, true, BishopLines}});
        }))
        return m;
    if (scan(GoldCheckTable[US][ksq] & goldLikeBB_ & colorBB_[US], [&](Square from) {
            const Bitboard d = goldCheck & GoldAttack[US][from] & targets;
            return tryPiece(from, typeOf(pieceAt(from)), {{d, false, true, GoldSteps}});
        }))
        return m;
    {
        // Silvers in three groups: in the zone, beyond its edge rank, on its edge rank.
        constexpr Bitboard Beyond = US == Black ? InFrontOfRank4White : InFrontOfRank6Black;
        const Bitboard silvers = SilverCheckTable[US][ksq] & piecesOf(Silver, US);
        const Bitboard silverFront = silverCheck.andNot(InFrontMask[Them][SquareToRank[ksq]]);
        if (scan(silvers & Zone, [&](Square from) {
                const Bitboard reach = SilverAttack[US][from] & targets;
                return tryPiece(from, Silver,
                                {{reach & goldCheck, true, true, GoldSteps},
                                 {reach & silverFront, false, true, SilverSteps}});
            }))
            return m;
        if (scan(silvers & Beyond, [&](Square from) {
                const Bitboard reach = SilverAttack[US][from] & targets;
                return tryPiece(from, Silver, {{reach & silverCheck, false, true, SilverSteps}});
            }))
            return m;
        if (scan(silvers.andNot(Zone | Beyond), [&](Square from) {
                const Bitboard reach = SilverAttack[US][from] & targets;
                return tryPiece(from, Silver,
                                {{reach & goldCheck & Zone, true, true, GoldSteps},
                                 {reach & silverCheck, false, true, SilverSteps}});
            }))
            return m;
    }
    if (scan(KnightCheckTable[US][ksq] & piecesOf(Knight, US), [&](Square from) {
            const Bitboard reach = KnightAttack[US][from].andNot(colorBB_[US]);
            return tryPiece(from, Knight,
                            {{reach & goldCheck & Zone, true, true, GoldSteps},
                             {reach & knightCheck, false, false, NoAttacks}});
        }))
        return m;
    {
        // The plain lance move is tried only directly behind the king, where it can still move.
        constexpr Bitboard Movable = US == Black ? InFrontOfRank2White : InFrontOfRank8Black;
        const Bitboard behind = PawnAttack[Them][ksq] & Movable;
        if (scan(LanceCheckTable[US][ksq] & piecesOf(Lance, US), [&](Square from) {
                const Bitboard reach = lanceAttack(US, from, occupied()) & targets;
                return tryPiece(from, Lance,
                                {{reach & goldCheck & Zone, true, true, GoldSteps},
                                 {reach & behind, false, true, LanceLine}});
            }))
            return m;
    }

    // Pawns.
    if (relRank(ksq) > 6) return NoMove;
    if (relRank(ksq) <= 2) {
        Bitboard b = goldCheck & Zone & targets;
        while (b.isNonEmpty()) {
            const Square to = b.popFirstSquare();
            const Square from = to + Behind;
            if (pieceAt(from) != makePiece(US, Pawn)) continue;
            m = tryPiece(from, Pawn, {{SetMaskBB[to], true, true, GoldSteps}});
            if (m != NoMove) return m;
        }
    }
    if (relRank(ksq) >= 2) {
        const Square to = ksq + Behind;
        const Square from = ksq + 2 * Behind;
        if (pieceAt(from) == makePiece(US, Pawn) && !colorBB_[US].isSet(to)) {
            m = tryPiece(from, Pawn, {{SetMaskBB[to], false, true, NoAttacks}});
            if (m != NoMove) return m;
        }
    }
    return NoMove;
}

template Move Position::mateMoveIn1Ply<Black>();
template Move Position::mateMoveIn1Ply<White>();
