#include "board/position.h"

#include <cassert>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>

#include "board/mt64bit.h"
#include "usi/commandLine.h"

HashKey Position::zobrist_[PieceTypeCount][SquareCount][ColorCount];
HashKey Position::zobHand_[HandPieceCount][ColorCount];

namespace {
// [hand kind]: pieces of that kind in a full set.
constexpr int StandardSetCount[HandPieceCount] = {18, 4, 4, 4, 4, 2, 2};
} // namespace

void Position::clear() {
    for (auto& b : typeBB_) b = AllZeroBB;
    for (auto& b : colorBB_) b = AllZeroBB;
    goldLikeBB_ = AllZeroBB;
    std::memset(board_, 0, sizeof(board_));
    kingSq_[Black] = kingSq_[White] = 0;
    hands_[Black] = hands_[White] = Hand();
    colorToMove_ = Black;
    evalList_ = EvalList{};
    rootState_ = StateInfo{};
    state_ = &rootState_;
    ply_ = 0;
    thread_ = nullptr;
    nodeCount_.store(0, std::memory_order_relaxed);
}

Position& Position::operator=(Position const& other) {
    if (this == &other) return *this;
    std::memcpy(typeBB_, other.typeBB_, sizeof(typeBB_));
    std::memcpy(colorBB_, other.colorBB_, sizeof(colorBB_));
    goldLikeBB_ = other.goldLikeBB_;
    std::memcpy(board_, other.board_, sizeof(board_));
    std::memcpy(kingSq_, other.kingSq_, sizeof(kingSq_));
    hands_[Black] = other.hands_[Black];
    hands_[White] = other.hands_[White];
    colorToMove_ = other.colorToMove_;
    evalList_ = other.evalList_;
    rootState_ = *other.state_;
    state_ = &rootState_;
    ply_ = other.ply_;
    thread_ = other.thread_;
    nodeCount_.store(0, std::memory_order_relaxed);
    return *this;
}

void Position::putPiece(Piece pc, Square sq) {
    board_[sq] = pc;
    typeBB_[NoPieceType].set(sq);
    typeBB_[typeOf(pc)].set(sq);
    colorBB_[colorOf(pc)].set(sq);
}

bool Position::set(std::string const& sfen, Thread* th) {
    assert(rookAttack(0, AllZeroBB).isNonEmpty() && "initTable has run");
    assert(zobrist_[Pawn][0][Black] != 0 && "initZobrist has run");
    // Built aside, so that a rejected text leaves this position as it was.
    Position fresh;
    if (!fresh.readSFEN(sfen)) {
        std::cout << "incorrect SFEN string : " << escapeControlBytes(sfen) << std::endl;
        return false;
    }
    fresh.thread_ = th;
    *this = fresh;
    return true;
}

bool Position::readSFEN(std::string const& sfen) {
    clear();
    size_t i = 0;
    size_t const n = sfen.size();
    auto endOfField = [&] { return i >= n || sfen[i] == ' '; };
    auto skipSeparator = [&] {
        if (i < n) ++i;
    };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

    // Board, from file 9 rank a towards file 1, rank by rank: nine ranks of exactly nine
    // squares each, so that no piece lands where the text did not mean it. Wide enough that no
    // run of digits can wrap it back onto the board.
    int64_t cursor = 72;
    bool promote = false;
    int slashes = 0;
    int squaresInRank = 0;
    for (; !endOfField(); ++i) {
        char c = sfen[i];
        if (isDigit(c)) {
            if (promote) return false; // a "+" that marks no piece
            // Writers give a run of empty squares as one digit 1 to 9.
            if (c == '0' || (i > 0 && isDigit(sfen[i - 1]))) return false;
            squaresInRank += c - '0';
            if (squaresInRank > 9) return false;
            cursor -= 9 * (c - '0');
        } else if (c == '/') {
            if (promote || squaresInRank != 9) return false;
            if (++slashes > 8) return false; // a tenth rank would overwrite the first
            squaresInRank = 0;
            cursor += 82;
        } else if (c == '+') {
            if (promote) return false;
            promote = true;
        } else if (g_charToPieceUSI.isLegalChar(c)) {
            if (++squaresInRank > 9) return false;
            if (cursor < 0 || cursor >= SquareCount) return false;
            Piece pc = g_charToPieceUSI.value(c);
            if (promote) {
                if (typeOf(pc) == Gold || typeOf(pc) == King) return false;
                pc += PromotedTypeOffset;
            }
            putPiece(pc, static_cast<Square>(cursor));
            promote = false;
            cursor -= 9;
        } else {
            return false;
        }
    }
    if (promote || squaresInRank != 9 || slashes != 8) return false;
    skipSeparator();

    // Side to move: one letter, or none for Black.
    if (!endOfField()) {
        if (sfen[i] == 'b')
            colorToMove_ = Black;
        else if (sfen[i] == 'w')
            colorToMove_ = White;
        else
            return false;
        ++i;
        if (!endOfField()) return false;
    }
    skipSeparator();

    // Hands. Counts saturate so that a long run of digits cannot overflow; any count above a
    // full set is rejected when its letter comes. A letter given twice is rejected rather than
    // summed: writers give each piece once.
    bool listed[ColorCount][HandPieceCount] = {};
    int count = 0;
    bool counting = false; // digits read that no piece letter has taken yet
    for (; !endOfField(); ++i) {
        char c = sfen[i];
        if (c == '-') {
            if (counting) return false; // a count with no piece
            hands_[Black] = hands_[White] = Hand();
        } else if (c >= '0' && c <= '9') {
            count = std::min(count * 10 + (c - '0'), 1000);
            counting = true;
        } else if (g_charToPieceUSI.isLegalChar(c)) {
            Piece pc = g_charToPieceUSI.value(c);
            if (typeOf(pc) == King) return false;
            HandPiece hp = PieceTypeToHandPieceTable[typeOf(pc)];
            if (listed[colorOf(pc)][hp]) return false;
            listed[colorOf(pc)][hp] = true;
            int k = count == 0 ? 1 : count;
            if (k > StandardSetCount[hp]) return false;
            hands_[colorOf(pc)].packed |= static_cast<uint32_t>(k) << Hand::HandPieceShiftBits[hp];
            count = 0;
            counting = false;
        } else {
            return false;
        }
    }
    if (counting) return false; // a count with no piece after it
    skipSeparator();

    // Move number; none readable means 0. A number whose ply does not fit is rejected.
    int64_t moveNumber = 0;
    {
        std::istringstream rest(sfen.substr(std::min(i, n)));
        long long v = 0;
        if (rest >> v) {
            moveNumber = v;
        } else if (v != 0) {
            return false; // the stream saw digits but they overflowed
        }
    }
    // Ply stays below 2^30, so the ply counter has more headroom for made moves than memory has
    // room for their state records: no "position ... moves" line can make it overflow.
    constexpr int64_t MaxMoveNumber = int64_t{1} << 29;
    if (moveNumber > MaxMoveNumber) return false;
    if (moveNumber < 0) moveNumber = 0; // gives ply 0 as any number up to 1 does

    // Limits of what the engine can hold.
    for (Color c : {Black, White})
        if ((typeBB_[King] & colorBB_[c]).squareCount() != 1) return false;
    int counts[HandPieceCount] = {};
    for (Square sq = 0; sq < SquareCount; ++sq)
        if (board_[sq] != NoPiece && typeOf(board_[sq]) != King)
            ++counts[PieceTypeToHandPieceTable[typeOf(board_[sq])]];
    for (HandPiece hp = HandPawn; hp < HandPieceCount; ++hp) {
        counts[hp] += hands_[Black].countOf(hp) + hands_[White].countOf(hp);
        if (counts[hp] > StandardSetCount[hp]) return false;
    }
    // A pawn or lance on its last rank or a knight on its last two ranks could never move:
    // the generators' pawn shifts would wrap into the next file.
    Bitboard deadBlack = (typeBB_[Pawn] | typeBB_[Lance] | typeBB_[Knight]) & RankMask[Rank1];
    deadBlack |= typeBB_[Knight] & RankMask[Rank2];
    Bitboard deadWhite = (typeBB_[Pawn] | typeBB_[Lance] | typeBB_[Knight]) & RankMask[Rank9];
    deadWhite |= typeBB_[Knight] & RankMask[Rank8];
    if (intersects(deadBlack, colorBB_[Black]) || intersects(deadWhite, colorBB_[White]))
        return false;

    kingSq_[Black] = (typeBB_[King] & colorBB_[Black]).firstSquare();
    kingSq_[White] = (typeBB_[King] & colorBB_[White]).firstSquare();
    updateGoldLike();

    Color us = colorToMove_;
    Color them = opposite(us);
    if (attackersTo(us, kingSq_[them], occupied()).isNonEmpty()) return false;

    ply_ = static_cast<int32_t>(std::max<int64_t>(0, 2 * moveNumber - 2)) + (us == White ? 1 : 0);

    rootState_.boardKey = computeBoardKey();
    rootState_.handKey = computeHandKey();
    rootState_.sideHand = hands_[us];
    evalList_.set(*this);
    rootState_.checkingPieces = attackersToExceptKing(them, kingSq_[us]);
    rootState_.material = computeMaterial();
    return true;
}

std::string Position::toSFEN() const {
    std::string s;
    for (Rank r = Rank1; r <= Rank9; ++r) {
        int empty = 0;
        for (File f = File9; f >= File1; --f) {
            Piece pc = board_[makeSquare(f, r)];
            if (pc == NoPiece) {
                ++empty;
                continue;
            }
            if (empty != 0) s += static_cast<char>('0' + empty);
            empty = 0;
            if (typeOf(pc) > King) s += '+';
            s += usiLetterOf(pc);
        }
        if (empty != 0) s += static_cast<char>('0' + empty);
        if (r != Rank9) s += '/';
    }
    s += colorToMove_ == Black ? " b " : " w ";
    std::string hand;
    for (Color c : {Black, White}) {
        for (HandPiece hp :
             {HandRook, HandBishop, HandGold, HandSilver, HandKnight, HandLance, HandPawn}) {
            int k = hands_[c].countOf(hp);
            if (k == 0) continue;
            if (k > 1) hand += std::to_string(k);
            hand += usiLetterOf(makePiece(c, HandPieceToPieceTypeTable[hp]));
        }
    }
    s += hand.empty() ? "-" : hand;
    s += ' ';
    s += std::to_string(ply_ / 2 + 1);
    return s;
}

void Position::initZobrist() {
#ifndef NDEBUG
    static bool drawn = false;
    assert(!drawn && "initZobrist runs once");
    drawn = true;
#endif
    for (PieceType pt = 0; pt < PieceTypeCount; ++pt)
        for (Square sq = 0; sq < SquareCount; ++sq)
            for (Color c = 0; c < ColorCount; ++c) zobrist_[pt][sq][c] = g_mt64bit() & ~HashKey{1};
    for (HandPiece hp = 0; hp < HandPieceCount; ++hp)
        for (Color c = 0; c < ColorCount; ++c) zobHand_[hp][c] = g_mt64bit() & ~HashKey{1};
    g_mt64bit(); // drawn and discarded
}

HashKey Position::computeBoardKey() const {
    HashKey key = 0;
    for (Square sq = 0; sq < SquareCount; ++sq)
        if (board_[sq] != NoPiece) key += zobrist_[typeOf(board_[sq])][sq][colorOf(board_[sq])];
    return colorToMove_ == White ? key ^ 1 : key;
}

HashKey Position::computeHandKey() const {
    HashKey key = 0;
    for (Color c = 0; c < ColorCount; ++c)
        for (HandPiece hp = 0; hp < HandPieceCount; ++hp)
            key += zobHand_[hp][c] * static_cast<HashKey>(hands_[c].countOf(hp));
    return key;
}

void Position::print() const {
    std::cout << "'  9  8  7  6  5  4  3  2  1" << std::endl;
    for (Rank r = Rank1; r <= Rank9; ++r) {
        std::cout << "P" << r + 1;
        for (File f = File9; f >= File1; --f)
            std::cout << PieceToCharCSATable[board_[makeSquare(f, r)]];
        std::cout << std::endl;
    }
    printHand(Black);
    printHand(White);
    std::cout << (colorToMove_ == Black ? "+" : "-") << std::endl;
    std::cout << std::endl;
    std::cout << "key = " << positionKey() << std::endl;
}

void Position::printHand(Color c) const {
    for (HandPiece hp = HandPawn; hp < HandPieceCount; ++hp) {
        int k = hands_[c].countOf(hp);
        if (k == 0) continue;
        std::cout << "P" << (c == Black ? "+" : "-");
        for (int j = 0; j < k; ++j)
            std::cout << "00" << PieceTypeToStringTable[HandPieceToPieceTypeTable[hp]];
        std::cout << std::endl;
    }
}
