#pragma once
#include <windows.h>

#include "framework/Geometry.h"

// A device-independent bitmap section with its own memory device context, for the places
// where GDI has to draw or read pixels. Rows are bottom-up. Operations return false with the
// system error set (1 for an empty or wrong-kind Dib, 87 for bad arguments); a failed
// creation leaves the Dib empty.
class Dib {
public:
    Dib() = default;
    virtual ~Dib();
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    // bitCount 1, 4, 8, 16, 24 or 32, with the table or masks that go with it: black and
    // white, the 16 default colours, the display's halftone palette, 5-5-5 masks, none, or
    // 8-8-8 masks. The new bitmap is black.
    bool Create(LONG width, LONG height, WORD bitCount);
    // A new black bitmap with a copy of the header (and its masks and table), normalised to
    // 40 bytes, bottom-up, one plane, BI_RGB or BI_BITFIELDS.
    bool CreateFromHeader(const BITMAPINFO* info);
    // A packed DIB: header, masks, table, then the pixel rows.
    bool CreateFromPacked(const BITMAPINFO* packed);
    // A copy of a GDI bitmap at its own size and colour depth.
    bool CreateFromBitmap(HBITMAP bitmap);
    // A copy of source with width and height multiplied by scale (truncated).
    bool CopyScaled(const Dib& source, double scale);
    // The same for the part of source at x, y of width × height (rect carries x, y, width,
    // height in left, top, right, bottom).
    bool CopyRectScaled(const Dib& source, double scale, const Rect& rect);
    // Draws the source part into dc at destination; both rectangles carry x, y, width, height.
    bool StretchTo(HDC dc, const Rect& destination, const Rect& source, DWORD rop) const;
    // Replaces the first count entries of the colour table; error 1 when there is no table.
    bool SetColorTable(const RGBQUAD* entries, UINT count);

    // Counted selection of the section into the device context, which BeginDraw returns
    // (null for an empty Dib).
    HDC BeginDraw() const;
    void EndDraw() const;

    void Destroy();

    bool IsEmpty() const { return header == nullptr; }
    const BITMAPINFO* GetHeader() const { return header; }
    LONG GetWidth() const { return header ? header->bmiHeader.biWidth : 0; }
    LONG GetHeight() const { return header ? header->bmiHeader.biHeight : 0; }
    WORD GetBitCount() const { return header ? header->bmiHeader.biBitCount : 0; }
    DWORD GetStride() const;
    BYTE* GetBits() const { return static_cast<BYTE*>(bits); }
    UINT GetColorCount() const { return header ? ColorCount(header->bmiHeader) : 0; }
    RGBQUAD* GetColorTable() const;

    // biClrUsed when not 0, else 2, 16 or 256 for 1, 4 or 8 bits, else 0.
    static UINT ColorCount(const BITMAPINFOHEADER& info);
    // The bytes of header, masks and table in a normalised header.
    static DWORD InfoBytes(const BITMAPINFOHEADER& info);

private:
    bool CreateSection(BITMAPINFO* info);
    bool MakePalette();

    BITMAPINFO* header = nullptr;
    void* bits = nullptr;
    HDC dc = nullptr;
    HBITMAP section = nullptr;
    mutable HGDIOBJ previous = nullptr;
    HPALETTE palette = nullptr;
    mutable int selectionCount = 0;
};
