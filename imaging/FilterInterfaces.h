#pragma once
#include <windows.h>

// The four kinds of effect that the converters of BitmapSourceConvert run. Pixels are 32-bit
// premultiplied BGRA: byte 0 blue, 1 green, 2 red, 3 alpha.

// A rule applied to one pixel at a time, in place.
class IColorFilter {
public:
    virtual ~IColorFilter() = default;
    virtual bool IsEnabled() = 0;
    virtual void Filter(BYTE* alpha, BYTE* red, BYTE* green, BYTE* blue) = 0;
};

// Offered beside IColorFilter by a colour filter that can take a whole run of pixels at once:
// FilterRow(pixels, count) changes the count packed pixels exactly as Filter would, one call for
// each in order, without a call per pixel. The colour converter asks for it.
class IColorRowFilter {
public:
    virtual ~IColorRowFilter() = default;
    virtual void FilterRow(BYTE* pixels, UINT count) = 0;
};

// A geometric rule that builds a new packed buffer (width × 4 bytes per row), possibly of
// another size. The out buffer comes from the process allocator and is freed by the caller
// with it; on failure the out buffer is null and both sizes are 0.
class ITransform {
public:
    virtual ~ITransform() = default;
    virtual bool Transform(const BYTE* pixels, UINT width, UINT height,
                           BYTE** outPixels, UINT* outWidth, UINT* outHeight) = 0;
};

// Offered beside ITransform by a transform that can write into a buffer it is given:
// OutputSize gives the output's width and height for an input size (false, and both 0, where
// Transform would fail), and TransformInto writes exactly the pixels Transform would, packed
// (output width × 4 bytes per row), into out. The transform converter then writes straight
// into the result bitmap instead of into a buffer of the transform's own that it then copies.
class ITransformInto {
public:
    virtual ~ITransformInto() = default;
    virtual bool OutputSize(UINT width, UINT height, UINT* outWidth, UINT* outHeight) = 0;
    virtual void TransformInto(const BYTE* pixels, UINT width, UINT height, BYTE* out) = 0;
};

// A 3 × 3 kernel in row order: top row left to right, then the middle row, then the bottom.
class IConvolutionFilter {
public:
    virtual ~IConvolutionFilter() = default;
    virtual void GetKernel(double kernel[9]) = 0;
};

// A rule over the whole packed buffer at once, in place.
class IPixelFilter {
public:
    virtual ~IPixelFilter() = default;
    virtual bool Filter(BYTE* pixels, UINT width, UINT height) = 0;
};
