#pragma once
#include <windows.h>
#include <wincodec.h>
#include "framework/FrameBuffer.h"
#include "framework/Geometry.h"

// GDI drawing into one rectangle of a 32-bit imaging bitmap without a Direct2D device: the
// rectangle's pixels are copied into a top-down 32-bit DIB section, GDI draws into it through
// dc, whose coordinates are those of the whole bitmap, and Commit copies the rectangle back.
// Nothing reaches the bitmap without Commit. Failures raise Exception.
class BitmapGdiArea {
public:
    // area: left, top, right, bottom in bitmap pixels, not empty and inside the bitmap.
    BitmapGdiArea(IWICBitmap* bitmap, const Rect& area);
    BitmapGdiArea(const BitmapGdiArea&) = delete;
    BitmapGdiArea& operator=(const BitmapGdiArea&) = delete;
    virtual ~BitmapGdiArea();

    void Commit();

    HDC dc = nullptr;

private:
    // Copies rows between the bitmap's locked rectangle and the section.
    void Transfer(bool toBitmap);

    IWICBitmap* bitmap;
    Rect area;
    DComp2d::FrameBitmap section;
};
