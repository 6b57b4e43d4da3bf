/*
 * Flips an image into a separate buffer of the same size, by copying rows in reverse order or by
 * reversing the pixels inside each row. Transform allocates that buffer and hands it to the
 * caller; TransformInto does the pixel work for it and can also be called directly with a buffer
 * that must not overlap the input.
 */
#include "imaging/Mirror.h"
#include <emmintrin.h>
#include <cstring>
#include "imaging/PackedBuffer.h"

namespace {

void ReverseRow(const UINT32* src, UINT32* out, UINT width)
{
    UINT x = 0;
    // Four pixels at a time: load from the far end, reverse within the register.
    for (; x + 4 <= width; x += 4) {
        // For a width of 10 this loads pixels 6 to 9, then 2 to 5; the loop below puts pixels 1
        // and 0 last.
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + width - 4 - x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_shuffle_epi32(v, 0x1B));
    }
    for (; x < width; ++x) {
        out[x] = src[width - 1 - x];
    }
}

}  // namespace

bool Mirror::Transform(const BYTE* pixels, UINT width, UINT height,
                       BYTE** outPixels, UINT* outWidth, UINT* outHeight)
{
    *outPixels = nullptr;
    *outWidth = 0;
    *outHeight = 0;
    if (pixels == nullptr) {
        return false;
    }
    BYTE* out = AllocatePackedBuffer(width, height);
    if (out == nullptr) {
        return false;
    }
    TransformInto(pixels, width, height, out);
    *outPixels = out;
    *outWidth = width;
    *outHeight = height;
    return true;
}

bool Mirror::OutputSize(UINT width, UINT height, UINT* outWidth, UINT* outHeight)
{
    *outWidth = width;
    *outHeight = height;
    return true;
}

void Mirror::TransformInto(const BYTE* pixels, UINT width, UINT height, BYTE* out)
{
    const size_t rowBytes = size_t(width) * 4;
    for (UINT y = 0; y < height; ++y) {
        if (vertical) {
            // With height 3, output row 0 comes from row 2 and row 1 keeps its place.
            memcpy(out + y * rowBytes, pixels + (height - 1 - y) * rowBytes, rowBytes);
        } else {
            ReverseRow(reinterpret_cast<const UINT32*>(pixels + y * rowBytes),
                       reinterpret_cast<UINT32*>(out + y * rowBytes), width);
        }
    }
}
