#include "imaging/WorkingPixels.h"
#include <climits>
#include <cstdint>
#include "foundation/Check.h"
#include "imaging/ComAttach.h"
#include "imaging/WIC.h"

using Microsoft::WRL::ComPtr;

WorkingCopy::WorkingCopy(IWICBitmapSource* source)
{
    ComPtr<IWICFormatConverter> converted;
    AttachNew(converted, WIC::CreateFormatConverter(source, GUID_WICPixelFormat32bppPBGRA));
    CheckArg(converted != nullptr);
    AttachNew(copy, WIC::CreateBitmapCopy(converted.Get()));
    CheckArg(copy != nullptr);
    converted.Reset();
    WICPixelFormatGUID format;
    CheckHr(copy->GetPixelFormat(&format));
    CheckArg(IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA));
    UINT w = 0, h = 0;
    CheckHr(copy->GetSize(&w, &h));
    WICRect rect = {0, 0, static_cast<INT>(w), static_cast<INT>(h)};
    CheckHr(copy->Lock(&rect, WICBitmapLockWrite, &lock));
    CheckHr(lock->GetSize(&width, &height));
    UINT size = 0;
    CheckHr(lock->GetDataPointer(&size, &data));
    CheckHr(lock->GetStride(&stride));
    // The filters take packed rows.
    CheckArg(data != nullptr && stride == width * 4 && uint64_t(stride) * height <= size);
}

IWICBitmapSource* WorkingCopy::Finish()
{
    lock.Reset();
    IWICBitmapSource* result = nullptr;
    CheckHr(copy->QueryInterface(IID_PPV_ARGS(&result)));
    return result;
}

WorkingPixels::WorkingPixels(IWICBitmapSource* source)
{
    if (!LockInPlace(source)) {
        lock.Reset();
        copy.emplace(source);
        width = copy->width;
        height = copy->height;
        data = copy->data;
    }
}

bool WorkingPixels::LockInPlace(IWICBitmapSource* source)
{
    ComPtr<IWICBitmap> bitmap;
    WICPixelFormatGUID format;
    UINT w = 0, h = 0;
    if (source == nullptr || FAILED(source->QueryInterface(IID_PPV_ARGS(&bitmap))) ||
        FAILED(bitmap->GetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA) ||
        FAILED(bitmap->GetSize(&w, &h)) || w == 0 || h == 0 || w > INT_MAX || h > INT_MAX) {
        return false;
    }
    const WICRect rect = {0, 0, static_cast<INT>(w), static_cast<INT>(h)};
    UINT stride = 0, size = 0;
    BYTE* pixels = nullptr;
    if (FAILED(bitmap->Lock(&rect, WICBitmapLockRead, &lock)) || FAILED(lock->GetSize(&width, &height)) ||
        FAILED(lock->GetStride(&stride)) || FAILED(lock->GetDataPointer(&size, &pixels))) {
        return false;
    }
    // Packed rows only.
    if (pixels == nullptr || width != w || height != h || stride != width * 4 || uint64_t(stride) * height > size) {
        return false;
    }
    data = pixels;
    return true;
}
