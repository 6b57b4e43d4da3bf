#include "imaging/BitmapSourceConvert.h"
#include <wrl/client.h>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include "foundation/Allocator.h"
#include "foundation/Check.h"
#include "imaging/ComAttach.h"
#include "imaging/Convolution3x3.h"
#include "imaging/WIC.h"

using Microsoft::WRL::ComPtr;

namespace BitmapSourceConvert {

namespace {

// The source in the working format as an independent bitmap, locked whole for writing.
class WorkingCopy {
public:
    explicit WorkingCopy(IWICBitmapSource* source)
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

    // Unlocks and hands out the copy as a bitmap source.
    IWICBitmapSource* Finish()
    {
        lock.Reset();
        IWICBitmapSource* result = nullptr;
        CheckHr(copy->QueryInterface(IID_PPV_ARGS(&result)));
        return result;
    }

    ComPtr<IWICBitmap> copy;
    ComPtr<IWICBitmapLock> lock;
    UINT width = 0;
    UINT height = 0;
    UINT stride = 0;
    BYTE* data = nullptr;
};

// The pixels a transform reads. A transform only reads them, so an in-memory bitmap already in
// the working format is read where it lies, under a read lock, rather than through a copy: for
// a screen-sized image the copy (a fresh image-sized block mapped in page by page) is a third
// of the whole effect. Any other source (a clipper, a scaler, another format, or a bitmap that
// cannot be locked now) is materialised as for every converter. Either way the source is
// never written.
class TransformInput {
public:
    explicit TransformInput(IWICBitmapSource* source)
    {
        if (!LockInPlace(source)) {
            lock.Reset();
            copy.emplace(source);
            width = copy->width;
            height = copy->height;
            data = copy->data;
        }
    }

    UINT width = 0;
    UINT height = 0;
    const BYTE* data = nullptr;

private:
    bool LockInPlace(IWICBitmapSource* source)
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
        // The transforms take packed rows.
        if (pixels == nullptr || width != w || height != h || stride != width * 4 ||
            uint64_t(stride) * height > size) {
            return false;
        }
        data = pixels;
        return true;
    }

    ComPtr<IWICBitmapLock> lock;
    std::optional<WorkingCopy> copy;
};

}  // namespace

ColorFilter::~ColorFilter()
{
    if (owns) {
        delete filter;
    }
}

IWICBitmapSource* ColorFilter::Convert(IWICBitmapSource* source)
{
    CheckArg(filter != nullptr);
    if (!filter->IsEnabled()) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    WorkingCopy work(source);
    // A filter that takes whole rows saves a call per pixel; the result is the same.
    IColorRowFilter* rows = dynamic_cast<IColorRowFilter*>(filter);
    for (UINT y = 0; y < work.height; ++y) {
        BYTE* p = work.data + size_t(y) * work.stride;
        if (rows != nullptr) {
            rows->FilterRow(p, work.width);
            continue;
        }
        for (UINT x = 0; x < work.width; ++x, p += 4) {
            filter->Filter(p + 3, p + 2, p + 1, p);
        }
    }
    return work.Finish();
}

PixelFilter::~PixelFilter()
{
    if (owns) {
        delete filter;
    }
}

IWICBitmapSource* PixelFilter::Convert(IWICBitmapSource* source)
{
    CheckArg(filter != nullptr);
    WorkingCopy work(source);
    filter->Filter(work.data, work.width, work.height);
    return work.Finish();
}

ConvolutionFilter::~ConvolutionFilter()
{
    if (owns) {
        delete filter;
    }
}

IWICBitmapSource* ConvolutionFilter::Convert(IWICBitmapSource* source)
{
    CheckArg(filter != nullptr);
    WorkingCopy work(source);
    const size_t bytes = size_t(work.stride) * work.height;
    BYTE* scratch = static_cast<BYTE*>(memoryAllocator.allocate(bytes));
    if (scratch == nullptr) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    double kernel[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    filter->GetKernel(kernel);
    for (UINT pass = 0; pass < passes; ++pass) {
        if (!Convolve3x3(work.data, scratch, work.width, work.height, work.stride, kernel)) {
            memoryAllocator.free(scratch);
            throw Exception(ERROR_NOT_ENOUGH_MEMORY);
        }
        memcpy(work.data, scratch, bytes);
    }
    memoryAllocator.free(scratch);
    return work.Finish();
}

Transform::~Transform()
{
    if (owns) {
        delete filter;
    }
}

IWICBitmapSource* Transform::Convert(IWICBitmapSource* source)
{
    CheckArg(filter != nullptr);
    TransformInput work(source);
    // A transform that writes into a given buffer fills the result bitmap itself: no buffer of
    // its own and no copy of it.
    if (ITransformInto* into = dynamic_cast<ITransformInto*>(filter)) {
        UINT outWidth = 0, outHeight = 0;
        // A size the transform refuses fails as a failed transform does.
        CheckArg(into->OutputSize(work.width, work.height, &outWidth, &outHeight));
        ComPtr<IWICBitmap> result;
        AttachNew(result, WIC::CreateBitmap(outWidth, outHeight, GUID_WICPixelFormat32bppPBGRA));
        const WICRect rect = {0, 0, static_cast<INT>(outWidth), static_cast<INT>(outHeight)};
        ComPtr<IWICBitmapLock> lock;
        CheckHr(result->Lock(&rect, WICBitmapLockWrite, &lock));
        UINT stride = 0, size = 0;
        BYTE* data = nullptr;
        CheckHr(lock->GetStride(&stride));
        CheckHr(lock->GetDataPointer(&size, &data));
        CheckArg(data != nullptr && stride == outWidth * 4 && uint64_t(stride) * outHeight <= size);
        into->TransformInto(work.data, work.width, work.height, data);
        lock.Reset();
        return result.Detach();
    }
    BYTE* out = nullptr;
    UINT outWidth = 0, outHeight = 0;
    // A failed transform leaves no buffer and a zero size, which the bitmap creation refuses.
    filter->Transform(work.data, work.width, work.height, &out, &outWidth, &outHeight);
    IWICBitmap* result = nullptr;
    try {
        result = WIC::CreateBitmapFromMemory(outWidth, outHeight, GUID_WICPixelFormat32bppPBGRA, out);
    } catch (...) {
        memoryAllocator.free(out);
        throw;
    }
    memoryAllocator.free(out);
    return result;
}

}  // namespace BitmapSourceConvert
