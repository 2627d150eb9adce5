// How pieces and the start position are written in the engine's texts: the two-letter CSA piece
// codes (move text, game records, the printed board), the SFEN and USI piece letters (positions
// and drops) and the start position's SFEN. Every table is indexed by piece type, piece or hand
// kind and read in both directions through the functions below, so a letter or code is typed
// out only here. All constant and built at compile time: any thread may read them at any time,
// before main included.
#pragma once

#include <cassert>
#include <string_view>

#include "board/square.h"

inline constexpr char DefaultStartPositionSFEN[] =
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";

// [PieceType]: the CSA code of the piece, "" for NoPieceType.
inline constexpr std::string_view PieceTypeToStringTable[PieceTypeCount] = {
    "", "FU", "KY", "KE", "GI", "KA", "HI", "KI", "OU", "TO", "NY", "NK", "NG", "UM", "RY"};

// [HandPiece]: the start of a USI drop, the piece letter and '*'.
inline constexpr std::string_view HandPieceToStringTable[HandPieceCount] = {"P*", "L*", "N*", "S*",
                                                                            "G*", "B*", "R*"};

// [piece code]: the cell of the printed board, the CSA code behind the colour sign; the codes
// between the colours and after White's last give no text.
inline constexpr std::string_view PieceToCharCSATable[32] = {
    " * ", "+FU", "+KY", "+KE", "+GI", "+KA", "+HI", "+KI", "+OU", "+TO", "+NY",
    "+NK", "+NG", "+UM", "+RY", "",    "",    "-FU", "-KY", "-KE", "-GI", "-KA",
    "-HI", "-KI", "-OU", "-TO", "-NY", "-NK", "-NG", "-UM", "-RY", ""};

// [PieceType]: Black's SFEN letter of an unpromoted type (White's is the lower-case form); 0 for
// NoPieceType and the promoted types, which SFEN writes as '+' and the unpromoted letter.
inline constexpr char PieceTypeToCharUSI[PieceTypeCount] = {0,   'P', 'L', 'N', 'S', 'B', 'R', 'G',
                                                            'K', 0,   0,   0,   0,   0,   0};

// [HandPiece]: the unpromoted piece type of each hand kind.
inline constexpr PieceType HandPieceToPieceTypeTable[HandPieceCount] = {
    Pawn, Lance, Knight, Silver, Gold, Bishop, Rook};

// The SFEN letter of a piece, its colour shown by the case; promoted pieces give their
// unpromoted letter. Requires: pc is a piece (not NoPiece).
constexpr char usiLetterOf(Piece pc) {
    PieceType pt = typeOf(pc);
    if (pt > King) pt -= PromotedTypeOffset;
    assert(pt >= Pawn && pt <= King);
    const char upper = PieceTypeToCharUSI[pt];
    return colorOf(pc) == 0 ? upper : static_cast<char>(upper - 'A' + 'a');
}

// The piece type whose CSA code is `code`, NoPieceType when it is none (case matters).
constexpr PieceType pieceTypeOfCSA(std::string_view code) {
    for (PieceType pt = Pawn; pt < PieceTypeCount; ++pt)
        if (PieceTypeToStringTable[pt] == code) return pt;
    return NoPieceType;
}

// The 16 SFEN and USI piece letters, "PLNSBRGK" Black and "plnsbrgk" White, each to its piece.
// A table built at compile time; any character may be asked about.
class CharToPieceUSI {
  public:
    constexpr CharToPieceUSI() {
        for (PieceType pt = Pawn; pt <= King; ++pt) {
            const char c = PieceTypeToCharUSI[pt];
            pieces_[static_cast<unsigned char>(c)] = makePiece(0, pt);
            pieces_[static_cast<unsigned char>(c - 'A' + 'a')] = makePiece(1, pt);
        }
    }
    constexpr bool isLegalChar(char c) const {
        return pieces_[static_cast<unsigned char>(c)] != NoPiece;
    }
    // Requires: isLegalChar(c).
    constexpr Piece value(char c) const {
        assert(isLegalChar(c));
        return pieces_[static_cast<unsigned char>(c)];
    }

  private:
    Piece pieces_[256] = {};
};
inline constexpr CharToPieceUSI g_charToPieceUSI;

// The tables above agree with one another and with the hand kinds.
namespace notation_checks {
constexpr bool tablesAgree() {
    for (HandPiece hp = HandPawn; hp < HandPieceCount; ++hp) {
        const PieceType pt = HandPieceToPieceTypeTable[hp];
        if (PieceTypeToHandPieceTable[pt] != hp) return false;
        if (HandPieceToStringTable[hp][0] != PieceTypeToCharUSI[pt]) return false;
    }
    for (PieceType pt = Pawn; pt < PieceTypeCount; ++pt)
        for (Piece pc : {makePiece(0, pt), makePiece(1, pt)})
            if (PieceToCharCSATable[pc].substr(1) != PieceTypeToStringTable[pt] ||
                PieceToCharCSATable[pc][0] != (colorOf(pc) == 0 ? '+' : '-'))
                return false;
    return pieceTypeOfCSA("RY") == PromotedRook && pieceTypeOfCSA("") == NoPieceType;
}
static_assert(tablesAgree());
} // namespace notation_checks
