/*
 * Applies a colour filter to a Dib by the cheapest route its format allows. A bitmap with a colour
 * table has only the table changed, a 32-bit one is filtered in its own memory, and others are
 * drawn into a 32-bit copy, filtered there and drawn back.
 */
#include "imaging/DibConvert.h"

namespace DibConvert {

ColorFilter::~ColorFilter()
{
    if (owns) {
        delete filter;
    }
}

void ColorFilter::FilterPixels(Dib& dib)
{
    const DWORD height = static_cast<DWORD>(dib.GetHeight());
    // biSizeImage is height times the padded row size, so this division is exact.
    const DWORD stride = dib.GetHeader()->bmiHeader.biSizeImage / height;
    const LONG width = dib.GetWidth();
    for (DWORD y = 0; y < height; ++y) {
        BYTE* pixel = dib.GetBits() + y * stride;
        for (LONG x = 0; x < width; ++x, pixel += 4) {
            // A pixel lies in memory as blue, green, red and a fourth byte, which goes to the
            // filter first.
            filter->Filter(pixel + 3, pixel + 2, pixel + 1, pixel);
        }
    }
}

bool ColorFilter::Convert(Dib& dib)
{
    if (filter == nullptr || !filter->IsEnabled()) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return false;
    }
    if (dib.IsEmpty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const UINT colors = dib.GetColorCount();
    if (colors != 0) {
        RGBQUAD table[256];
        const RGBQUAD* current = dib.GetColorTable();
        for (UINT i = 0; i < colors; ++i) {
            // Works on a copy, as SetColorTable must also pass the result to the section and
            // palette.
            table[i] = current[i];
            filter->Filter(&table[i].rgbReserved, &table[i].rgbRed, &table[i].rgbGreen, &table[i].rgbBlue);
        }
        return dib.SetColorTable(table, colors);
    }
    if (dib.GetBitCount() == 32) {
        FilterPixels(dib);
        return true;
    }
    const LONG width = dib.GetWidth();
    const LONG height = dib.GetHeight();
    const Rect all(0, 0, width, height);
    Dib wide;
    if (!wide.Create(width, height, 32)) {
        return false;
    }
    HDC wideDc = wide.BeginDraw();
    const bool in = dib.StretchTo(wideDc, all, all, SRCCOPY);
    wide.EndDraw();
    if (!in) {
        return false;
    }
    FilterPixels(wide);
    HDC dc = dib.BeginDraw();
    const bool back = wide.StretchTo(dc, all, all, SRCCOPY);
    dib.EndDraw();
    return back;
}

}  // namespace DibConvert
