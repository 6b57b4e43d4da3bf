#include "imaging/BitmapSourceConvert.h"
#include <wrl/client.h>
#include <climits>
#include <cstdint>
#include <cstring>
#include "foundation/Allocator.h"
#include "foundation/Check.h"
#include "imaging/ComAttach.h"
#include "imaging/Convolution3x3.h"
#include "imaging/WIC.h"
#include "imaging/WorkingPixels.h"

using Microsoft::WRL::ComPtr;

namespace BitmapSourceConvert {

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
    double kernel[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    filter->GetKernel(kernel);
    // The image is read where it lies (or from one converted copy) and the first pass written
    // straight into the result: no scratch image of the image's size and no copy back. Only a
    // second pass needs the first one's pixels apart.
    const WorkingPixels input(source);
    ComPtr<IWICBitmap> result;
    AttachNew(result, WIC::CreateBitmap(input.width, input.height, GUID_WICPixelFormat32bppPBGRA));
    {
        const WICRect rect = {0, 0, static_cast<INT>(input.width), static_cast<INT>(input.height)};
        ComPtr<IWICBitmapLock> lock;
        CheckHr(result->Lock(&rect, WICBitmapLockWrite, &lock));
        UINT stride = 0, size = 0;
        BYTE* data = nullptr;
        CheckHr(lock->GetStride(&stride));
        CheckHr(lock->GetDataPointer(&size, &data));
        CheckArg(data != nullptr && stride == input.width * 4 && uint64_t(stride) * input.height <= size);
        const size_t bytes = size_t(stride) * input.height;
        if (passes == 0) {
            memcpy(data, input.data, bytes);
        } else if (!Convolve3x3(input.data, data, input.width, input.height, stride, kernel)) {
            throw Exception(ERROR_NOT_ENOUGH_MEMORY);
        }
        if (passes > 1) {
            BYTE* scratch = static_cast<BYTE*>(memoryAllocator.allocate(bytes));
            if (scratch == nullptr) {
                throw Exception(ERROR_NOT_ENOUGH_MEMORY);
            }
            for (UINT pass = 1; pass < passes; ++pass) {
                memcpy(scratch, data, bytes);
                if (!Convolve3x3(scratch, data, input.width, input.height, stride, kernel)) {
                    memoryAllocator.free(scratch);
                    throw Exception(ERROR_NOT_ENOUGH_MEMORY);
                }
            }
            memoryAllocator.free(scratch);
        }
    }
    double dpiX = 0, dpiY = 0;
    CheckHr(source->GetResolution(&dpiX, &dpiY));
    CheckHr(result->SetResolution(dpiX, dpiY));
    IWICBitmapSource* out = nullptr;
    CheckHr(result->QueryInterface(IID_PPV_ARGS(&out)));
    return out;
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
    const WorkingPixels work(source);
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
