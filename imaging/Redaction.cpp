#include "imaging/Redaction.h"
#include <wrl/client.h>
#include <algorithm>
#include <cstdint>
#include "foundation/Check.h"

using Microsoft::WRL::ComPtr;

namespace Redaction {

namespace {

struct Colour {
    double b = 0, g = 0, r = 0;
};

// What may be read: pixels of the image outside every redaction.
class Readable {
public:
    Readable(const BYTE* pixels, UINT width, UINT height, UINT stride, const std::vector<RECT>& hidden)
        : pixels(pixels), width(width), height(height), stride(stride), hidden(hidden)
    {
    }

    bool At(LONG x, LONG y, Colour& colour) const
    {
        if (x < 0 || y < 0 || x >= static_cast<LONG>(width) || y >= static_cast<LONG>(height)) {
            return false;
        }
        const POINT p = {x, y};
        for (const RECT& rect : hidden) {
            if (PtInRect(&rect, p)) {
                return false;
            }
        }
        const BYTE* pixel = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
        colour.b = pixel[0];
        colour.g = pixel[1];
        colour.r = pixel[2];
        return true;
    }

private:
    const BYTE* pixels;
    UINT width, height, stride;
    const std::vector<RECT>& hidden;
};

// FNV-1a over the values that seed a mosaic's noise.
class Seed {
public:
    void Add(uint32_t value)
    {
        for (int i = 0; i < 4; ++i) {
            hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * 16777619u;
        }
    }
    uint32_t Value() const { return hash; }

private:
    uint32_t hash = 2166136261u;
};

// One side of the ring just outside the rectangle, read along its length: each position the
// mean of the readable pixels of its block's span, or none.
struct Side {
    std::vector<Colour> colours;
    std::vector<bool> known;
};

Side ReadSide(const Readable& image, const RECT& rect, UINT block, bool horizontal, LONG fixed, Seed& seed)
{
    const LONG from = horizontal ? rect.left : rect.top;
    const LONG to = horizontal ? rect.right : rect.bottom;
    const size_t blocks = static_cast<size_t>((to - from + static_cast<LONG>(block) - 1) / static_cast<LONG>(block));
    Side side;
    side.colours.resize(blocks);
    side.known.assign(blocks, false);
    for (size_t i = 0; i < blocks; ++i) {
        Colour sum;
        int count = 0;
        const LONG start = from + static_cast<LONG>(i * block);
        const LONG end = std::min(to, start + static_cast<LONG>(block));
        for (LONG t = start; t < end; ++t) {
            Colour c;
            if (horizontal ? image.At(t, fixed, c) : image.At(fixed, t, c)) {
                sum.b += c.b;
                sum.g += c.g;
                sum.r += c.r;
                ++count;
                seed.Add(static_cast<uint32_t>(c.b) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.r) << 16);
            }
        }
        if (count > 0) {
            side.colours[i] = Colour{sum.b / count, sum.g / count, sum.r / count};
            side.known[i] = true;
        }
    }
    // Blocks with nothing readable take the nearest known neighbour along the side.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 1; k < blocks; ++k) {
            const size_t i = pass == 0 ? k : blocks - 1 - k;
            const size_t previous = pass == 0 ? i - 1 : i + 1;
            if (!side.known[i] && side.known[previous]) {
                side.colours[i] = side.colours[previous];
                side.known[i] = true;
            }
        }
    }
    return side;
}

BYTE ToByte(double value)
{
    return static_cast<BYTE>(std::clamp(value + 0.5, 0.0, 255.0));
}

void Fill(BYTE* pixels, UINT stride, const RECT& rect, BYTE b, BYTE g, BYTE r)
{
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        BYTE* pixel = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(rect.left) * 4;
        for (LONG x = rect.left; x < rect.right; ++x, pixel += 4) {
            pixel[0] = b;
            pixel[1] = g;
            pixel[2] = r;
            pixel[3] = 0xFF;
        }
    }
}

void Mosaic(BYTE* pixels, UINT width, UINT height, UINT stride, const RECT& area, const RECT& clipped,
            const std::vector<RECT>& hidden)
{
    const Readable image(pixels, width, height, stride, hidden);
    const UINT block = BlockSize(area);
    Seed seed;
    seed.Add(static_cast<uint32_t>(area.left));
    seed.Add(static_cast<uint32_t>(area.top));
    seed.Add(static_cast<uint32_t>(area.right));
    seed.Add(static_cast<uint32_t>(area.bottom));
    // Blocks count from the rectangle's own corner; the ring lies just outside it.
    const Side top = ReadSide(image, area, block, true, area.top - 1, seed);
    const Side bottom = ReadSide(image, area, block, true, area.bottom, seed);
    const Side left = ReadSide(image, area, block, false, area.left - 1, seed);
    const Side right = ReadSide(image, area, block, false, area.right, seed);

    uint32_t state = seed.Value() | 1u;
    const LONG columns = static_cast<LONG>(top.colours.size());
    const LONG rows = static_cast<LONG>(left.colours.size());
    const double areaWidth = static_cast<double>(area.right - area.left);
    const double areaHeight = static_cast<double>(area.bottom - area.top);
    for (LONG row = 0; row < rows; ++row) {
        for (LONG column = 0; column < columns; ++column) {
            // The block's centre, as a fraction across the rectangle; each side weighs by how
            // near it is.
            const double u = (column * static_cast<double>(block) + block / 2.0) / areaWidth;
            const double v = (row * static_cast<double>(block) + block / 2.0) / areaHeight;
            Colour sum;
            double weights = 0;
            auto add = [&](const Side& side, size_t index, double distance) {
                if (index < side.known.size() && side.known[index]) {
                    const double weight = 1.0 / std::max(distance, 0.02);
                    sum.b += weight * side.colours[index].b;
                    sum.g += weight * side.colours[index].g;
                    sum.r += weight * side.colours[index].r;
                    weights += weight;
                }
            };
            add(top, static_cast<size_t>(column), v);
            add(bottom, static_cast<size_t>(column), 1.0 - v);
            add(left, static_cast<size_t>(row), u);
            add(right, static_cast<size_t>(row), 1.0 - u);
            Colour base{128, 128, 128};
            if (weights > 0) {
                base = Colour{sum.b / weights, sum.g / weights, sum.r / weights};
            }
            // Noise of the blocks, so that the mosaic looks like one and not like a gradient;
            // with nothing outside to read, noise is all there is.
            state = state * 1664525u + 1013904223u;
            const double spread = weights > 0 ? 24.0 : 96.0;
            const double shift = (static_cast<double>(state >> 24) / 255.0 - 0.5) * spread;
            state = state * 1664525u + 1013904223u;
            const double tint = (static_cast<double>(state >> 24) / 255.0 - 0.5) * spread / 3;
            const RECT cell = {std::max(clipped.left, area.left + column * static_cast<LONG>(block)),
                               std::max(clipped.top, area.top + row * static_cast<LONG>(block)),
                               std::min(clipped.right, area.left + (column + 1) * static_cast<LONG>(block)),
                               std::min(clipped.bottom, area.top + (row + 1) * static_cast<LONG>(block))};
            if (cell.left < cell.right && cell.top < cell.bottom) {
                Fill(pixels, stride, cell, ToByte(base.b + shift - tint), ToByte(base.g + shift),
                     ToByte(base.r + shift + tint));
            }
        }
    }
}

}  // namespace

UINT BlockSize(const RECT& rect)
{
    const LONG side = std::min(rect.right - rect.left, rect.bottom - rect.top);
    return static_cast<UINT>(std::clamp(side / 6, 8L, 16L));
}

void Apply(BYTE* pixels, UINT width, UINT height, UINT stride, const std::vector<Area>& areas)
{
    CheckArg(pixels != nullptr && stride >= width * 4);
    std::vector<RECT> hidden;
    for (const Area& area : areas) {
        hidden.push_back(area.rect);
    }
    const RECT whole = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    for (const Area& area : areas) {
        RECT clipped;
        if (area.rect.right <= area.rect.left || area.rect.bottom <= area.rect.top ||
            !IntersectRect(&clipped, &area.rect, &whole)) {
            continue;
        }
        if (area.kind == Kind::Blackout) {
            Fill(pixels, stride, clipped, 0, 0, 0);
        } else {
            Mosaic(pixels, width, height, stride, area.rect, clipped, hidden);
        }
    }
}

void Apply(IWICBitmap* bitmap, const std::vector<Area>& areas)
{
    CheckArg(bitmap != nullptr);
    if (areas.empty()) {
        return;
    }
    WICPixelFormatGUID format = {};
    CheckHr(bitmap->GetPixelFormat(&format));
    CheckArg(IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA) || IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA));
    UINT width = 0, height = 0;
    CheckHr(bitmap->GetSize(&width, &height));
    const WICRect all = {0, 0, static_cast<INT>(width), static_cast<INT>(height)};
    ComPtr<IWICBitmapLock> lock;
    CheckHr(bitmap->Lock(&all, WICBitmapLockRead | WICBitmapLockWrite, &lock));
    UINT stride = 0, size = 0;
    BYTE* data = nullptr;
    CheckHr(lock->GetStride(&stride));
    CheckHr(lock->GetDataPointer(&size, &data));
    CheckArg(data != nullptr && static_cast<UINT64>(stride) * height <= size);
    Apply(data, width, height, stride, areas);
}

}  // namespace Redaction
