#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include "framework/Geometry.h"

namespace DComp2d {

// A top-down premultiplied 32-bit DIB section selected into a memory device context of its
// own; empty until Create succeeds.
class FrameBitmap {
public:
    FrameBitmap() = default;
    FrameBitmap(const FrameBitmap&) = delete;
    FrameBitmap& operator=(const FrameBitmap&) = delete;
    virtual ~FrameBitmap() { Destroy(); }

    // Exception with the system error when the section or its device context cannot be made.
    void Create(const Size& size);
    void Destroy();

    HDC GetDC() const { return dc; }
    BYTE* GetBits() const { return bits; }
    const Size& GetSize() const { return size; }
    LONG GetStride() const { return size.cx * 4; }

private:
    HDC dc = nullptr;
    HBITMAP section = nullptr;
    HGDIOBJ previous = nullptr;
    BYTE* bits = nullptr;
    Size size;
};

// Where a frame of premultiplied 32-bit pixels, frameSize large, is blended over the pixels of
// destination, which show the client area `area` of a window. The frame is scaled by (scaleX,
// scaleY), and the scaled frame's pixel `origin` lies at the client origin: pixel for pixel at
// a scale of 1 × 1, with linear interpolation otherwise; nothing is drawn where the scaled
// frame does not reach. A scaled side is at least one pixel.
struct FrameBlend {
    const BYTE* frame;
    Size frameSize;
    LONG frameStride;
    float scaleX;
    float scaleY;
    BYTE* destination;
    LONG destinationStride;
    RECT area;
    POINT origin;
};
// The frame's size scaled, each side truncated but at least one pixel.
Size ScaledFrameSize(const Size& frameSize, float scaleX, float scaleY);
// destination = frame + destination × (1 − frame alpha), per channel, rounded.
void BlendFrame(const FrameBlend& blend);

// The renderer's surface on a system without a compositor: a frame of the renderer's size
// drawn through a Direct2D DC render target, composed by the window's own paint over its
// backdrop and scaled there. The backdrop of a child window is its class background; that of
// a top-level window is the screen as it was just before the window was shown. The paint
// touches only the visible part of the update area, so nothing the size of the scaled frame
// is ever allocated. The window is subclassed for its paint while the frame is attached.
class FrameBuffer {
public:
    // Exception with the HRESULT (E_INVALIDARG for an empty size) or the system error.
    // reuse, when not null, is the Direct2D target of an earlier frame, taken over instead of
    // making one (a reference is added).
    FrameBuffer(HWND window, const Size& size, float scaleX, float scaleY, ID2D1DCRenderTarget* reuse = nullptr);
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;
    virtual ~FrameBuffer();

    // Draws into the part of the frame bound last; owned by the frame buffer, made at the
    // first call (Exception with the HRESULT when it cannot be).
    ID2D1DeviceContext* GetDeviceContext();
    // The Direct2D target once made (not a new reference), for the next frame to take over.
    ID2D1DCRenderTarget* GetTarget() const { return target; }
    // Lets the device context draw into a pixel of the frame buffer's own that is never shown,
    // for drawing that only readies the device; returns the device context.
    ID2D1DeviceContext* BindHidden();
    // The whole frame, in frame pixels.
    RECT Whole() const;
    // part clipped to the frame, into clipped; false when nothing of it is in the frame.
    bool Clip(const RECT& part, RECT& clipped) const;
    // The frame's pixel at the top-left corner of a clipped part, for writing the part
    // straight (premultiplied BGRA, top-down rows GetStride() bytes apart).
    BYTE* PixelsAt(const RECT& clipped) const;
    LONG GetStride() const { return frame.GetStride(); }
    // Lets the device context draw into a part that Clip gave alone, its origin at the part's
    // top-left corner; returns the device context.
    ID2D1DeviceContext* Bind(const RECT& clipped);
    // Shows the part of the frame that was just drawn: the window repaints it from the frame.
    void Present(const RECT& part);
    // The window shows the frame at another scale (all of it is painted again).
    void SetScale(float scaleX, float scaleY);
    // The scaled frame's pixel shown at the window's client origin; the window's pixels move
    // with it and only what comes into view is painted.
    void SetOrigin(const Point& origin);
    // A top-level window's backdrop: the screen under its client area as it was just before
    // the window was last shown; empty (no bits) until then.
    const FrameBitmap& Backdrop() const { return backdrop; }

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam, UINT_PTR id, DWORD_PTR data);
    void Paint();
    void ComposeRegion(HDC dc, HRGN region, const RECT& bounds);
    void ComposeArea(HDC dc, const RECT& area);
    // The part of the client area that can be seen through the window's ancestors.
    RECT VisibleArea(const RECT& area) const;
    void GrabBackdrop(const WINDOWPOS& position);
    void ReleaseTarget();
    void Release();

    HWND window;
    bool topLevel;
    bool subclassed;
    float scaleX;
    float scaleY;
    Point origin;
    FrameBitmap frame;
    FrameBitmap backdrop;
    FrameBitmap scratch;
    FrameBitmap hidden;
    ID2D1DCRenderTarget* target;
    ID2D1DeviceContext* context;
    RECT bound;
};

}  // namespace DComp2d
