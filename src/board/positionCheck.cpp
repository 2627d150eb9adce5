/*
 * Checks a position in two passes that collect their findings as text, one line per difference,
 * with an empty string meaning agreement. The cheap pass compares stored members with one another;
 * the full pass rebuilds them from the board array and hands. afterChange runs the cheap pass
 * first and the full one only when that found nothing and the thread's call counter has reached
 * the shared interval. It has to be called once a change is complete, since bitboards, keys, hands
 * and checkers are all expected to agree by then.
 */
#include "board/positionCheck.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "board/notation.h"
#include "board/position.h"

namespace {

// One full recomputation in this many checked changes unless a test asks for more: enough that
// every long playout is recomputed many times, cheap enough that the debug suite barely notices.
std::atomic<uint32_t> g_fullCheckInterval{64};

// Relies on PromotedPawn to PromotedSilver being consecutive in PieceType, with no other type
// between them.
bool isGoldLike(PieceType pt) { return pt == Gold || (pt >= PromotedPawn && pt <= PromotedSilver); }

} // namespace

std::string positionInvariantMismatch(Position const& pos) {
    std::string err;
    const Bitboard black = pos.colorBB(Black), white = pos.colorBB(White);
    if (intersects(black, white)) err += "a square holds both colours\n";
    if (!(pos.occupied() == (black | white))) err += "occupied is not the union of the colours\n";
    for (Color c : {Black, White})
        if (pos.pieceAt(pos.kingSq(c)) != makePiece(c, King))
            err += c == Black ? "Black's king square\n" : "White's king square\n";
    if (!(pos.goldLikeBB() ==
          (pos.typeBB(Gold) | pos.typeBB(PromotedPawn) | pos.typeBB(PromotedLance) |
           pos.typeBB(PromotedKnight) | pos.typeBB(PromotedSilver))))
        err += "goldLikeBB differs\n";
    StateInfo const* st = pos.state();
    // Table values are even, so adding or subtracting them cannot disturb bit 0; it must equal the
    // colour's number, 1 for White.
    if ((st->boardKey & 1) != static_cast<HashKey>(pos.colorToMove()))
        err += "bit 0 of the board key is not the side to move\n";
    if (!(st->sideHand == pos.handOf(pos.colorToMove()))) err += "sideHand differs\n";
    // The side that just moved left its king safe, and the checks on the mover are recorded.
    const Color us = pos.colorToMove(), them = opposite(us);
    // Our king counts as an attacker here, so two adjacent kings are reported as well.
    if (pos.attackersTo(us, pos.kingSq(them), pos.occupied()).isNonEmpty())
        err += "the side not to move is in check\n";
    // Kings are left out because checkingPieces does not record them; the test above covers a king
    // standing next to the other.
    if (!(st->checkingPieces == pos.attackersToExceptKing(them, pos.kingSq(us))))
        err += "checkingPieces differ from the attackers of the king\n";
    return err;
}

std::string positionMismatch(Position const& pos) {
    std::ostringstream err;
    Bitboard type[PieceTypeCount], color[ColorCount];
    // The -1 entries are placeholders: a king square is read only after its count has proved to be
    // 1.
    Square kings[ColorCount] = {-1, -1};
    int kingCount[ColorCount] = {0, 0};
    HashKey boardKey = 0;
    Score material = 0;
    for (Square sq = 0; sq < SquareCount; ++sq) {
        const Piece pc = pos.pieceAt(sq);
        if (pc == NoPiece) continue;
        const PieceType pt = typeOf(pc);
        const Color c = colorOf(pc);
        // Skipped before the code is used as an index into type, color and the key table. The
        // piece is then absent from the rebuilt values, so one bad code can bring further
        // differences with it.
        if (pt < Pawn || pt >= PieceTypeCount || c >= ColorCount) {
            err << "bad piece code " << pc << " on " << sq << "\n";
            continue;
        }
        type[NoPieceType].set(sq);
        type[pt].set(sq);
        color[c].set(sq);
        boardKey += Position::zobrist_[pt][sq][c];
        // Scores count from Black's side, so White's pieces subtract; with one king each, the king
        // scores cancel.
        material += (c == Black ? 1 : -1) * PieceScore[pt];
        if (pt == King) {
            kings[c] = sq;
            ++kingCount[c];
        }
    }
    // Starts at NoPieceType so that the occupied set is compared too.
    for (PieceType pt = NoPieceType; pt < PieceTypeCount; ++pt)
        if (!(pos.typeBB(pt) == type[pt])) err << "typeBB[" << pt << "] differs\n";
    for (Color c : {Black, White})
        if (!(pos.colorBB(c) == color[c])) err << "colorBB[" << c << "] differs\n";
    Bitboard goldLike;
    for (PieceType pt = Pawn; pt < PieceTypeCount; ++pt)
        if (isGoldLike(pt)) goldLike |= type[pt];
    if (!(pos.goldLikeBB() == goldLike)) err << "goldLikeBB differs\n";
    for (Color c : {Black, White}) {
        if (kingCount[c] != 1)
            err << "colour " << c << " has " << kingCount[c] << " kings\n";
        else if (pos.kingSq(c) != kings[c])
            err << "kingSq[" << c << "] differs\n";
    }

    HashKey handKey = 0;
    for (Color c : {Black, White}) {
        if ((pos.handOf(c).value() & HandSpareBits) != 0) err << "hand " << c << " overflowed\n";
        for (HandPiece hp = HandPawn; hp < HandPieceCount; ++hp) {
            const int n = pos.handOf(c).countOf(hp);
            // Hand keys are additive: two pawns in White's hand add twice
            // zobHand_[HandPawn][White], and take two pawn scores off the material.
            handKey += Position::zobHand_[hp][c] * static_cast<HashKey>(n);
            material += (c == Black ? 1 : -1) * n * PieceScore[HandPieceToPieceTypeTable[hp]];
        }
    }
    // The sum of even values has bit 0 clear, so the XOR sets it for White.
    if (pos.colorToMove() == White) boardKey ^= 1;
    StateInfo const* st = pos.state();
    if (st->boardKey != boardKey) err << "boardKey differs\n";
    if (st->handKey != handKey) err << "handKey differs\n";
    if (st->material != material) err << "material " << st->material << " vs " << material << "\n";
    if (!(st->sideHand == pos.handOf(pos.colorToMove()))) err << "sideHand differs\n";

    // Checking pieces: every enemy piece whose attacks over the real occupancy hold our king.
    if (kingCount[Black] == 1 && kingCount[White] == 1) {
        // Works outwards from each enemy piece over the rebuilt occupancy, whereas the cheap pass
        // looks back from the king through the stored bitboards. An error in either direction of
        // lookup therefore shows up as a difference.
        const Color us = pos.colorToMove(), them = opposite(us);
        Bitboard checkers;
        for (Square sq = 0; sq < SquareCount; ++sq) {
            const Piece pc = pos.pieceAt(sq);
            if (pc == NoPiece || colorOf(pc) != them || typeOf(pc) == King) continue;
            if (Position::attacksFrom(typeOf(pc), them, sq, type[NoPieceType]).isSet(kings[us]))
                checkers.set(sq);
        }
        if (!(st->checkingPieces == checkers)) err << "checkingPieces differ\n";
    }

    // Evaluation list: every non-king piece in exactly one entry, with the views and the slot
    // that the list's formulas give for where it stands; the unused entries are zero.
    EvalList const& list = pos.evalList();
    int seen[EvalListLength] = {};
    int pieces = 0;
    // Follows the slot to its entry and back again, then compares both views. The range test comes
    // first because the entry number indexes seen and the list's arrays.
    auto expectEntry = [&](SquareHand slot, KppIndex black, KppIndex white) {
        const int e = list.slotEntry[slot];
        if (e < 0 || e >= EvalListLength) {
            err << "slot " << slot << " holds entry " << e << "\n";
            return;
        }
        ++seen[e];
        ++pieces;
        if (list.entrySlot[e] != slot) err << "entrySlot[" << e << "] != " << slot << "\n";
        if (list.blackIndex[e] != black) err << "blackIndex[" << e << "] at slot " << slot << "\n";
        if (list.whiteIndex[e] != white) err << "whiteIndex[" << e << "] at slot " << slot << "\n";
    };
    for (Square sq = 0; sq < SquareCount; ++sq) {
        const Piece pc = pos.pieceAt(sq);
        // White's view is the same piece with its colour flipped (pc ^ 16) on the square seen from
        // the other side.
        if (pc != NoPiece && typeOf(pc) != King)
            expectEntry(sq, kppArray[pc] + sq, kppArray[pc ^ 16] + inverse(sq));
    }
    for (Color c : {Black, White})
        for (HandPiece hp = HandPawn; hp < HandPieceCount; ++hp)
            for (int k = 1; k <= pos.handOf(c).countOf(hp); ++k)
                expectEntry(HandPieceToSquareHand[c][hp] + k, kppHandArray[c][hp] + k,
                            kppHandArray[opposite(c)][hp] + k);
    for (int e = 0; e < EvalListLength; ++e) {
        if (seen[e] > 1) err << "entry " << e << " stands for " << seen[e] << " pieces\n";
        // Used entries are expected at the front: with 5 pieces, an unclaimed entry from index 5
        // on must be zero in all three arrays.
        if (seen[e] == 0 && e >= pieces &&
            (list.blackIndex[e] != 0 || list.whiteIndex[e] != 0 || list.entrySlot[e] != 0))
            err << "unused entry " << e << " is not zero\n";
    }
    return err.str();
}

namespace PositionSelfCheck {

uint32_t setFullCheckInterval(uint32_t every) {
    // Returning the old value lets a test restore it afterwards. Relaxed order is enough because
    // no other data depends on the interval.
    return g_fullCheckInterval.exchange(every, std::memory_order_relaxed);
}

void afterChange(Position const& pos) {
    thread_local uint32_t calls = 0;
    std::string problem = positionInvariantMismatch(pos);
    const uint32_t every = g_fullCheckInterval.load(std::memory_order_relaxed);
    // The counter moves only when the cheap pass is clean and the interval is not 0. At 64, calls
    // 1 to 63 stop here and the 64th recomputes. The >= matters when the interval shrinks: with 40
    // calls counted and a new interval of 1, the next call gives 41 and recomputes at once, where
    // == would miss it.
    if (problem.empty() && every != 0 && ++calls >= every) {
        calls = 0;
        problem = positionMismatch(pos);
    }
    if (problem.empty()) return;
    // Each problem line already ends in a newline, so the format adds none after it.
    std::fprintf(stderr, "position self-check failed at %s\n%s", pos.toSFEN().c_str(),
                 problem.c_str());
    std::abort();
}

} // namespace PositionSelfCheck
