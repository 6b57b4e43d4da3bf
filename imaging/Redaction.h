#pragma once
#include <windows.h>
#include <wincodec.h>
#include <vector>

// Hiding parts of an image so that what an output shows of them cannot be traced back to
// what they held: a blackout fills its rectangle with opaque black; a mosaic fills it with
// blocks that look like a coarse copy of the picture but are made only from pixels outside
// every redaction (the ring along its border, blended across it) and from noise seeded by the
// rectangle and those outside pixels. Nothing inside any redaction is ever read, so two images
// that differ only there come out byte for byte the same.
namespace Redaction {

enum class Kind { Blackout, Mosaic };

struct Area {
    Kind kind;
    // In image pixels, right and bottom exclusive; the part outside the image is ignored.
    RECT rect;
};

// The side of a mosaic's blocks for a rectangle: 8 to 16 image pixels, growing with it.
UINT BlockSize(const RECT& rect);

// Applies the areas in order to a 32bppPBGRA or 32bppBGRA bitmap, in place.
void Apply(IWICBitmap* bitmap, const std::vector<Area>& areas);

// The same on 32-bit pixels held by the caller (stride in bytes).
void Apply(BYTE* pixels, UINT width, UINT height, UINT stride, const std::vector<Area>& areas);

}  // namespace Redaction
