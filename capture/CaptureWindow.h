#pragma once
#include <windows.h>
#include <dwrite.h>
#include "capture/ElementFinder.h"
#include "framework/Geometry.h"
#include "framework/Window.h"
#include "framework/WindowRenderer.h"

// The full-screen overlay on which the user drags a rectangle (region mode), or picks the
// top-level window (window mode) or the UI element (element mode) under the pointer. It veils
// the screen in translucent white, leaves the chosen rectangle clear with a blue frame, and in
// region mode writes the rectangle's size in its middle. When the user has chosen or
// cancelled it hides itself and posts CaptureMessage (wParam 0) to ownerWindow, which then
// reads cancelled, captureRect and targetWindow.
//
// The owner registers the window class "CaptureWindow" and creates the window hidden, as a
// WS_POPUP of size 0 × 0 at the virtual screen's origin, with the extended style
// DComp2d::RendererExStyle(). To start a selection it moves the window over the virtual
// screen, sends CaptureMessage with the mode in wParam (0 region, 1 window, 2 element) and
// shows the window.
class CaptureWindow : public UserWindow, public DComp2d::WindowRenderer {
public:
    // Owner → overlay: start (wParam = mode); overlay → owner: the selection has ended.
    static const UINT CaptureMessage = 0x8065;
    // Overlay → itself: end the selection, not cancelled.
    static const UINT FinishMessage = 0x8001;
    // The finder's thread → overlay: a new element result is ready.
    static const UINT ElementResultMessage = ElementFinder::ElementResultMessage;

    // Exception when DirectWrite, the locale name or the label's text format cannot be had.
    CaptureWindow();
    ~CaptureWindow() override;

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCommand(HWND window, int id, int notifyCode) override {}
    void OnStdException(const std::exception& exception) override {}
    // Ends the selection as cancelled.
    void OnException(const Exception& exception) override;
    void OnRender(ID2D1DeviceContext* deviceContext) override;
    // Where neither the line nor the label reaches: the veil alone, written straight.
    bool OnRenderPixels(BYTE* pixels, LONG stride, const RECT& part) override;

    // The window that receives the end message and that targeting skips; set by the owner.
    HWND ownerWindow;
    // The last selection ended by cancellation.
    bool cancelled;
    // The result in virtual-screen pixels, right and bottom exclusive.
    Rect captureRect;
    // Window and element modes: the top-level window of the result; null in region mode.
    HWND targetWindow;

    // Region mode: the pointer's position when the button was released.
    Point releasePoint;

    // Whether the overlay shows the screen frozen: a picture of it taken as the overlay
    // appears, the veil drawn over that. Elsewhere the live screen shows through.
    static bool FreezesScreen();
    // Where it does: the picture shown during the last selection, its first pixel at
    // PictureOrigin() of the virtual screen; null where none was taken for it.
    const DComp2d::FrameBitmap* Picture() const;
    Point PictureOrigin() const { return pictureOrigin; }
    // Makes what a selection needs (the surface at the virtual screen's size and its drawing
    // target, the label's text drawn once) before the first start, which is then as quick as
    // the later ones. Does nothing once made.
    void Prepare();

    int GetMode() const { return mode; }
    // Whether a selection is under way: from the start to its end.
    bool IsSelecting() const { return selecting; }

    // Where the overlay reads the virtual screen (VirtualScreenRect); tests put a fake one.
    Rect (*virtualScreen)();

private:
    void Start(int newMode);
    // A surface of the window's client size.
    void AttachSurface();
    // The displays changed: a selection under way ends as cancelled.
    void OnScreenChange();
    void Finish();
    void RegionMove();
    void WindowMove();
    void SetRect(const Rect& rect);
    // Renders the frame again: only where it differs from the frame drawn last.
    void Redraw();

    // A surface of the virtual screen's size for the hidden window.
    void AttachScreenSurface();

    bool rendererAttached;
    // The window's position at the start, and whether it was hidden then (the picture is of
    // this selection).
    Point pictureOrigin;
    bool pictureTaken;
    Size attachedSize;
    bool selecting;
    int mode;
    Point dragStart;
    Point pointer;
    bool dragging;
    // The rectangle of the frame drawn last and whether it carried a label; drawnValid is
    // false until a whole frame was drawn.
    bool drawnValid;
    Rect drawnRect;
    bool drawnLabel;
    ElementFinder finder;
    IDWriteTextFormat* textFormat;
};
