/*
 * Turns pixels grey in place, singly or as a run. The run version handles the weighted rule four
 * pixels at a time with SSE2, then gives the last zero to three pixels, or the whole run in
 * average mode, to the single-pixel rule.
 */
#include "imaging/GrayScale.h"
#include <emmintrin.h>

void GrayScale::Filter(BYTE* /*alpha*/, BYTE* red, BYTE* green, BYTE* blue)
{
    const UINT r = *red, g = *green, b = *blue;
    // The weights add up to 256, so the shift divides by their sum and white stays 255. Pure red
    // gives 77 * 255 = 19635, and 19635 >> 8 = 76.
    const BYTE gray = static_cast<BYTE>(average ? (r + g + b) / 3 : (77 * r + 151 * g + 28 * b) >> 8);
    *red = gray;
    *green = gray;
    *blue = gray;
}

void GrayScale::FilterRow(BYTE* pixels, UINT count)
{
    UINT x = 0;
    if (!average) {
        // Four pixels at a time in 32-bit lanes: every product and the sum stay below 65536,
        // so 16-bit multiplies give the same integers as the rule above.
        const __m128i mask = _mm_set1_epi32(0xFF);
        const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        const __m128i wb = _mm_set1_epi32(28), wg = _mm_set1_epi32(151), wr = _mm_set1_epi32(77);
        for (; x + 4 <= count; x += 4) {
            __m128i* at = reinterpret_cast<__m128i*>(pixels + 4 * size_t(x));
            const __m128i v = _mm_loadu_si128(at);
            const __m128i b = _mm_and_si128(v, mask);
            const __m128i g = _mm_and_si128(_mm_srli_epi32(v, 8), mask);
            const __m128i r = _mm_and_si128(_mm_srli_epi32(v, 16), mask);
            const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi16(r, wr), _mm_mullo_epi16(g, wg)),
                                              _mm_mullo_epi16(b, wb));
            const __m128i gray = _mm_srli_epi32(sum, 8);
            // Copies the grey from byte 0 into bytes 1 and 2; byte 3 stays zero for the old alpha
            // to be merged in.
            const __m128i grey3 = _mm_or_si128(_mm_or_si128(gray, _mm_slli_epi32(gray, 8)), _mm_slli_epi32(gray, 16));
            _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(v, alphaMask), grey3));
        }
    }
    for (BYTE* p = pixels + 4 * size_t(x); x < count; ++x, p += 4) {
        Filter(p + 3, p + 2, p + 1, p);
    }
}
