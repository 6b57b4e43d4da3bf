#pragma once
#include <windows.h>
#include <wincodec.h>
#include "imaging/FilterInterfaces.h"

// The converters that run an effect over any bitmap source. Each brings the source into
// 32bppPBGRA, runs its filter over the pixels and returns a new source that the caller owns;
// the source itself is never changed. The colour and pixel filters change a copy in place; a
// transform and a convolution read a bitmap already in 32bppPBGRA where it lies (any other
// source through a copy) and write the result bitmap directly, so that the largest image takes
// no more than itself and its result. A converter that owns its filter deletes it.
namespace BitmapSourceConvert {

class BitmapSourceConverter {
public:
    BitmapSourceConverter() = default;
    BitmapSourceConverter(const BitmapSourceConverter&) = delete;
    BitmapSourceConverter& operator=(const BitmapSourceConverter&) = delete;
    virtual ~BitmapSourceConverter() = default;
    virtual IWICBitmapSource* Convert(IWICBitmapSource* source) = 0;
};

// Calls the filter once per pixel, row by row. Keeps the size and the resolution.
class ColorFilter : public BitmapSourceConverter {
public:
    ColorFilter(IColorFilter* filter, bool owns) : filter(filter), owns(owns) {}
    ~ColorFilter() override;
    IWICBitmapSource* Convert(IWICBitmapSource* source) override;

private:
    IColorFilter* filter;
    bool owns;
};

// Builds a new image from the transform's output buffer. The result carries the platform's
// default resolution, not the source's.
class Transform : public BitmapSourceConverter {
public:
    Transform(ITransform* filter, bool owns) : filter(filter), owns(owns) {}
    ~Transform() override;
    IWICBitmapSource* Convert(IWICBitmapSource* source) override;

private:
    ITransform* filter;
    bool owns;
};

// Runs the filter's 3 × 3 kernel over blue, green and red, passes times. Keeps the size and
// the resolution.
class ConvolutionFilter : public BitmapSourceConverter {
public:
    ConvolutionFilter(IConvolutionFilter* filter, bool owns, UINT passes = 1)
        : filter(filter), owns(owns), passes(passes) {}
    ~ConvolutionFilter() override;
    IWICBitmapSource* Convert(IWICBitmapSource* source) override;

private:
    IConvolutionFilter* filter;
    bool owns;
    UINT passes;
};

// Hands the whole packed buffer to the filter once. Keeps the size and the resolution.
class PixelFilter : public BitmapSourceConverter {
public:
    PixelFilter(IPixelFilter* filter, bool owns) : filter(filter), owns(owns) {}
    ~PixelFilter() override;
    IWICBitmapSource* Convert(IWICBitmapSource* source) override;

private:
    IPixelFilter* filter;
    bool owns;
};

}  // namespace BitmapSourceConvert
