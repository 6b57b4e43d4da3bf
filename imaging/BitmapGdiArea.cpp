/*
 * Moves a rectangle of pixels between a WIC bitmap and a DIB section through Transfer, which the
 * constructor runs towards the section and Commit runs back. The bitmap is locked only during a
 * copy. No reference is added to it here, so the caller must keep it alive until the last Commit.
 */
#include "imaging/BitmapGdiArea.h"
#include <wrl/client.h>
#include <cstring>
#include "foundation/Check.h"

using Microsoft::WRL::ComPtr;

BitmapGdiArea::BitmapGdiArea(IWICBitmap* bitmap, const Rect& area) : bitmap(bitmap), area(area)
{
    CheckArg(bitmap != nullptr && area.right > area.left && area.bottom > area.top && area.left >= 0 &&
             area.top >= 0);
    // Top row first, as the imaging bitmap.
    section.Create(Size(area.right - area.left, area.bottom - area.top));
    dc = section.GetDC();
    // The caller draws in the bitmap's own coordinates.
    SetViewportOrgEx(dc, -area.left, -area.top, nullptr);
    Transfer(false);
}

BitmapGdiArea::~BitmapGdiArea() = default;

void BitmapGdiArea::Commit()
{
    // GDI batches its calls; without the flush the last drawing could be missing from the copied
    // pixels.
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
    // The last row may lack padding: 3 × 2 pixels at stride 16 need 16 + 12 = 28 bytes.
    CheckArg(data != nullptr && stride >= row && size >= size_t(stride) * (rect.Height - 1) + row);
    BYTE* own = section.GetBits();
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
