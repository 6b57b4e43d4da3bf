#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <dxgi1_2.h>
#include "framework/Geometry.h"

struct IDCompositionTarget;
struct IDCompositionDevice;
struct IDCompositionVisual;
struct IDCompositionScaleTransform;

namespace DComp2d {

class FrameBuffer;
class FrameBitmap;

// How a system answers the composition path: S_OK when a composition device and a swap chain
// for composition can be made, else the failing call's HRESULT (E_NOTIMPL where the system
// has no compositor).
using CompositionProbe = HRESULT (*)();
HRESULT TryComposition();

// Decides once, by trying, whether windows are shown by the system compositor; every later
// call gives the same answer without trying again.
class CompositionChoice {
public:
    explicit CompositionChoice(CompositionProbe probe) : probe(probe) {}
    virtual ~CompositionChoice() = default;
    bool Available();

private:
    CompositionProbe probe;
    int state = -1;  // -1 not tried yet, 0 no compositor, 1 compositor
};

// The process's choice: ask it before the first window drawn by a renderer is created.
bool CompositionAvailable();
// The extended style for a window that a renderer draws: WS_EX_NOREDIRECTIONBITMAP where the
// compositor shows the renderer's surface, 0 where the program composes the frame into the
// window's own surface itself.
DWORD RendererExStyle();

// Gives one window a Direct2D surface of a fixed pixel size, shown scaled by (scaleX, scaleY)
// over the window's client area.
//
// With a compositor: a flip-model swap chain made for composition, a Direct2D device context
// on its buffer, and a DirectComposition target whose one visual shows the swap chain.
// Without one: a premultiplied 32-bit frame drawn by Direct2D (or written straight, see
// OnRenderPixels), which the window's own paint composes over its backdrop (see FrameBuffer).
// Derived classes see no difference.
class WindowRenderer {
public:
    WindowRenderer();
    WindowRenderer(const WindowRenderer&) = delete;
    WindowRenderer& operator=(const WindowRenderer&) = delete;
    virtual ~WindowRenderer();
    // Draws one whole frame; the surface is not cleared first. The transform found set is
    // where frame coordinates start: a derived class that sets a transform of its own
    // multiplies it onto that one.
    virtual void OnRender(ID2D1DeviceContext* deviceContext) = 0;
    // Where the program composes the frame itself: may write a part of the frame (frame
    // pixels) straight, instead of drawing it, when what OnRender would draw there is plain
    // pixels. pixels is the part's top-left pixel, premultiplied BGRA, rows stride bytes
    // apart. True when the part was written; false lets OnRender draw it.
    virtual bool OnRenderPixels(BYTE* pixels, LONG stride, const RECT& part) { return false; }
    // Called by Prepare: make on deviceContext what the next frames need, and draw on hidden
    // (inside its BeginDraw; a target of the same device whose pixels are never shown) what
    // they draw, so that what the device makes at a first use is made now.
    virtual void OnPrepare(ID2D1DeviceContext* deviceContext, ID2D1RenderTarget* hidden) {}

    // Releases what is attached; then, unless window is null, builds the surface for it.
    // Every failure raises Exception with its HRESULT and leaves the renderer detached.
    void Attach(HWND window, const Size& size, float scaleX, float scaleY);
    // Draws and presents one frame; Exception E_POINTER when detached.
    void Render();
    // The same, where only the given parts (frame pixels) can differ from the frame drawn
    // last: where the program composes the frame itself, only they are drawn again. The
    // compositor's swap chain always gets the whole frame.
    void Render(const RECT* parts, int count);
    bool IsAttached() const { return deviceContext != nullptr || frameBuffer != nullptr; }
    // Readies the surface attached for drawing without drawing a frame: where the program
    // composes the frame itself, makes its Direct2D target, which takes long (the first one is
    // kept from one surface to the next, for the renderer's life); then OnPrepare. Meant for a
    // moment when the program has nothing else to do. Exception with the HRESULT, E_POINTER
    // when detached.
    void Prepare();
    // The surface attached shown at another scale, kept with what it holds; Exception with
    // the HRESULT when the compositor refuses, E_POINTER when detached.
    void SetScale(float scaleX, float scaleY);
    // The scaled surface's pixel shown at the window's client origin (0, 0 after Attach): a
    // window smaller than the scaled surface shows the part from there on. Exception as
    // SetScale.
    void SetOrigin(const Point& origin);
    // Where the program composes a top-level window's frame itself: the picture of the screen
    // under the window taken as it was last shown, which the frame is drawn over; null where
    // the compositor shows the live screen, or before the window was shown.
    const FrameBitmap* ScreenPicture() const;

protected:
    IDXGISwapChain1* swapChain;
    ID2D1DeviceContext* deviceContext;
    IDCompositionTarget* compositionTarget;

private:
    void Detach();
    // BeginDraw, OnRender and EndDraw on the part of the surface bound now.
    void DrawFrame(const D2D1_MATRIX_3X2_F& origin);
    void AttachComposition(HWND window, const Size& size, float scaleX, float scaleY);
    // The visual's scale transform, made at the first scale other than 1 × 1, and its offset;
    // not committed.
    void ApplyCompositionScale(float scaleX, float scaleY);
    void ApplyCompositionOffset();

    FrameBuffer* frameBuffer;
    // The Direct2D target of an earlier frame buffer, owned or null; taken over by the next.
    ID2D1DCRenderTarget* keptTarget;
    // The last EndDraw failed: the target is not kept.
    bool targetLost;
    // Kept for the scale and origin changes of the compositor's tree: owned or null.
    IDCompositionDevice* compositionDevice;
    IDCompositionVisual* visual;
    IDCompositionScaleTransform* scaleTransform;
    // The compositor's scale and the window pixel shown at the client origin.
    float compositionScaleX = 1.0f;
    float compositionScaleY = 1.0f;
    Point compositionOrigin;
};

}  // namespace DComp2d
