/*
 * Convolves a BGRA image in one pass, reading src and writing dst. Images under five pixels on
 * either side go wholly through the scalar routine; larger ones get their frame from it first,
 * then the interior row by row. The interior reads three rows of doubles kept in a ring, each
 * split into colour planes, so moving down a row widens just one new row. Columns left over after
 * the groups of four go back to the scalar routine.
 */
#include "imaging/Convolution3x3.h"
#include <emmintrin.h>
#include <cstdint>
#include "foundation/Allocator.h"

// The interior (every tap a real neighbour) runs two pixels per SSE2 register, one channel at
// a time, from rows already widened to doubles; the two-pixel frame runs the plain rule. Both
// do the same IEEE operations in the same order for each pixel, so the results are identical.

namespace {

inline BYTE ClampTruncate(double sum)
{
    // Written as a negated test so that NaN also gives 0 and never reaches the cast, whose result
    // would be undefined. Fractions are dropped: 254.9 gives 254.
    if (!(sum > 0.0)) {
        return 0;
    }
    if (sum > 255.0) {
        return 255;
    }
    return static_cast<BYTE>(static_cast<int>(sum));
}

void ConvolvePixel(const BYTE* src, BYTE* dst, UINT width, UINT height, UINT stride,
                   const double* k, UINT x, UINT y)
{
    const BYTE* centre = src + size_t(y) * stride + size_t(x) * 4;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int r = 0; r < 3; ++r) {
        // Signed 64-bit, so that row 0 gives -1 here instead of wrapping to a huge unsigned value.
        const long long ny = (long long)y + r - 1;
        for (int c = 0; c < 3; ++c) {
            const long long nx = (long long)x + c - 1;
            const BYTE* tap = centre;
            // With a width of 10, columns 1 to 8 are read as they are, while 0 and 9 give way to
            // the centre. A width of 1 or 2 leaves no valid column, so each tap is the centre.
            if (nx >= 1 && nx <= (long long)width - 2 && ny >= 1 && ny <= (long long)height - 2) {
                tap = src + size_t(ny) * stride + size_t(nx) * 4;
            }
            const double w = k[r * 3 + c];
            for (int ch = 0; ch < 3; ++ch) {
                sum[ch] = double(tap[ch]) * w + sum[ch];
            }
        }
    }
    BYTE* out = dst + size_t(y) * stride + size_t(x) * 4;
    out[0] = ClampTruncate(sum[0]);
    out[1] = ClampTruncate(sum[1]);
    out[2] = ClampTruncate(sum[2]);
    out[3] = centre[3];
}

// Splits one row into three planes of doubles: blue, green, red.
void WidenRow(const BYTE* row, UINT width, double* blue, double* green, double* red)
{
    const __m128i mask = _mm_set1_epi32(0xFF);
    UINT x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
        const __m128i b = _mm_and_si128(v, mask);
        const __m128i g = _mm_and_si128(_mm_srli_epi32(v, 8), mask);
        const __m128i r = _mm_and_si128(_mm_srli_epi32(v, 16), mask);
        _mm_storeu_pd(blue + x, _mm_cvtepi32_pd(b));
        // The conversion takes just the two low integers, so the upper two are shifted down by 8
        // bytes first.
        _mm_storeu_pd(blue + x + 2, _mm_cvtepi32_pd(_mm_srli_si128(b, 8)));
        _mm_storeu_pd(green + x, _mm_cvtepi32_pd(g));
        _mm_storeu_pd(green + x + 2, _mm_cvtepi32_pd(_mm_srli_si128(g, 8)));
        _mm_storeu_pd(red + x, _mm_cvtepi32_pd(r));
        _mm_storeu_pd(red + x + 2, _mm_cvtepi32_pd(_mm_srli_si128(r, 8)));
    }
    for (; x < width; ++x) {
        blue[x] = row[4 * x];
        green[x] = row[4 * x + 1];
        red[x] = row[4 * x + 2];
    }
}

// Sums of one channel for the pixels x and x + 1: nine products added in kernel order.
inline __m128i ChannelPair(const double* above, const double* here, const double* below,
                           UINT x, const __m128d* k, __m128d zero, __m128d top)
{
    // Starting from the bare product instead of adding it to 0.0 can change only the sign of a
    // zero, which the clamp and the integer conversion erase.
    __m128d sum = _mm_mul_pd(_mm_loadu_pd(above + x - 1), k[0]);
    sum = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(above + x), k[1]), sum);
    sum = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(above + x + 1), k[2]), sum);
    sum = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(here + x - 1), k[3]), sum);
    sum = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(here + x), k[4]), sum);
    sum = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(here + x + 1), k[5]), sum);
    sum = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(below + x - 1), k[6]), sum);
    sum = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(below + x), k[7]), sum);
    sum = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(below + x + 1), k[8]), sum);
    // The operand order matters: _mm_max_pd returns its second operand when either is NaN, so NaN
    // becomes 0 here as in ClampTruncate.
    sum = _mm_min_pd(_mm_max_pd(sum, zero), top);
    return _mm_cvttpd_epi32(sum);  // two int32 in the low half
}

}  // namespace

bool Convolve3x3(const BYTE* src, BYTE* dst, UINT width, UINT height, UINT stride,
                 const double kernel[9])
{
    if (width == 0 || height == 0) {
        return true;
    }
    // A pixel in column 1 has a tap in column 0, which is replaced, so the frame is two pixels
    // wide and an interior needs at least 2 + 1 + 2 a side. This also keeps the unsigned height -
    // 3 below from wrapping.
    const bool hasInterior = width >= 5 && height >= 5;
    if (!hasInterior) {
        for (UINT y = 0; y < height; ++y) {
            for (UINT x = 0; x < width; ++x) {
                ConvolvePixel(src, dst, width, height, stride, kernel, x, y);
            }
        }
        return true;
    }

    // The frame: rows 0, 1, h-2, h-1 and columns 0, 1, w-2, w-1.
    for (UINT y = 0; y < height; ++y) {
        const bool frameRow = y < 2 || y >= height - 2;
        for (UINT x = 0; x < width; ++x) {
            if (frameRow || x < 2 || x >= width - 2) {
                ConvolvePixel(src, dst, width, height, stride, kernel, x, y);
            }
        }
    }

    __m128d k[9];
    for (int i = 0; i < 9; ++i) {
        k[i] = _mm_set1_pd(kernel[i]);
    }
    const __m128d zero = _mm_setzero_pd();
    const __m128d top = _mm_set1_pd(255.0);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));

    // Three widened rows in a ring: planes[slot][channel].
    if (width > SIZE_MAX / (sizeof(double) * 9)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    double* store = static_cast<double*>(memoryAllocator.allocate(sizeof(double) * 9 * size_t(width)));
    if (store == nullptr) {
        // The frame is already in dst by now, so a false return leaves dst partly written.
        return false;
    }
    double* planes[3][3];
    for (int s = 0; s < 3; ++s) {
        for (int c = 0; c < 3; ++c) {
            planes[s][c] = store + size_t(width) * (s * 3 + c);
        }
    }
    auto widen = [&](UINT row) {
        // Any three consecutive rows fall in different slots. Widening row 5 overwrites slot 2,
        // which held row 2, last needed for y = 3.
        double** p = planes[row % 3];
        WidenRow(src + size_t(row) * stride, width, p[0], p[1], p[2]);
    };
    // Rows 1 and 2 are primed because the loop widens just y + 1 before using y - 1, y and y + 1.
    widen(1);
    widen(2);
    const UINT xEnd = width - 2;  // interior columns are 2 .. width - 3
    for (UINT y = 2; y <= height - 3; ++y) {
        widen(y + 1);
        double** a = planes[(y - 1) % 3];
        double** h = planes[y % 3];
        double** b = planes[(y + 1) % 3];
        const BYTE* srcRow = src + size_t(y) * stride;
        BYTE* dstRow = dst + size_t(y) * stride;
        UINT x = 2;
        // With a width of 11, xEnd is 9: columns 2 to 5 go here and 6 to 8 to the scalar loop. The
        // furthest tap read is x + 4, still inside the plane.
        for (; x + 4 <= xEnd; x += 4) {
            const __m128i blue = _mm_unpacklo_epi64(ChannelPair(a[0], h[0], b[0], x, k, zero, top),
                                                    ChannelPair(a[0], h[0], b[0], x + 2, k, zero, top));
            const __m128i green = _mm_unpacklo_epi64(ChannelPair(a[1], h[1], b[1], x, k, zero, top),
                                                     ChannelPair(a[1], h[1], b[1], x + 2, k, zero, top));
            const __m128i red = _mm_unpacklo_epi64(ChannelPair(a[2], h[2], b[2], x, k, zero, top),
                                                   ChannelPair(a[2], h[2], b[2], x + 2, k, zero, top));
            const __m128i alpha = _mm_and_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcRow + 4 * x)), alphaMask);
            // Each lane was clamped to 0..255, so the shifted channels cannot overlap one another
            // or the alpha byte.
            const __m128i pixels = _mm_or_si128(
                _mm_or_si128(blue, _mm_slli_epi32(green, 8)),
                _mm_or_si128(_mm_slli_epi32(red, 16), alpha));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + 4 * x), pixels);
        }
        for (; x < xEnd; ++x) {
            ConvolvePixel(src, dst, width, height, stride, kernel, x, y);
        }
    }
    memoryAllocator.free(store);
    return true;
}
