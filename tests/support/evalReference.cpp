/*
 * Table values are pure functions of seed and indexes, so the naive sums call them directly while
 * fillFor copies the same values into the engine's global tables. A test must call fillFor for a
 * board before the engine evaluates it; naiveTerms needs no filling. Each piece has one index seen
 * from Black and one seen from White with the board rotated, and mirrorIndex turns one into the
 * other. The symmetries between table entries are built on that mapping.
 */
#include "support/evalReference.h"

#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "evaluate/evalTables.h"

namespace eval_reference {
namespace {

// Written out again from the index scheme, by piece code: board block starts.
constexpr int BoardBase[31] = {
    0, 90,  252, 414, 576, 900, 1224, 738, 0, 738, 738, 738, 738, 1062, 1386, 0,
    0, 171, 333, 495, 657, 981, 1305, 819, 0, 819, 819, 819, 819, 1143, 1467,
};
// Hand block starts by [colour][piece type 1..7] (pawn, lance, knight, silver, bishop, rook,
// gold).
constexpr int HandBase[2][8] = {
    {0, 0, 38, 48, 58, 78, 84, 68},
    {0, 19, 43, 53, 63, 81, 87, 73},
};
// Indexed by piece type, where a promoted type is the plain type plus 8. The king at 8 counts
// nothing, since both sides have one.
constexpr int Value[15] = {0, 90, 315, 405, 495, 855, 990, 540, 0, 540, 540, 540, 540, 945, 1395};

// The splitmix64 step: small changes of the input spread over all 64 bits, and unsigned arithmetic
// makes the overflow well defined.
uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}
// Mixing after each argument makes their order matter, so swapped indexes give unrelated values.
uint64_t hash(uint64_t seed, uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return mix(mix(mix(mix(seed ^ 0x5151) ^ a) ^ b) ^ c) ^ d;
}

// Parallel lists: entry i of both vectors describes the same piece.
struct Views {
    std::vector<int> black, white;
};

// Both views of every non-king piece, then zero entries up to 38.
Views viewsOf(reference::Board const& b) {
    Views v;
    for (int sq = 0; sq < 81; ++sq) {
        int const pc = b.square[sq];
        // Kings have no index of their own; they select the table plane instead.
        if (pc == 0 || (pc & 15) == reference::King) continue;
        v.black.push_back(BoardBase[pc] + sq);
        // Rotating the board maps sq to 80 - sq and swaps the colour bit. A black pawn (code 1) on
        // square 60 has black index 90 + 60 = 150 and white index 171 + 20 = 191.
        v.white.push_back(BoardBase[pc ^ 16] + 80 - sq);
    }
    for (int c = 0; c < 2; ++c)
        for (int t = 1; t <= 7; ++t)
            for (int k = 1; k <= b.hand[c][t]; ++k) {
                // Each piece in hand adds its own entry, so three black pawns give indexes 1, 2
                // and 3, not just the highest.
                v.black.push_back(HandBase[c][t] + k);
                v.white.push_back(HandBase[c ^ 1][t] + k);
            }
    // A full set has 40 pieces, 38 without the kings. The padding keeps the pair count fixed when
    // pieces are missing.
    while (v.black.size() < 38) {
        v.black.push_back(0);
        v.white.push_back(0);
    }
    return v;
}

// Reduces modulo 2^32 by way of unsigned.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// These sets record what was written, not what the tables hold now. Once another seed has
// overwritten a plane, returning to the earlier seed requires forget() before fillFor.
std::set<std::pair<uint64_t, int>> filledKpp;                 // (seed/wide, k)
std::set<std::pair<uint64_t, std::pair<int, int>>> filledKkp; // (seed/wide, (b, w))
std::set<uint64_t> filledKk;

// Combines seed and width, since the same seed gives different values in the two modes.
uint64_t tag(RandomTables const& t) { return t.seed * 2 + (t.wide ? 1 : 0); }

} // namespace

// Applying it twice gives the index back: 150 is block 0, square 60, and maps to 90 + 81 + 20 =
// 191, which maps back to 150.
int mirrorIndex(int index) {
    if (index >= 90) {
        int const block = (index - 90) / 81; // 18 blocks alternate Black, White
        int const sq = (index - 90) % 81;
        int const other = block ^ 1;
        return 90 + other * 81 + (80 - sq);
    }
    // Hand part: find the block (colour, kind) and place k.
    for (int t = 1; t <= 7; ++t) {
        // How many pieces of the kind a set holds, which is also the length of its hand block.
        int const count = t == reference::Pawn                               ? 18
                          : (t == reference::Bishop || t == reference::Rook) ? 2
                                                                             : 4;
        for (int c = 0; c < 2; ++c) {
            int const k = index - HandBase[c][t];
            // Index 40 is the second black lance (38 + 2) and maps to 43 + 2 = 45. A base itself
            // gives k = 0 and falls through.
            if (k >= 1 && k <= count) return HandBase[c ^ 1][t] + k;
        }
    }
    return index; // 0 and the bases stand for no piece
}

int16_t RandomTables::kpp(int k, int a, int b, int term) const {
    if (a == b) return 0;
    // Ordering the pair before hashing makes the table symmetric in a and b.
    if (a > b) std::swap(a, b);
    uint64_t const h = hash(seed, k, a, b, term);
    // The narrow range is -300 to 300.
    return wide ? static_cast<int16_t>(h) : static_cast<int16_t>(static_cast<int>(h % 601) - 300);
}

// An entry and its mirror must agree up to sign, so both hash the lexicographically smaller of the
// two index triples. Kings (60, 75) mirror to (5, 20), so both entries draw from (5, 20, ...), and
// the larger one negates its board term.
int32_t RandomTables::kkp(int bk, int wk, int i, int term) const {
    int const mb = 80 - wk, mw = 80 - bk, mi = mirrorIndex(i);
    bool const canonical = std::make_tuple(bk, wk, i) <= std::make_tuple(mb, mw, mi);
    bool const fixed = std::make_tuple(bk, wk, i) == std::make_tuple(mb, mw, mi);
    uint64_t const h =
        canonical ? hash(seed + 1, bk, wk, i, term) : hash(seed + 1, mb, mw, mi, term);
    int32_t const r = wide ? static_cast<int32_t>(h) : static_cast<int32_t>(h % 8001) - 4000;
    if (term == TurnTerm) return r;
    // An entry that is its own mirror must equal its own negative, so its board term can only be
    // zero.
    if (fixed) return 0;
    // Negating INT32_MIN overflows; wrap it as the evaluation's sums would.
    return canonical ? r : wrap(-int64_t{r});
}

// The same scheme as kkp without a piece index; seed + 2 keeps its values unrelated to those of
// kkp.
int32_t RandomTables::kk(int bk, int wk, int term) const {
    int const mb = 80 - wk, mw = 80 - bk;
    bool const canonical = std::make_pair(bk, wk) <= std::make_pair(mb, mw);
    uint64_t const h =
        canonical ? hash(seed + 2, bk, wk, 0, term) : hash(seed + 2, mb, mw, 0, term);
    int32_t const r = wide ? static_cast<int32_t>(h) : static_cast<int32_t>(h % 20001) - 10000;
    if (term == TurnTerm) return r;
    if (bk == mb && wk == mw) return 0;
    return canonical ? r : wrap(-int64_t{r});
}

void RandomTables::fillFor(reference::Board const& board) const {
    int const bk = board.kingSquare(0), wk = board.kingSquare(1);
    // White's plane is found by rotating its king. If both kings select the same plane, the second
    // insert fails and it is written once.
    for (int k : {bk, 80 - wk}) {
        if (!filledKpp.insert({tag(*this), k}).second) continue;
        for (int a = 0; a < Evaluater::IndexCount; ++a)
            for (int b = 0; b < Evaluater::IndexCount; ++b)
                for (int term : {BoardTerm, TurnTerm})
                    Evaluater::KPP[k][a][b][term] = kpp(k, a, b, term);
    }
    // With the mirrored pair filled too, the colour-flipped board can be evaluated without another
    // call.
    for (std::pair<int, int> kings : {std::make_pair(bk, wk), std::make_pair(80 - wk, 80 - bk)}) {
        if (!filledKkp.insert({tag(*this), kings}).second) continue;
        for (int i = 0; i < Evaluater::IndexCount; ++i)
            for (int term : {BoardTerm, TurnTerm})
                Evaluater::KKP[kings.first][kings.second][i][term] =
                    kkp(kings.first, kings.second, i, term);
    }
    // KK has just 81 * 81 king pairs, so it is filled whole, once per tag.
    if (filledKk.insert(tag(*this)).second)
        for (int b = 0; b < 81; ++b)
            for (int w = 0; w < 81; ++w)
                for (int term : {BoardTerm, TurnTerm}) Evaluater::KK[b][w][term] = kk(b, w, term);
}

int RandomTables::planesFilled() const {
    int n = 0;
    for (auto const& f : filledKpp) n += f.first == tag(*this);
    return n;
}

void RandomTables::forget() {
    filledKpp.clear();
    filledKkp.clear();
    filledKk.clear();
}

int32_t material(reference::Board const& b) {
    int32_t m = 0;
    for (int sq = 0; sq < 81; ++sq) {
        int const pc = b.square[sq];
        if (pc == 0) continue;
        m += (pc >> 4 ? -1 : 1) * Value[pc & 15];
    }
    for (int t = 1; t <= 7; ++t) m += (b.hand[0][t] - b.hand[1][t]) * Value[t];
    return m;
}

EvalTerms naiveTerms(reference::Board const& board, RandomTables const& tables) {
    Views const v = viewsOf(board);
    int const bk = board.kingSquare(0), wk = board.kingSquare(1);
    int64_t sum[3][2] = {};
    for (int term : {BoardTerm, TurnTerm}) {
        // Taking j below i counts each unordered pair once: 38 * 37 / 2 = 703 pairs.
        for (std::size_t i = 0; i < 38; ++i)
            for (std::size_t j = 0; j < i; ++j) {
                sum[0][term] += tables.kpp(bk, v.black[i], v.black[j], term);
                sum[1][term] += tables.kpp(80 - wk, v.white[i], v.white[j], term);
            }
        sum[2][term] = tables.kk(bk, wk, term);
        // Black's index is enough here, because the mirror symmetry of KKP fixes what White's view
        // would give.
        for (std::size_t i = 0; i < 38; ++i) sum[2][term] += tables.kkp(bk, wk, v.black[i], term);
    }
    // The sums are kept in 64 bits and reduced only at the end, so no signed overflow occurs even
    // with wide tables.
    sum[2][BoardTerm] += int64_t{material(board)} * 32;
    EvalTerms t{};
    t.blackKpp = {wrap(sum[0][0]), wrap(sum[0][1])};
    t.whiteKpp = {wrap(sum[1][0]), wrap(sum[1][1])};
    t.kkpMaterial = {wrap(sum[2][0]), wrap(sum[2][1])};
    return t;
}

EvalTerms materialOnlyTerms(reference::Board const& board) {
    EvalTerms t{};
    t.kkpMaterial.boardTerm = material(board) * 32;
    return t;
}

reference::Board flipped(reference::Board const& b) { return b.colourFlipped(); }

} // namespace eval_reference
