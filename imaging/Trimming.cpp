/*
 * Cuts margins off a packed 32-bit image and, separately, measures one-colour margins. Transform
 * and TransformInto both take the output size from OutputSize, so margins are checked before a
 * pixel is copied. FindUniformBorders only reads, and its four counts mean the same as the four
 * margin fields, though nothing here carries them over.
 */
#include "imaging/Trimming.h"
#include <cstring>
#include "imaging/PackedBuffer.h"

bool Trimming::Transform(const BYTE* pixels, UINT width, UINT height,
                         BYTE** outPixels, UINT* outWidth, UINT* outHeight)
{
    *outPixels = nullptr;
    *outWidth = 0;
    *outHeight = 0;
    UINT ow = 0, oh = 0;
    if (pixels == nullptr || !OutputSize(width, height, &ow, &oh)) {
        return false;
    }
    BYTE* out = AllocatePackedBuffer(ow, oh);
    if (out == nullptr) {
        return false;
    }
    TransformInto(pixels, width, height, out);
    *outPixels = out;
    *outWidth = ow;
    *outHeight = oh;
    return true;
}

bool Trimming::OutputSize(UINT width, UINT height, UINT* outWidth, UINT* outHeight)
{
    *outWidth = 0;
    *outHeight = 0;
    // Margins that leave nothing (or overlap) would wrap the output size around.
    if (uint64_t(left) + right >= width || uint64_t(top) + bottom >= height) {
        return false;
    }
    *outWidth = width - left - right;
    *outHeight = height - top - bottom;
    return true;
}

void Trimming::TransformInto(const BYTE* pixels, UINT width, UINT height, BYTE* out)
{
    UINT ow = 0, oh = 0;
    // On refused margins out stays untouched, and the caller gets no sign of it.
    if (!OutputSize(width, height, &ow, &oh)) {
        return;
    }
    const size_t srcRow = size_t(width) * 4;
    const size_t outRow = size_t(ow) * 4;
    for (UINT y = 0; y < oh; ++y) {
        // Width 10 with left 2 and right 3 copies 20 bytes from byte 8 of each 40-byte row.
        memcpy(out + y * outRow, pixels + (y + top) * srcRow + size_t(left) * 4, outRow);
    }
}

namespace {

constexpr UINT32 ColourMask = 0x00FFFFFF;

bool RowMatches(const UINT32* row, UINT width, UINT32 colour)
{
    for (UINT x = 0; x < width; ++x) {
        if ((row[x] & ColourMask) != colour) {
            return false;
        }
    }
    return true;
}

bool ColumnMatches(const UINT32* pixels, UINT x, UINT width, UINT height, UINT32 colour)
{
    for (UINT y = 0; y < height; ++y) {
        if ((pixels[size_t(y) * width + x] & ColourMask) != colour) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool FindUniformBorders(const BYTE* pixels, UINT width, UINT height, UINT32 colour,
                        UINT* left, UINT* top, UINT* right, UINT* bottom)
{
    if (pixels == nullptr || left == nullptr || top == nullptr || right == nullptr ||
        bottom == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const UINT32* p = reinterpret_cast<const UINT32*>(pixels);
    // Pixels are masked before comparing, so a colour that kept its alpha bits would never match.
    colour &= ColourMask;
    UINT n = 0;
    while (n < width && ColumnMatches(p, n, width, height, colour)) {
        ++n;
    }
    *left = n;
    n = 0;
    while (n < height && RowMatches(p + size_t(n) * width, width, colour)) {
        ++n;
    }
    *top = n;
    // Each edge is measured on its own: a 4 x 3 image all in the colour gives 4, 3, 4, 3, margins
    // that OutputSize refuses.
    n = 0;
    while (n < width && ColumnMatches(p, width - 1 - n, width, height, colour)) {
        ++n;
    }
    *right = n;
    n = 0;
    while (n < height && RowMatches(p + size_t(height - 1 - n) * width, width, colour)) {
        ++n;
    }
    *bottom = n;
    return true;
}
