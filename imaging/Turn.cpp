#include "imaging/Turn.h"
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
    for (UINT ty = 0; ty < oh; ty += Tile) {
        const UINT yEnd = ty + Tile < oh ? ty + Tile : oh;
        for (UINT tx = 0; tx < ow; tx += Tile) {
            const UINT xEnd = tx + Tile < ow ? tx + Tile : ow;
            for (UINT y = ty; y < yEnd; ++y) {
                UINT32* row = out + size_t(y) * ow;
                if (direction == 1) {
                    // out(x, y) = src(y, height - 1 - x)
                    for (UINT x = tx; x < xEnd; ++x) {
                        row[x] = src[size_t(height - 1 - x) * width + y];
                    }
                } else {
                    // out(x, y) = src(width - 1 - y, x)
                    const UINT sx = width - 1 - y;
                    for (UINT x = tx; x < xEnd; ++x) {
                        row[x] = src[size_t(x) * width + sx];
                    }
                }
            }
        }
    }
}
