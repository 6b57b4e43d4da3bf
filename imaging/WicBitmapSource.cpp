/*
 * Wraps a platform image reference so that callers get plain values and exceptions instead of
 * HRESULTs. The getters reach the interface through Held, so the empty check sits in one place.
 * Pixels leave either raw through CopyAllPixels or as a BMP through BitmapEncoder. Bitmap adds a
 * second counted reference to the same object, and the two must be released separately.
 */
#include "imaging/WicBitmapSource.h"
#include <wrl/client.h>
#include "foundation/Allocator.h"
#include "foundation/Check.h"
#include "imaging/WIC.h"

using Microsoft::WRL::ComPtr;

namespace WIC {

BitmapSource::~BitmapSource()
{
    BitmapSource::Release();
}

void BitmapSource::Release()
{
    if (source != nullptr) {
        source->Release();
        source = nullptr;
    }
}

IWICBitmapSource* BitmapSource::Held() const
{
    if (source == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    return source;
}

UINT BitmapSource::GetWidth() const
{
    UINT width = 0, height = 0;
    CheckHr(Held()->GetSize(&width, &height));
    return width;
}

UINT BitmapSource::GetHeight() const
{
    UINT width = 0, height = 0;
    CheckHr(Held()->GetSize(&width, &height));
    return height;
}

double BitmapSource::GetDpiX() const
{
    double x = 0, y = 0;
    CheckHr(Held()->GetResolution(&x, &y));
    return x;
}

double BitmapSource::GetDpiY() const
{
    double x = 0, y = 0;
    CheckHr(Held()->GetResolution(&x, &y));
    return y;
}

WICPixelFormatGUID BitmapSource::GetPixelFormat() const
{
    WICPixelFormatGUID format;
    CheckHr(Held()->GetPixelFormat(&format));
    return format;
}

UINT BitmapSource::GetBitsPerPixel() const
{
    return GetFormatBitsPerPixel(GetPixelFormat());
}

BYTE* BitmapSource::CopyAllPixels(UINT* size) const
{
    Held();
    // A 3-pixel row at 24 bits gives (72 + 31) / 32 = 3 words, so 12 bytes: 9 of pixels and 3 of
    // padding.
    const UINT stride = GetStride(GetWidth(), GetBitsPerPixel());
    const UINT bytes = GetBufferSize(stride, GetHeight());
    BYTE* buffer = static_cast<BYTE*>(processAllocator.allocate(bytes, false));
    // The null rectangle asks for the whole image. On failure the buffer is freed here and *size
    // stays unwritten.
    const HRESULT hr = source->CopyPixels(nullptr, stride, bytes, buffer);
    if (FAILED(hr)) {
        processAllocator.free(buffer);
        throw Exception(static_cast<DWORD>(hr));
    }
    if (size != nullptr) {
        *size = bytes;
    }
    return buffer;
}

IWICBitmapSource* BitmapSource::QuerySource() const
{
    IWICBitmapSource* result = nullptr;
    CheckHr(Held()->QueryInterface(IID_PPV_ARGS(&result)));
    return result;
}

IStream* BitmapSource::EncodeBmpToStream() const
{
    Held();
    ComPtr<IStream> stream;
    // TRUE ties the memory block to the stream's last release. The ComPtr drops the stream if
    // encoding raises; Detach hands it over only after Commit has finished the file.
    CheckHr(CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    BitmapEncoder encoder;
    encoder.Initialize(stream.Get(), GUID_ContainerFormatBmp);
    encoder.EncodeFrame(source);
    encoder.Commit();
    return stream.Detach();
}

// The base takes over the caller's reference, so the second pointer needs its own AddRef; without
// it Release would drop one reference too many.
Bitmap::Bitmap(IWICBitmap* bitmap) : BitmapSource(bitmap), bitmap(bitmap)
{
    if (bitmap != nullptr) {
        bitmap->AddRef();
    }
}

Bitmap::~Bitmap()
{
    // The base destructor runs next and finds source already null, so nothing is released twice.
    Bitmap::Release();
}

void Bitmap::Release()
{
    if (bitmap != nullptr) {
        bitmap->Release();
        bitmap = nullptr;
    }
    BitmapSource::Release();
}

void Bitmap::SetResolution(double dpiX, double dpiY)
{
    if (bitmap == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    CheckHr(bitmap->SetResolution(dpiX, dpiY));
}

IWICBitmapLock* Bitmap::Lock(const WICRect& rect)
{
    if (bitmap == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    IWICBitmapLock* lock = nullptr;
    CheckHr(bitmap->Lock(&rect, WICBitmapLockWrite, &lock));
    return lock;
}

}  // namespace WIC
