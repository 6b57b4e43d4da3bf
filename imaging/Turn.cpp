#include "imaging/Turn.h"
#include <emmintrin.h>
#include "imaging/PackedBuffer.h"

namespace {

// Square tiles keep both the rows read and the rows written in the cache.
constexpr UINT Tile = 32;

}  // namespace

bool Turn::Transform(const BYTE* pixels, UINT width, UINT height,
                     BYTE** outPixels, UINT* outWidth, UINT* outHeight)
{
    *outPixels = nullptr;
    *outWidth = 0;
    *outHeight = 0;
    if (pixels == nullptr) {
        return false;
    }
    BYTE* outBytes = AllocatePackedBuffer(height, width);
    if (outBytes == nullptr) {
        return false;
    }
    TransformInto(pixels, width, height, outBytes);
    *outPixels = outBytes;
    *outWidth = height;
    *outHeight = width;
    return true;
}

bool Turn::OutputSize(UINT width, UINT height, UINT* outWidth, UINT* outHeight)
{
    *outWidth = height;
    *outHeight = width;
    return true;
}

void Turn::TransformInto(const BYTE* pixels, UINT width, UINT height, BYTE* outBytes)
{
    const UINT32* src = reinterpret_cast<const UINT32*>(pixels);
    UINT32* out = reinterpret_cast<UINT32*>(outBytes);
    const UINT ow = height;  // output width
    const UINT oh = width;   // output height
    // One output pixel by the definition; the blocks below move the same pixels four by four.
    auto pixel = [&](UINT x, UINT y) {
        return direction == 1 ? src[size_t(height - 1 - x) * width + y]   // src(y, height - 1 - x)
                              : src[size_t(x) * width + (width - 1 - y)];  // src(width - 1 - y, x)
    };
    const UINT ow4 = ow & ~3u, oh4 = oh & ~3u;
    for (UINT ty = 0; ty < oh4; ty += Tile) {
        const UINT yEnd = ty + Tile < oh4 ? ty + Tile : oh4;
        for (UINT tx = 0; tx < ow4; tx += Tile) {
            const UINT xEnd = tx + Tile < ow4 ? tx + Tile : ow4;
            for (UINT y = ty; y < yEnd; y += 4) {
                for (UINT x = tx; x < xEnd; x += 4) {
                    // Four source rows of four pixels each, one output pixel column per row.
                    __m128i r[4];
                    for (int i = 0; i < 4; ++i) {
                        const UINT32* at = direction == 1 ? src + size_t(height - 1 - x - i) * width + y
                                                          : src + size_t(x + i) * width + (width - 4 - y);
                        r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
                    }
                    const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpacklo_epi32(r[2], r[3]);
                    const __m128i t2 = _mm_unpackhi_epi32(r[0], r[1]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
                    // c[j] holds pixel j of each of the four source rows.
                    const __m128i c[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1),
                                          _mm_unpacklo_epi64(t2, t3), _mm_unpackhi_epi64(t2, t3)};
                    for (int j = 0; j < 4; ++j) {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(y + j) * ow + x),
                                         c[direction == 1 ? j : 3 - j]);
                    }
                }
            }
        }
    }
    // The last columns and rows when the sizes are not multiples of four.
    for (UINT y = 0; y < oh; ++y) {
        for (UINT x = y < oh4 ? ow4 : 0; x < ow; ++x) {
            out[size_t(y) * ow + x] = pixel(x, y);
        }
    }
}
