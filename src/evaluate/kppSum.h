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
#if defined(VORTAINE_HAS_AVX2)
    // Gather eight (board, turn) pairs at a time as 32-bit words, then split the halves with
    // arithmetic shifts (the sign extension of each int16).
    static_assert(EvalListLength == 38);
    __m256i board = _mm256_setzero_si256();
    __m256i turn = _mm256_setzero_si256();
    int const* base = reinterpret_cast<int const*>(row);
    for (int j = 0; j < 32; j += 8) {
        __m256i const idx = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(list + j));
        __m256i const w = _mm256_i32gather_epi32(base, idx, 4);
        board = _mm256_add_epi32(board, _mm256_srai_epi32(_mm256_slli_epi32(w, 16), 16));
        turn = _mm256_add_epi32(turn, _mm256_srai_epi32(w, 16));
    }
    // Entries 32..37: six lanes, the other two masked off (never loaded).
    __m256i const mask = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
    __m256i const idx = _mm256_maskload_epi32(list + 32, mask);
    __m256i const w = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, idx, mask, 4);
    board = _mm256_add_epi32(board, _mm256_srai_epi32(_mm256_slli_epi32(w, 16), 16));
    turn = _mm256_add_epi32(turn, _mm256_srai_epi32(w, 16));
    // Horizontal sums of both vectors at once: board in lane 0, turn in lane 1 after the
    // unpack.
    __m256i const lo = _mm256_unpacklo_epi32(board, turn); // b0 t0 b1 t1 | b4 t4 b5 t5
    __m256i const hi = _mm256_unpackhi_epi32(board, turn); // b2 t2 b3 t3 | b6 t6 b7 t7
    __m256i s = _mm256_add_epi32(lo, hi);
    __m128i q = _mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    q = _mm_add_epi32(q, _mm_unpackhi_epi64(q, q));
    return {_mm_cvtsi128_si32(q), _mm_extract_epi32(q, 1)};
#elif defined(VORTAINE_HAS_SSE41)
    // Each pair sign-extended into two 32-bit lanes; two pairs per vector add.
    __m128i acc = _mm_setzero_si128();
    for (int j = 0; j < EvalListLength; j += 2) {
        __m128i const pairs =
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(*reinterpret_cast<int const*>(&row[list[j]])),
                               _mm_cvtsi32_si128(*reinterpret_cast<int const*>(&row[list[j + 1]])));
        acc = _mm_add_epi32(acc, _mm_cvtepi16_epi32(pairs));
    }
    acc = _mm_add_epi32(acc, _mm_unpackhi_epi64(acc, acc));
    return {_mm_cvtsi128_si32(acc), _mm_extract_epi32(acc, 1)};
#else
    return kppSumPlain(row, list, EvalListLength);
#endif
}
