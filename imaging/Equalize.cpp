#include "imaging/Equalize.h"
#include <cstring>

bool Equalize::Filter(BYTE* pixels, UINT width, UINT height)
{
    if (pixels == nullptr) {
        return false;
    }
    const size_t count = size_t(width) * height;
    // Four histograms side by side so that runs of one grey (common in screen captures) do not
    // queue on one counter.
    static_assert(sizeof(UINT) == 4, "");
    UINT histograms[4][256];
    memset(histograms, 0, sizeof(histograms));
    BYTE* p = pixels;
    size_t i = 0;
    for (; i + 4 <= count; i += 4, p += 16) {
        ++histograms[0][(77u * p[2] + 151u * p[1] + 28u * p[0]) >> 8];
        ++histograms[1][(77u * p[6] + 151u * p[5] + 28u * p[4]) >> 8];
        ++histograms[2][(77u * p[10] + 151u * p[9] + 28u * p[8]) >> 8];
        ++histograms[3][(77u * p[14] + 151u * p[13] + 28u * p[12]) >> 8];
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

    p = pixels;
    for (i = 0; i < count; ++i, p += 4) {
        const BYTE b = lut[p[0]], g = lut[p[1]], r = lut[p[2]];
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
    return true;
}
