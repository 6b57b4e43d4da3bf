/*
 * Shows a WIC image in a scrolling window, drawn with Direct2D. SetImage keeps a reference to the
 * image, turns zoom and unit mode into a scale, attaches the renderer to the canvas at the image's
 * own pixel size and draws. OnRender uploads the image once as a bitmap and then lets the owner
 * draw on top, while OnRenderPixels copies converted pixels straight out where the owner draws
 * nothing. Create or Attach has to run before an image can be shown, because the renderer is
 * attached to the canvas's window.
 */
#include "framework/Dc2DView.h"
#include <wrl/client.h>
#include "foundation/Check.h"
#include "foundation/ComUnknownPtr.h"
#include "framework/Monitor.h"
#include "framework/SizeConversion.h"

using Microsoft::WRL::ComPtr;

namespace {

const wchar_t ScrollableClass[] = L"ScrollableControl";

// The image in 32-bit premultiplied BGRA, as Direct2D takes it.
ComPtr<IWICBitmapSource> ToPremultipliedBgra(IWICBitmapSource* image)
{
    ComPtr<IWICImagingFactory> factory;
    CheckHr(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                             __uuidof(IWICImagingFactory), &factory));
    ComPtr<IWICFormatConverter> converter;
    CheckHr(factory->CreateFormatConverter(&converter));
    // The converter holds its own reference to image and converts only when pixels are copied out
    // of it, so no pixel is read here.
    CheckHr(converter->Initialize(image, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                  nullptr, 0.0, WICBitmapPaletteTypeCustom));
    return converter;
}

}  // namespace

Dc2DView::ControlImpl::ControlImpl(Dc2DView* owner)
    : owner(owner), referenceDpi(PrimaryEffectiveDpi()), unitMode(0), image(nullptr)
{
}

Dc2DView::ControlImpl::~ControlImpl()
{
    ReleaseRef(bitmap);
    ReleaseRef(image);
}

void Dc2DView::ControlImpl::AttachRenderer(HWND window, const Size& size, float scaleX, float scaleY)
{
    // A bitmap belongs to the device context it was made for, which goes with the surface.
    ReleaseRef(bitmap);
    DComp2d::WindowRenderer::Attach(window, size, scaleX, scaleY);
}

void Dc2DView::ControlImpl::OnRender(ID2D1DeviceContext* context)
{
    if (image != nullptr) {
        // Made once per image and surface: a frame drawn in several parts uploads it once.
        if (bitmap == nullptr) {
            ComPtr<IWICBitmapSource> pixels = ToPremultipliedBgra(image);
            CheckHr(context->CreateBitmapFromWicBitmap(pixels.Get(), nullptr, &bitmap));
        }
        const D2D1_RECT_F whole = D2D1::RectF(0.0f, 0.0f, float(imageSize.cx), float(imageSize.cy));
        // Zoom is the renderer's scale, so source and target have the same size here and nearest
        // neighbour loses nothing.
        context->DrawBitmap(bitmap, whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                            nullptr);
    }
    owner->OnDraw(context);
}

bool Dc2DView::ControlImpl::OnRenderPixels(BYTE* pixels, LONG stride, const RECT& part)
{
    // The image at 1 : 1 is the frame itself: copied, it is the same pixels without a
    // rendering device.
    if (image == nullptr || owner->DrawsOverImage(part)) {
        return false;
    }
    const LONG width = part.right - part.left;
    const LONG height = part.bottom - part.top;
    const WICRect source = {part.left, part.top, width, height};
    // The last row needs no padding after its pixels. A part 10 wide and 3 high with a stride of
    // 400 takes 400 * 2 + 40 = 840 bytes. The part must have at least one row, or height - 1
    // wraps.
    const UINT bytes = UINT(stride) * UINT(height - 1) + UINT(width) * 4;
    CheckHr(ToPremultipliedBgra(image)->CopyPixels(&source, UINT(stride), bytes, pixels));
    return true;
}

Dc2DView::Dc2DView() : impl(this) {}

Dc2DView::~Dc2DView()
{
    AttachWindow(nullptr, nullptr);
}

HWND Dc2DView::Create(HWND parent, int id, const Rect& rect, DWORD exStyle, DWORD style)
{
    HWND window = impl.CreateChild(ScrollableClass, parent, id, rect, exStyle, style);
    try {
        // SetClassLongW returns the previous value, and 0 is a valid one for a class without a
        // brush. Only a last error that was cleared beforehand tells that case from a failure.
        SetLastError(0);
        if (SetClassLongW(window, GCL_HBRBACKGROUND, COLOR_WINDOW + 1) == 0 && GetLastError() != 0) {
            ThrowLastError();
        }
        impl.GetController()->SetContent(&impl.canvas, Size(0, 0), DComp2d::RendererExStyle());
    } catch (const Exception&) {
        DestroyWindow(window);
        impl.AttachWindow(nullptr, nullptr);
        throw;
    }
    AttachWindow(ScrollableClass, window);
    return window;
}

HWND Dc2DView::Attach(HWND window)
{
    HWND previous = impl.AttachWindow(ScrollableClass, window);
    impl.GetController()->SetContent(&impl.canvas, Size(0, 0), 0);
    AttachWindow(ScrollableClass, window);
    return previous;
}

SizeF Dc2DView::UnitRatio(IWICBitmapSource* source) const
{
    const SizeF raw = PrimaryRawDpi();
    SizeF from = raw;
    SizeF to = raw;
    // Modes 0 to 2 start from the image's own resolution; an image that reports none keeps the raw
    // DPI as its source. In mode 1 a 300 dpi image on a 96 dpi desktop gets 96 / 300 = 0.32. Mode
    // 3 passes through with both sides equal.
    if (impl.unitMode >= 0 && impl.unitMode <= 2) {
        double x = 0.0;
        double y = 0.0;
        CheckHr(source->GetResolution(&x, &y));
        if (x > 0.0 && y > 0.0) {
            from = SizeF(float(x), float(y));
        }
        if (impl.unitMode == 1) {
            to = PrimaryEffectiveDpi();
        } else if (impl.unitMode == 2) {
            to = impl.referenceDpi;
        }
    } else if (impl.unitMode == 4) {
        from = SizeF(96.0f, 96.0f);
    } else if (impl.unitMode == 5) {
        from = SizeF(72.0f, 72.0f);
    }
    return DpiRatio(from, to);
}

void Dc2DView::SetImage(IWICBitmapSource* newImage, const SizeF& newZoom)
{
    ReleaseRef(impl.image);
    impl.image = newImage;
    if (newImage != nullptr) {
        newImage->AddRef();
    }
    ReleaseRef(impl.bitmap);
    SizeF ratio(1.0f, 1.0f);
    if (newImage == nullptr) {
        impl.AttachRenderer(nullptr, Size(), 1.0f, 1.0f);
        impl.imageSize = Size();
    } else {
        try {
            ratio = UnitRatio(newImage);
            UINT width = 0;
            UINT height = 0;
            CheckHr(newImage->GetSize(&width, &height));
            const float scaleX = newZoom.width * ratio.width;
            const float scaleY = newZoom.height * ratio.height;
            impl.AttachRenderer(impl.canvas.GetHandle(), Size(LONG(width), LONG(height)), scaleX, scaleY);
            // Has to be set before Render, because OnRender stretches the bitmap over a rectangle
            // of this size.
            impl.imageSize = Size(LONG(width), LONG(height));
            impl.Render();
        } catch (const Exception&) {
            // Shown as nothing; the size display then shows nothing either.
            impl.AttachRenderer(nullptr, Size(), 1.0f, 1.0f);
            impl.imageSize = Size();
        }
    }
    impl.zoom = newZoom;
    impl.scale = SizeF(newZoom.width * ratio.width, newZoom.height * ratio.height);
    // Fractions are cut off: 333 pixels at a scale of 0.5 give a canvas 166 wide. A failed image
    // has size 0, so the canvas collapses too.
    impl.canvas.Resize(Size(LONG(float(impl.imageSize.cx) * impl.scale.width),
                            LONG(float(impl.imageSize.cy) * impl.scale.height)));
    impl.Send(WM_SIZE, 0, 0);
}

void Dc2DView::Render()
{
    impl.Render();
}

void Dc2DView::Render(const RECT* parts, int count)
{
    impl.Render(parts, count);
}

void Dc2DView::SetReferenceDpi(const SizeF& dpi)
{
    // Both values end up in UnitRatio, which only SetImage calls, so an image already shown keeps
    // its scale.
    CheckArg(dpi.width > 0.0f && dpi.height > 0.0f);
    impl.referenceDpi = dpi;
}
