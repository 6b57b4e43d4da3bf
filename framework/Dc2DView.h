#pragma once
#include <windows.h>
#include <wincodec.h>
#include <d2d1_1.h>
#include "framework/Control.h"
#include "framework/Geometry.h"
#include "framework/ScrollableControl.h"
#include "framework/Static.h"
#include "framework/WindowRenderer.h"

// The image view: a scrollable control whose content is a "Static" canvas carrying a window
// renderer. The renderer's surface always has the image's own pixel size; zoom and unit
// scaling are the renderer's scale. The scroll bars cover the scaled image, which may be
// larger than a window can be: the canvas is only the visible part of it, and the renderer
// shows the scaled image from the scroll position on.
class Dc2DView : public Control {
public:
    // The scrollable control and the renderer on its canvas.
    class ControlImpl : public ScrollableControl,
                        public DComp2d::WindowRenderer,
                        public ScrollableControl::VirtualContent {
    public:
        explicit ControlImpl(Dc2DView* owner);
        ~ControlImpl() override;

        // Draws the image at 1 : 1, then the owner's OnDraw.
        void OnRender(ID2D1DeviceContext* deviceContext) override;
        // The image's own pixels, while the owner draws nothing over it or composes what it
        // draws itself.
        bool OnRenderPixels(BYTE* pixels, LONG stride, const RECT& part) override;
        // The image's bitmap made and drawn once, then the owner's OnPrepareDraw.
        void OnPrepare(ID2D1DeviceContext* deviceContext, ID2D1RenderTarget* hidden) override;
        // The renderer's Attach (the control has one of its own, for windows).
        void AttachRenderer(HWND window, const Size& size, float scaleX, float scaleY);
        // The canvas shows the scaled image from the scroll position on.
        void OnScrolled(const Point& position, const Size& visible) override;
        // The image in premultiplied BGRA, made once per image.
        IWICBitmapSource* Pixels();

        Dc2DView* owner;
        Static canvas;
        Size imageSize;
        SizeF zoom;
        SizeF scale;
        // The target resolution of unit mode 2.
        SizeF referenceDpi;
        // The resolution of the monitor the view is on, once its window has been told one
        // (a DPI change); 0 × 0 until then, for the primary monitor's.
        SizeF monitorDpi;
        // 0 millimetres (the image's resolution shown at the monitor's), 1 and 2 the image's
        // resolution shown at the effective DPI or referenceDpi, 3 device pixels, 4 pixels at
        // 96 dpi, 5 pixels at 72 dpi; used at the next SetImage.
        int unitMode;
        // Owned reference or null.
        IWICBitmapSource* image;
        // The image on the current surface's device context: owned reference or null.
        ID2D1Bitmap* bitmap = nullptr;
        // The image's converter to premultiplied BGRA: owned reference or null.
        IWICBitmapSource* pixels = nullptr;
        // The surface is ready for the image shown (see Prepare).
        bool prepared = false;
    };

    // The view's timer that readies the drawing surface once the program is idle.
    static const UINT_PTR PrepareTimer = 2;

    // The unit ratio of a unit mode (see ControlImpl::unitMode): target ÷ source resolution,
    // per axis. imageDpi is the image's own resolution, rawDpi and effectiveDpi the monitor's.
    static SizeF UnitRatio(int unitMode, const SizeF& imageDpi, const SizeF& rawDpi,
                           const SizeF& effectiveDpi, const SizeF& referenceDpi);
    // The scaled image's size in view pixels: each side truncated, but at least one pixel for
    // an image side of one pixel or more; limited to what a scroll bar can count.
    static Size ScaledExtent(const Size& image, const SizeF& scale);

    Dc2DView();
    ~Dc2DView() override;

    // Creates the scrollable control and its canvas; returns the control's window. The class
    // background of "ScrollableControl" becomes the window colour for every window of it.
    HWND Create(HWND parent, int id, const Rect& rect, DWORD exStyle, DWORD style) override;
    // Takes over an existing "ScrollableControl" window and gives it a canvas.
    HWND Attach(HWND window) override;
    // Called after the image was drawn, in image pixels; scaled with the image.
    virtual void OnDraw(ID2D1DeviceContext* deviceContext) {}
    // Called when the view readies its surface: draw on hidden (never shown, inside its
    // BeginDraw) a sample of what OnDraw will draw, so that the device makes now what it makes
    // at a first use.
    virtual void OnPrepareDraw(ID2D1RenderTarget* hidden) {}
    // The preparation timer; the rest goes to the scrollable control.
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // True while OnDraw draws anything within part (image pixels); where it does not, a frame
    // the program composes itself is the image's pixels, copied.
    virtual bool DrawsOverImage(const RECT& part) const { return false; }
    // Where the program composes the frame itself and OnDraw draws within part: true when
    // ComposeOverImage is to write what OnDraw would draw there, false to let Direct2D draw
    // the part.
    virtual bool ComposesOverImage(const RECT& part) { return false; }
    // Writes over part of the frame, which holds the image's pixels there (premultiplied
    // BGRA, the part's top-left pixel at pixels, rows stride bytes apart), what OnDraw draws.
    virtual void ComposeOverImage(BYTE* pixels, LONG stride, const RECT& part) {}

    // Shows image (or nothing, for null) at zoom. A view that cannot show the image shows
    // nothing and reports an image size of 0 × 0; only a canvas or control that is gone
    // raises (Exception 1400). Once the program is idle afterwards, the surface is readied
    // for drawing over the image (Prepare).
    void SetImage(IWICBitmapSource* image, const SizeF& zoom);
    // True when the view shows image (the same object) at zoom already, at the scale SetImage
    // would give it now: showing it again would draw the same frame.
    bool Shows(IWICBitmapSource* image, const SizeF& zoom) const;
    // Readies the surface for drawing over the image now, if it is not yet: where the program
    // composes the frame, its Direct2D target, the image's bitmap on it and what OnPrepareDraw
    // draws. A failure is left for the first frame drawn to report.
    void Prepare();
    // Draws the current image again (Exception E_POINTER with nothing shown).
    void Render();
    // The same where only the given parts (image pixels) can have changed.
    void Render(const RECT* parts, int count);
    Size GetImageSize() const { return impl.imageSize; }
    SizeF GetScale() const { return impl.scale; }
    // Exception 87 unless both values are > 0.
    void SetReferenceDpi(const SizeF& dpi);
    // The monitor's resolution that the unit modes scale to, from the next SetImage on.
    void SetMonitorDpi(const SizeF& dpi) { impl.monitorDpi = dpi; }
    int GetUnitMode() const { return impl.unitMode; }
    void SetUnitMode(int mode) { impl.unitMode = mode; }
    Point GetScrollPosition() { return impl.GetScrollPosition(); }
    void SetScrollPosition(const Point& position) { impl.SetScrollPosition(position); }

protected:
    ControlImpl impl;

private:
    // The unit ratio of unitMode for the image: target ÷ source resolution, per axis.
    SizeF UnitRatio(IWICBitmapSource* source) const;
};
