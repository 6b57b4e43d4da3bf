#pragma once
#include <windows.h>
#include <wincodec.h>

// Holds one lock on a rectangle of a WIC bitmap's pixels, with its stride and memory, until it
// is destroyed. A lock that cannot be taken raises Exception.
class BitmapLock {
public:
    // rect null: the whole bitmap. flags: WICBitmapLockRead and/or WICBitmapLockWrite.
    BitmapLock(IWICBitmap* bitmap, const WICRect* rect, DWORD flags);
    ~BitmapLock();
    BitmapLock(const BitmapLock&) = delete;
    BitmapLock& operator=(const BitmapLock&) = delete;

    UINT Stride() const { return stride; }
    UINT Size() const { return size; }
    BYTE* Data() const { return data; }
    // The first byte of row y of the locked rectangle.
    BYTE* Row(UINT y) const { return data + static_cast<size_t>(y) * stride; }

private:
    IWICBitmapLock* lock = nullptr;
    UINT stride = 0;
    UINT size = 0;
    BYTE* data = nullptr;
};
