#include "imaging/BitmapLock.h"
#include "foundation/Check.h"

BitmapLock::BitmapLock(IWICBitmap* bitmap, const WICRect* rect, DWORD flags)
{
    CheckArg(bitmap != nullptr);
    CheckHr(bitmap->Lock(rect, flags, &lock));
    try {
        CheckHr(lock->GetStride(&stride));
        CheckHr(lock->GetDataPointer(&size, &data));
        CheckArg(data != nullptr);
    } catch (...) {
        lock->Release();
        lock = nullptr;
        throw;
    }
}

BitmapLock::~BitmapLock()
{
    if (lock != nullptr) {
        lock->Release();
    }
}
