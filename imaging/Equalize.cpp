#include "imaging/Equalize.h"
#include <emmintrin.h>
#include <cstring>

bool Equalize::Filter(BYTE* pixels, UINT width, UINT height)
{
    if (pixels == nullptr) {
        return false;
    }
    const size_t count = size_t(width) * height;
    // Four histograms side by side so that runs of one grey (common in screen captures) do not
    // queue on one counter. The luminance of four pixels is computed at once in 32-bit lanes,
    // where the 16-bit products and their sum (at most 65280) are the same integers as above.
    static_assert(sizeof(UINT) == 4, "");
    UINT histograms[4][256];
    memset(histograms, 0, sizeof(histograms));
    BYTE* p = pixels;
    size_t i = 0;
    {
        const __m128i mask = _mm_set1_epi32(0xFF);
        const __m128i wb = _mm_set1_epi32(28), wg = _mm_set1_epi32(151), wr = _mm_set1_epi32(77);
        alignas(16) UINT32 index[4];
        for (; i + 4 <= count; i += 4, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_and_si128(v, mask);
            const __m128i g = _mm_and_si128(_mm_srli_epi32(v, 8), mask);
            const __m128i r = _mm_and_si128(_mm_srli_epi32(v, 16), mask);
            const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi16(r, wr), _mm_mullo_epi16(g, wg)),
                                              _mm_mullo_epi16(b, wb));
            _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_srli_epi32(sum, 8));
            ++histograms[0][index[0]];
            ++histograms[1][index[1]];
            ++histograms[2][index[2]];
            ++histograms[3][index[3]];
        }
    }
    for (; i < count; ++i, p += 4) {
        ++histograms[0][(77u * p[2] + 151u * p[1] + 28u * p[0]) >> 8];
    }

    UINT cdf[256];
    UINT running = 0;
    for (int v = 0; v < 256; ++v) {
        running += histograms[0][v] + histograms[1][v] + histograms[2][v] + histograms[3][v];
        cdf[v] = running;
    }
    const UINT spread = cdf[255] - cdf[0];
    const int denominator = spread > 1 ? static_cast<int>(spread) : 1;
    BYTE lut[256];
    for (int v = 0; v < 256; ++v) {
        lut[v] = static_cast<BYTE>(MulDiv(static_cast<int>(cdf[v] - cdf[0]), 255, denominator));
    }

    // The table once per channel position, so that a pixel is one load, three look-ups and
    // one store.
    UINT32 blue[256], green[256], red[256];
    for (int v = 0; v < 256; ++v) {
        blue[v] = lut[v];
        green[v] = UINT32(lut[v]) << 8;
        red[v] = UINT32(lut[v]) << 16;
    }
    p = pixels;
    for (i = 0; i < count; ++i, p += 4) {
        UINT32 v;
        memcpy(&v, p, 4);
        v = (v & 0xFF000000u) | blue[v & 0xFF] | green[(v >> 8) & 0xFF] | red[(v >> 16) & 0xFF];
        memcpy(p, &v, 4);
    }
    return true;
}
