// The inner loop of the evaluation: the sum, over the 38 entries of one view of the
// evaluation list, of the KPP terms that pair one piece with every listed piece. The plain form
// is the reference; the sse41 and avx2 levels sum the int16 terms with vector sign-extension
// and give the same sums bit for bit (a test compares them). Pure functions of the tables and
// the list; any thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "evaluate/evalList.h"
#include "evaluate/evalTables.h"

#if defined(VORTAINE_HAS_SSE41)
#include <immintrin.h>
#endif

// row = Evaluater::KPP[k][x]. Sum over j < n of row[list[j]], both terms. At most 38 x 2^15 in
// magnitude: no overflow.
inline TermPair kppSumPlain(KppPair const* row, int32_t const* list, int n) {
    int32_t board = 0, turn = 0;
    for (int j = 0; j < n; ++j) {
        board += row[list[j]][BoardTerm];
        turn += row[list[j]][TurnTerm];
    }
    return {board, turn};
}

// The same sum over all EvalListLength entries, in the level's fastest form.
inline TermPair kppSum(KppPair const* row, int32_t const* list) {
#if defined(VORTAINE_HAS_SSE41)
    // Each pair sign-extended into two 32-bit lanes; two pairs per vector add. The avx2 level
    // uses this form too: measured, it beats eight-lane gathers.
    __m128i acc = _mm_setzero_si128();
    for (int j = 0; j < EvalListLength; j += 2) {
        int32_t a, b; // one (board, turn) pair each, as it lies in memory
        std::memcpy(&a, row[list[j]], sizeof a);
        std::memcpy(&b, row[list[j + 1]], sizeof b);
        __m128i const pairs = _mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b));
        acc = _mm_add_epi32(acc, _mm_cvtepi16_epi32(pairs));
    }
    acc = _mm_add_epi32(acc, _mm_unpackhi_epi64(acc, acc));
    return {_mm_cvtsi128_si32(acc), _mm_extract_epi32(acc, 1)};
#else
    return kppSumPlain(row, list, EvalListLength);
#endif
}
