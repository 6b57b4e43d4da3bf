#pragma once
#include <windows.h>
#include <wincodec.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "foundation/Exception.h"
#include "imaging/WIC.h"

// Small helpers shared by the imaging tests: images as plain vectors of 32-bit BGRA values.
namespace imagetest {

struct Image {
    UINT width = 0;
    UINT height = 0;
    std::vector<uint32_t> pixels;  // blue in the low byte, alpha in the high byte

    uint32_t at(UINT x, UINT y) const { return pixels[size_t(y) * width + x]; }
    uint32_t& at(UINT x, UINT y) { return pixels[size_t(y) * width + x]; }
};

inline Image MakeImage(UINT width, UINT height, uint32_t fill = 0xFF000000)
{
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * height, fill);
    return image;
}

// Deterministic noise (a small LCG), alpha random too unless opaque is set.
inline Image NoiseImage(UINT width, UINT height, uint32_t seed, bool opaque = false)
{
    Image image = MakeImage(width, height);
    uint32_t state = seed * 2654435761u + 12345u;
    for (auto& p : image.pixels) {
        state = state * 1664525u + 1013904223u;
        p = state;
        if (opaque) {
            p |= 0xFF000000u;
        }
    }
    return image;
}

inline uint32_t Bgra(BYTE b, BYTE g, BYTE r, BYTE a = 255)
{
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

// A new 32bppPBGRA bitmap holding the pixels, with the given resolution.
inline IWICBitmap* ToBitmap(const Image& image, double dpiX = 96.0, double dpiY = 96.0)
{
    IWICBitmap* bitmap = WIC::CreateBitmapFromMemory(
        image.width, image.height, GUID_WICPixelFormat32bppPBGRA,
        reinterpret_cast<const BYTE*>(image.pixels.data()));
    bitmap->SetResolution(dpiX, dpiY);
    return bitmap;
}

// The pixels of any source, converted to 32bppPBGRA when needed.
inline Image FromSource(IWICBitmapSource* source)
{
    Image image;
    source->GetSize(&image.width, &image.height);
    image.pixels.assign(size_t(image.width) * image.height, 0);
    WICPixelFormatGUID format;
    source->GetPixelFormat(&format);
    IWICBitmapSource* readable = source;
    IWICFormatConverter* converter = nullptr;
    if (!IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA)) {
        converter = WIC::CreateFormatConverter(source, GUID_WICPixelFormat32bppPBGRA);
        readable = converter;
    }
    HRESULT hr = readable->CopyPixels(nullptr, image.width * 4, image.width * 4 * image.height,
                                      reinterpret_cast<BYTE*>(image.pixels.data()));
    EXPECT_EQ(hr, S_OK);
    if (converter != nullptr) {
        converter->Release();
    }
    return image;
}

inline void Resolution(IWICBitmapSource* source, double& x, double& y)
{
    x = y = 0;
    EXPECT_EQ(source->GetResolution(&x, &y), S_OK);
}

// Runs f and gives the code of the Exception it raised (0 when none).
template <class F>
DWORD CodeOf(F f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.code;
    }
    return 0;
}

// A 24-bit source that fails to give its pixels, as a broken chain would.
class FailingSource : public IWICBitmapSource {
public:
    explicit FailingSource(UINT width = 64, UINT height = 64) : width(width), height(height) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IWICBitmapSource) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetSize(UINT* w, UINT* h) override
    {
        *w = width;
        *h = height;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* f) override
    {
        *f = GUID_WICPixelFormat24bppBGR;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetResolution(double* x, double* y) override { *x = *y = 96; return S_OK; }
    HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override { return WINCODEC_ERR_PALETTEUNAVAILABLE; }
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect*, UINT, UINT, BYTE*) override { return E_ACCESSDENIED; }
    ULONG refs = 1;
    UINT width, height;
};

}  // namespace imagetest
