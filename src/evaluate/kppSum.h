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

// The same sum over the first n entries (0 <= n <= EvalListLength), in the level's fastest
// form.
inline TermPair kppSumFirst(KppPair const* row, int32_t const* list, int n) {
#if defined(VORTAINE_HAS_SSE41)
    // Each pair sign-extended into two 32-bit lanes; two pairs per vector add. The avx2 level
    // uses this form too: measured, it beats eight-lane gathers.
    auto word = [&](int j) {
        int32_t w; // one (board, turn) pair, as it lies in memory
        std::memcpy(&w, row[list[j]], sizeof w);
        return _mm_cvtsi32_si128(w);
    };
    __m128i acc = _mm_setzero_si128();
    int j = 0;
    for (; j + 1 < n; j += 2)
        acc = _mm_add_epi32(acc, _mm_cvtepi16_epi32(_mm_unpacklo_epi32(word(j), word(j + 1))));
    if (j < n) acc = _mm_add_epi32(acc, _mm_cvtepi16_epi32(word(j)));
    acc = _mm_add_epi32(acc, _mm_unpackhi_epi64(acc, acc));
    return {_mm_cvtsi128_si32(acc), _mm_extract_epi32(acc, 1)};
#else
    return kppSumPlain(row, list, n);
#endif
}

// Over all EvalListLength entries.
inline TermPair kppSum(KppPair const* row, int32_t const* list) {
    return kppSumFirst(row, list, EvalListLength);
}
