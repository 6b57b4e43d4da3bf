#pragma once
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>
#include <optional>

// The pixels of an image in the working format (32bppPBGRA) with packed rows (width × 4 bytes),
// as the converters and the trim's measurement use them. Failures raise Exception.

// An independent copy of the source in the working format, locked whole for writing: what a
// converter changes in place and then hands out.
class WorkingCopy {
public:
    explicit WorkingCopy(IWICBitmapSource* source);
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;

    // Unlocks and hands out the copy as a bitmap source (a new reference).
    IWICBitmapSource* Finish();

    Microsoft::WRL::ComPtr<IWICBitmap> copy;
    Microsoft::WRL::ComPtr<IWICBitmapLock> lock;
    UINT width = 0;
    UINT height = 0;
    UINT stride = 0;
    BYTE* data = nullptr;
};

// The source's pixels for reading only. An in-memory bitmap already in the working format is
// read where it lies, under a read lock, rather than through a copy: for the largest image the
// program takes that is 256 MiB not taken, and the copy's time. Any other source (a clipper, a
// scaler, another format, or a bitmap that cannot be locked now) is materialised as a
// WorkingCopy. Either way the source is never written.
class WorkingPixels {
public:
    explicit WorkingPixels(IWICBitmapSource* source);
    WorkingPixels(const WorkingPixels&) = delete;
    WorkingPixels& operator=(const WorkingPixels&) = delete;

    // Whether the pixels are the source's own memory (no copy was made).
    bool InPlace() const { return !copy.has_value(); }

    UINT width = 0;
    UINT height = 0;
    const BYTE* data = nullptr;

private:
    bool LockInPlace(IWICBitmapSource* source);

    Microsoft::WRL::ComPtr<IWICBitmapLock> lock;
    std::optional<WorkingCopy> copy;
};
