/*
 * Draws a page into a 32-bit pixel buffer and encodes that as PNG. One scale factor, taken from
 * the longer page side, converts page units to pixels for sizes and positions alike. Each image is
 * decoded at its target size, so drawing is a clipped row-by-row copy, and later paths cover
 * earlier ones.
 */
#include "printing/XpsThumbnail.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "foundation/Allocator.h"
#include "foundation/Check.h"
#include "printing/XpsImage.h"

namespace {

// Rounds to the nearest pixel but never below 1, so a very thin page or image keeps a valid size.
UINT Pixels(float units, float scale)
{
    return static_cast<UINT>(std::max(1.0f, std::floor(units * scale + 0.5f)));
}

int Position(float units, float scale)
{
    // Floor rounds negative positions consistently: -2.6 becomes -3, where a plain cast of -2.1
    // would give -2.
    return static_cast<int>(std::floor(units * scale + 0.5f));
}

}

IStream* XpsThumbnail::Render(const Xps::Page& page, float maxSize)
{
    CheckArg(page.size.width > 0 && page.size.height > 0 && maxSize >= 1);
    // A page of 816 x 1056 with maxSize 256 gives a scale of about 0.2424 and a thumbnail of 198 x
    // 256.
    float scale = maxSize / std::max(page.size.width, page.size.height);
    UINT width = Pixels(page.size.width, scale);
    UINT height = Pixels(page.size.height, scale);
    UINT stride = width * 4;
    // White paper.
    std::vector<BYTE> paper(static_cast<size_t>(stride) * height, 0xFF);

    for (const Xps::Ref<Xps::Canvas>& canvas : page.canvases) {
        for (const Xps::Ref<Xps::Path>& path : canvas->paths) {
            if (!path->fill) {
                continue;
            }
            // The brush's viewbox is the whole image: it lands on the viewport, moved by the
            // canvas's translation.
            const Xps::ImageBrush& brush = *path->fill.get();
            XpsImage::Pixels image = XpsImage::Decode(*brush.image.get(), Pixels(brush.viewport.width, scale),
                                                      Pixels(brush.viewport.height, scale));
            int left = Position(canvas->transform.dx + brush.viewport.x, scale);
            int top = Position(canvas->transform.dy + brush.viewport.y, scale);
            // Only what falls on the paper is copied.
            int x0 = std::max(left, 0), y0 = std::max(top, 0);
            int x1 = std::min<int>(left + image.width, width), y1 = std::min<int>(top + image.height, height);
            for (int y = y0; y < y1; ++y) {
                // The count is clamped because an image wholly left of the paper has x1 below x0,
                // and a negative value would turn into a huge size_t.
                memcpy(&paper[static_cast<size_t>(y) * stride + static_cast<size_t>(x0) * 4],
                       image.bits + static_cast<size_t>(y - top) * image.width * 4 + static_cast<size_t>(x0 - left) * 4,
                       static_cast<size_t>(std::max(x1 - x0, 0)) * 4);
            }
            // The decoded pixels belong to this loop and are freed after each image.
            processAllocator.free(image.bits);
        }
    }
    WIC::BitmapSource thumbnail(WIC::CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGR, paper.data()));
    return WIC::EncodeToMemory(GUID_ContainerFormatPng, thumbnail);
}
