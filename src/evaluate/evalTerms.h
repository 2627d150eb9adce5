// The evaluation sums of one position: the KPP sum seen from each king and the KK + KKP sum
// with the material. A search frame keeps one set (Search::Stack::evalTerms) and the evaluation
// hash stores the same 32 bytes. Plain value types, intentionally copyable; a frame's sums
// belong to the thread that owns the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

// Vector code of the avx2 level moves a whole frame's sums as one 32-byte unit.
#if defined(VORTAINE_HAS_AVX2)
constexpr std::size_t EvalTermsAlignment = 32;
#else
constexpr std::size_t EvalTermsAlignment = 8;
#endif

// A board term (from Black's view, negated in the score when White is to move) and a turn term
// (added unchanged for the side to move). Trivial on purpose: the tables of these are zero
// static storage, never initialised element by element.
struct TermPair {
    int32_t boardTerm;
    int32_t turnTerm;

    constexpr bool operator==(TermPair const&) const = default;
};

// The pair as one 64-bit word for the hash check: boardTerm in the low half.
constexpr uint64_t toWord(TermPair p) {
    return static_cast<uint32_t>(p.boardTerm) |
           static_cast<uint64_t>(static_cast<uint32_t>(p.turnTerm)) << 32;
}
constexpr TermPair fromWord(uint64_t w) {
    return {static_cast<int32_t>(static_cast<uint32_t>(w)),
            static_cast<int32_t>(static_cast<uint32_t>(w >> 32))};
}

struct alignas(EvalTermsAlignment) EvalTerms {
    TermPair blackKpp;    // KPP pairs seen from Black's king, black views
    TermPair whiteKpp;    // KPP pairs seen from White's king (mirrored), white views
    TermPair kkpMaterial; // KK + KKP; boardTerm also holds material * 32
    uint64_t checkWord;   // the hash entry's check word; written along in a frame, never read

    constexpr bool operator==(EvalTerms const&) const = default;
};
static_assert(sizeof(EvalTerms) == 32);

// In blackKpp.boardTerm: this frame's sums are not computed yet.
constexpr int32_t UnevaluatedMark = std::numeric_limits<int32_t>::max();
