#pragma once
#include <windows.h>
#include <wincodec.h>
#include "framework/Geometry.h"

// Copies the whole desktop surface (every monitor) into a new 32bppPBGRA imaging bitmap:
// pixel (0, 0) is the top-left corner of the virtual screen, every pixel is opaque and the
// resolution is the primary monitor's DPI. Both grabs return a new reference owned by the
// caller; failures raise Exception. The calling thread must have initialised COM.
class ScreenShot {
public:
    // useRawDpi: stamp the primary monitor's physical DPI (its effective DPI where the
    // system cannot report it) rather than its effective DPI.
    explicit ScreenShot(bool useRawDpi = true);
    virtual ~ScreenShot();

    IWICBitmap* CaptureScreen();
    // rect carries x, y, width and height (in left, top, right, bottom), measured from the
    // virtual screen's top-left corner. It is not clamped: a rectangle that does not lie
    // wholly inside the surface raises. The result is a clipper over a fresh whole-surface
    // grab, which it keeps alive.
    IWICBitmapSource* Capture(const Rect& rect);
    // The rectangle (left, top, right, bottom, right and bottom exclusive) of a picture of the
    // screen taken earlier: top-down 32-bit rows of size.cx pixels, stride bytes apart. Made
    // as a grab of the screen would be: opaque, with the same resolution. Exception
    // E_INVALIDARG when the rectangle is empty or not wholly inside the picture.
    IWICBitmap* FromPicture(const BYTE* pixels, LONG stride, const Size& size, const Rect& rect);

    bool useRawDpi;
};
