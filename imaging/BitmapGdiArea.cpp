#include "imaging/BitmapGdiArea.h"
#include <wrl/client.h>
#include <cstring>
#include "foundation/Check.h"

using Microsoft::WRL::ComPtr;

BitmapGdiArea::BitmapGdiArea(IWICBitmap* bitmap, const Rect& area) : bitmap(bitmap), area(area)
{
    CheckArg(bitmap != nullptr && area.right > area.left && area.bottom > area.top && area.left >= 0 &&
             area.top >= 0);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = area.right - area.left;
    info.bmiHeader.biHeight = -(area.bottom - area.top);  // top row first, as the imaging bitmap
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    section = CheckWin32(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        const DWORD error = GetLastError();
        DeleteObject(section);
        throw Exception(error);
    }
    previous = SelectObject(dc, section);
    // The caller draws in the bitmap's own coordinates.
    SetViewportOrgEx(dc, -area.left, -area.top, nullptr);
    try {
        Transfer(false);
    } catch (...) {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(section);
        throw;
    }
}

BitmapGdiArea::~BitmapGdiArea()
{
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(section);
}

void BitmapGdiArea::Commit()
{
    GdiFlush();
    Transfer(true);
}

void BitmapGdiArea::Transfer(bool toBitmap)
{
    const WICRect rect = {area.left, area.top, area.right - area.left, area.bottom - area.top};
    ComPtr<IWICBitmapLock> lock;
    CheckHr(bitmap->Lock(&rect, WICBitmapLockWrite, &lock));
    UINT stride = 0, size = 0;
    BYTE* data = nullptr;
    CheckHr(lock->GetStride(&stride));
    CheckHr(lock->GetDataPointer(&size, &data));
    const size_t row = size_t(rect.Width) * 4;
    CheckArg(data != nullptr && stride >= row && size >= size_t(stride) * (rect.Height - 1) + row);
    BYTE* own = static_cast<BYTE*>(bits);
    for (INT y = 0; y < rect.Height; ++y) {
        BYTE* locked = data + size_t(y) * stride;
        BYTE* drawn = own + size_t(y) * row;
        if (toBitmap) {
            memcpy(locked, drawn, row);
        } else {
            memcpy(drawn, locked, row);
        }
    }
}
