/*
 * Plays shogi by the plainest means, for checking the engine: squares are file * 9 + rank, and a
 * piece code is colour * 16 + type, with 8 added to the type when promoted. forEachAttack is the
 * one source of piece movement, used both to generate moves and to detect attacks. Legality is
 * decided by playing a move on a copy with after and looking at the kings. Move lists, perft and
 * the mate searches are built on that, with no state kept between calls.
 */
#include "support/referenceRules.h"

#include <cctype>
#include <stdexcept>

namespace reference {
namespace {

// A change of file and rank. Rank 0 is Black's far edge, so forward for Black is dr = -1.
struct Step {
    int df, dr;
};

// Steps for Black; White's are the same with dr negated.
constexpr Step PawnSteps[] = {{0, -1}};
constexpr Step KnightSteps[] = {{-1, -2}, {1, -2}};
constexpr Step SilverSteps[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr Step GoldSteps[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {0, 1}};
constexpr Step KingSteps[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr Step Orthogonal[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
constexpr Step Diagonal[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr Step Forward[] = {{0, -1}};

// Points at one of the constant arrays above without owning it, so that lists of different lengths
// fit the same Movement.
struct Span {
    const Step* steps;
    int count;
};

template <int N>
constexpr Span span(const Step (&s)[N]) {
    return {s, N};
}

// What a piece type does: single steps and slides.
struct Movement {
    Span steps;
    Span slides;
};

// Codes 9 to 12 are the promoted pawn, lance, knight and silver, which move as a gold. The
// promoted bishop and rook keep their slides and gain single steps in the other directions. Zero
// throws, so callers must pass an occupied square.
Movement movementOf(int type) {
    constexpr Span none = {nullptr, 0};
    switch (type) {
    case Pawn:
        return {span(PawnSteps), none};
    case Lance:
        return {none, span(Forward)};
    case Knight:
        return {span(KnightSteps), none};
    case Silver:
        return {span(SilverSteps), none};
    case Bishop:
        return {none, span(Diagonal)};
    case Rook:
        return {none, span(Orthogonal)};
    case Gold:
    case 9:
    case 10:
    case 11:
    case 12:
        return {span(GoldSteps), none};
    case King:
        return {span(KingSteps), none};
    case Horse:
        return {span(Orthogonal), span(Diagonal)};
    case Dragon:
        return {span(Diagonal), span(Orthogonal)};
    default:
        throw std::logic_error("no such piece type");
    }
}

// File and rank are tested separately because a rank of 9 would otherwise turn into rank 0 of the
// next file.
bool onBoard(int f, int r) { return f >= 0 && f < 9 && r >= 0 && r < 9; }

// Calls visit(square) for every square the piece on `from` attacks (own pieces included).
// Stops early when visit returns true; returns whether it did.
template <typename Visit>
bool forEachAttack(const Board& b, int from, Visit visit) {
    const int piece = b.square[from];
    const int colour = piece >> 4;
    const int sign = colour == 0 ? 1 : -1;
    const Movement mv = movementOf(piece & 15);
    const int f0 = from / 9, r0 = from % 9;
    for (int i = 0; i < mv.steps.count; ++i) {
        // A white knight on square 20 (file 2, rank 2) has its rank steps negated, so it reaches
        // rank 4 on files 1 and 3: squares 13 and 31.
        const int f = f0 + mv.steps.steps[i].df, r = r0 + sign * mv.steps.steps[i].dr;
        if (onBoard(f, r) && visit(f * 9 + r)) return true;
    }
    for (int i = 0; i < mv.slides.count; ++i) {
        int f = f0 + mv.slides.steps[i].df, r = r0 + sign * mv.slides.steps[i].dr;
        while (onBoard(f, r)) {
            // The square is visited before the blocker test, so the first piece in the way counts
            // as attacked whichever side owns it.
            if (visit(f * 9 + r)) return true;
            if (b.square[f * 9 + r] != 0) break;
            f += mv.slides.steps[i].df;
            r += sign * mv.slides.steps[i].dr;
        }
    }
    return false;
}

// Rank index counted from the mover's far edge: 0 is the last rank it can reach.
int distanceFromFarRank(int colour, int sq) { return colour == 0 ? sq % 9 : 8 - sq % 9; }
bool inZone(int colour, int sq) { return distanceFromFarRank(colour, sq) <= 2; }

// A pawn or lance on the last rank, or a knight on the last two, could never move again.
bool deadEnd(int colour, int type, int sq) {
    const int d = distanceFromFarRank(colour, sq);
    return ((type == Pawn || type == Lance) && d == 0) || (type == Knight && d <= 1);
}

// The position of a letter is its piece type; the first character only fills index 0, the empty
// square.
constexpr const char* PieceLetters = "?PLNSBRGK";

// Accepts either case and returns 0 for a letter that names no piece; the caller reads the colour
// from the case.
int letterType(char c) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int t = 1; t <= 8; ++t)
        if (PieceLetters[t] == u) return t;
    return 0;
}

} // namespace

// The target takes bits 0 to 6, the origin 7 to 13, promotion bit 14, the moving type 16 to 19 and
// the captured type 20 to 23. A plain pawn move from 60 to 59 is 59 + 60 * 128 + 65536 = 73275.
// The moving type is the one before promotion.
MoveWord boardMove(int from, int to, bool promote, int movingType, int capturedType) {
    return static_cast<MoveWord>(to) | static_cast<MoveWord>(from) << 7 |
           (promote ? 1u << 14 : 0u) | static_cast<MoveWord>(movingType) << 16 |
           static_cast<MoveWord>(capturedType) << 20;
}

// The type is held in the origin alone, and the type bits stay zero. A pawn dropped on square 40
// is 40 + 81 * 128 = 10408.
MoveWord dropMove(int to, int type) {
    return static_cast<MoveWord>(to) | static_cast<MoveWord>(80 + type) << 7;
}

// Reads the board, side and hands, and ignores the move number. Each row of the text runs from
// file 8 down to file 0.
Board Board::fromSfen(const std::string& sfen) {
    Board b;
    size_t i = 0;
    int file = 8, rank = 0;
    bool promoted = false;
    for (; i < sfen.size() && sfen[i] != ' '; ++i) {
        const char c = sfen[i];
        if (c == '/') {
            ++rank;
            file = 8;
        } else if (c >= '1' && c <= '9') {
            file -= c - '0';
        } else if (c == '+') {
            promoted = true;
        } else {
            const int t = letterType(c);
            // Checked before the write, so a row or board that is too long cannot index outside
            // the array.
            if (t == 0 || file < 0 || rank > 8) throw std::invalid_argument("bad SFEN: " + sfen);
            const int colour = std::isupper(static_cast<unsigned char>(c)) ? 0 : 1;
            b.square[file * 9 + rank] = colour * 16 + t + (promoted ? 8 : 0);
            promoted = false;
            --file;
        }
    }
    // Steps over the space to the side letter, and the later += 2 steps over that letter and its
    // space. A text that ends early leaves i past the end, which the loop conditions handle as
    // empty hands.
    ++i;
    b.sideToMove = i < sfen.size() && sfen[i] == 'w' ? 1 : 0;
    i += 2;
    int count = 0;
    for (; i < sfen.size() && sfen[i] != ' '; ++i) {
        const char c = sfen[i];
        if (c == '-') continue;
        if (c >= '0' && c <= '9') {
            // Counts may have two digits: 18p reads 1, then 1 * 10 + 8. A letter without a number
            // stands for one piece.
            count = count * 10 + (c - '0');
            continue;
        }
        const int t = letterType(c);
        if (t == 0 || t == King) throw std::invalid_argument("bad SFEN hand: " + sfen);
        b.hand[std::isupper(static_cast<unsigned char>(c)) ? 0 : 1][t] += count ? count : 1;
        count = 0;
    }
    return b;
}

// Writes the hands in the usual order from rook to pawn. The move number is fixed at 1, because
// the board does not keep one.
std::string Board::toSfen() const {
    std::string s;
    for (int rank = 0; rank < 9; ++rank) {
        int empty = 0;
        for (int file = 8; file >= 0; --file) {
            const int p = square[file * 9 + rank];
            if (p == 0) {
                ++empty;
                continue;
            }
            if (empty) s += static_cast<char>('0' + empty);
            empty = 0;
            if ((p & 15) > 8) s += '+';
            const char letter = PieceLetters[(p & 15) > 8 ? (p & 15) - 8 : (p & 15)];
            s += (p >> 4) == 0
                     ? letter
                     : static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        }
        if (empty) s += static_cast<char>('0' + empty);
        if (rank < 8) s += '/';
    }
    s += sideToMove == 0 ? " b " : " w ";
    std::string hands;
    for (int colour = 0; colour < 2; ++colour)
        for (int t : {Rook, Bishop, Gold, Silver, Knight, Lance, Pawn}) {
            const int n = hand[colour][t];
            if (n == 0) continue;
            if (n > 1) hands += std::to_string(n);
            hands +=
                colour == 0
                    ? PieceLetters[t]
                    : static_cast<char>(std::tolower(static_cast<unsigned char>(PieceLetters[t])));
        }
    s += hands.empty() ? "-" : hands;
    s += " 1";
    return s;
}

Board Board::colourFlipped() const {
    Board f;
    // Toggling 16 swaps the colour, but an empty square must stay 0, or it would become code 16.
    for (int sq = 0; sq < 81; ++sq) f.square[80 - sq] = square[sq] == 0 ? 0 : square[sq] ^ 16;
    for (int t = 1; t <= 7; ++t) {
        f.hand[0][t] = hand[1][t];
        f.hand[1][t] = hand[0][t];
    }
    f.sideToMove = sideToMove ^ 1;
    return f;
}

// Keeps the bits above the two squares, as promotion and types are unaffected. A move from 60 to
// 59 becomes one from 20 to 21, while a drop's origin is no square and stays.
MoveWord Board::colourFlipped(MoveWord m) {
    const uint32_t to = m & 127, from = (m >> 7) & 127;
    return (m & ~0x3fffu) | (80 - to) | (from > 80 ? from : 80 - from) << 7;
}

int Board::kingSquare(int colour) const {
    for (int sq = 0; sq < 81; ++sq)
        if (square[sq] == colour * 16 + King) return sq;
    throw std::logic_error("no king on the board");
}

// Pins are ignored: a piece that may not legally move still attacks. The target may be empty or
// hold a piece of either side.
bool Board::attacked(int sq, int by) const {
    for (int from = 0; from < 81; ++from) {
        const int p = square[from];
        if (p == 0 || (p >> 4) != by) continue;
        if (forEachAttack(*this, from, [sq](int s) { return s == sq; })) return true;
    }
    return false;
}

// Plays the move on a copy without testing its legality; the word must come from this position.
Board Board::after(MoveWord m) const {
    Board b = *this;
    const int to = m & 127, from = (m >> 7) & 127;
    const int us = sideToMove;
    if (from > 80) {
        --b.hand[us][from - 80];
        b.square[to] = us * 16 + (from - 80);
    } else {
        const int captured = b.square[to] & 15;
        // Reached if the side that just moved left its king attacked, so such positions must be
        // filtered out before replies are played.
        if (captured == King) throw std::logic_error("a move that captures a king");
        // A captured piece loses its promotion in hand: a dragon, type 14, is added as type 6, a
        // rook.
        if (captured) b.hand[us][captured > 8 ? captured - 8 : captured] += 1;
        b.square[to] = b.square[from] + ((m >> 14) & 1 ? 8 : 0);
        b.square[from] = 0;
    }
    b.sideToMove = us ^ 1;
    return b;
}

// Appends moves that obey piece movement, promotion and drop rules, but may leave the own king
// attacked or mate by a pawn drop.
void Board::pseudoMoves(std::vector<MoveWord>& out) const {
    const int us = sideToMove;
    for (int from = 0; from < 81; ++from) {
        const int p = square[from];
        if (p == 0 || (p >> 4) != us) continue;
        const int type = p & 15;
        forEachAttack(*this, from, [&](int to) {
            const int target = square[to];
            if (target != 0 && (target >> 4) == us) return false;
            const int captured = target & 15;
            // Leaving the zone allows promotion as well as entering it.
            const bool canPromote = type <= Rook && (inZone(us, from) || inZone(us, to));
            if (canPromote) out.push_back(boardMove(from, to, true, type, captured));
            // On a dead-end square just the promoting move remains, which is how forced promotion
            // arises.
            if (!deadEnd(us, type, to)) out.push_back(boardMove(from, to, false, type, captured));
            // Returning false keeps the scan going, so all attacked squares are visited.
            return false;
        });
    }
    for (int type = Pawn; type <= Gold; ++type) {
        if (hand[us][type] == 0) continue;
        for (int to = 0; to < 81; ++to) {
            if (square[to] != 0 || deadEnd(us, type, to)) continue;
            if (type == Pawn) {
                bool pawnOnFile = false;
                // to / 9 * 9 is the first square of the file. Comparing the whole piece code means
                // a promoted pawn does not block a drop.
                for (int r = 0; r < 9; ++r)
                    if (square[to / 9 * 9 + r] == us * 16 + Pawn) pawnOnFile = true;
                if (pawnOnFile) continue;
            }
            out.push_back(dropMove(to, type));
        }
    }
}

bool Board::leavesOwnKingSafe(MoveWord m) const {
    const Board b = after(m);
    // after passes the turn to the opponent, but sideToMove here is still this board's, the side
    // that made the move.
    return !b.inCheck(sideToMove);
}

// The call to hasLegalMove could lead back here, but it tests king safety first. A dropped pawn
// gives check from the adjacent square, which no drop can block, so pawn drops in reply are
// rejected before they recurse.
bool Board::isPawnDropMate(MoveWord m) const {
    const int from = (m >> 7) & 127;
    if (from != 80 + Pawn) return false;
    const Board b = after(m);
    // A drop that leaves the own king attacked is illegal anyway, and the position after it
    // (with a king en prise) is no position to look for replies in.
    if (b.inCheck(sideToMove)) return false;
    return b.inCheck(b.sideToMove) && !b.hasLegalMove();
}

std::vector<MoveWord> Board::legalMoves() const {
    std::vector<MoveWord> pseudo, legal;
    pseudoMoves(pseudo);
    for (MoveWord m : pseudo)
        if (leavesOwnKingSafe(m) && !isPawnDropMate(m)) legal.push_back(m);
    return legal;
}

// A pawn drop that exposes the own king stays in this list, since isPawnDropMate returns false for
// it.
std::vector<MoveWord> Board::pseudoLegalMoves() const {
    std::vector<MoveWord> pseudo, out;
    pseudoMoves(pseudo);
    for (MoveWord m : pseudo)
        if (!isPawnDropMate(m)) out.push_back(m);
    return out;
}

// Stops at the first legal move, which makes it cheaper than building the whole list.
bool Board::hasLegalMove() const {
    std::vector<MoveWord> pseudo;
    pseudoMoves(pseudo);
    for (MoveWord m : pseudo)
        if (leavesOwnKingSafe(m) && !isPawnDropMate(m)) return true;
    return false;
}

uint64_t Board::perft(int depth) const {
    const std::vector<MoveWord> moves = legalMoves();
    // At depth 1 the number of moves is the answer without playing them; depth 0 counts the
    // position itself as 1.
    if (depth <= 1) return depth == 1 ? moves.size() : 1;
    uint64_t n = 0;
    for (MoveWord m : moves) n += after(m).perft(depth - 1);
    return n;
}

// The side to move needs one move after which the opponent is lost within the remaining plies.
// With plies = 1 that move must leave no legal reply.
bool matesWithin(Board const& b, int plies) {
    if (plies < 1) return false;
    for (MoveWord m : b.legalMoves())
        if (losesWithin(b.after(m), plies - 1)) return true;
    return false;
}

// Having no legal move loses in shogi, whether in check or not, so check is not tested.
bool losesWithin(Board const& b, int plies) {
    if (!b.hasLegalMove()) return true;
    // A loss that is not immediate takes at least two plies: the losing side's move and the mating
    // answer.
    if (plies < 2) return false;
    for (MoveWord m : b.legalMoves())
        if (!matesWithin(b.after(m), plies - 1)) return false;
    return true;
}

} // namespace reference
