#include "framework/Dc2DView.h"
#include <wrl/client.h>
#include <algorithm>
#include <cmath>
#include "foundation/Check.h"
#include "foundation/ComUnknownPtr.h"
#include "framework/Monitor.h"
#include "framework/SizeConversion.h"

using Microsoft::WRL::ComPtr;

namespace {

const wchar_t ScrollableClass[] = L"ScrollableControl";

// The image in 32-bit premultiplied BGRA, as Direct2D takes it.
IWICBitmapSource* ToPremultipliedBgra(IWICBitmapSource* image)
{
    ComPtr<IWICImagingFactory> factory;
    CheckHr(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                             __uuidof(IWICImagingFactory), &factory));
    ComPtr<IWICFormatConverter> converter;
    CheckHr(factory->CreateFormatConverter(&converter));
    CheckHr(converter->Initialize(image, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                  nullptr, 0.0, WICBitmapPaletteTypeCustom));
    return converter.Detach();
}

// What a scroll bar can count (its positions are signed 32-bit).
const LONGLONG LargestExtent = 0x3FFFFFFF;

}  // namespace

Dc2DView::ControlImpl::ControlImpl(Dc2DView* owner)
    : owner(owner), referenceDpi(PrimaryEffectiveDpi()), unitMode(0), image(nullptr)
{
}

Dc2DView::ControlImpl::~ControlImpl()
{
    // The controller outlives this object when the window is not destroyed with it.
    wchar_t className[32] = {};
    if (IsWindow(hwnd) && GetClassNameW(hwnd, className, 32) != 0 && lstrcmpW(className, ScrollableClass) == 0) {
        if (auto* c = reinterpret_cast<Controller*>(SendMessageW(hwnd, GetControllerMessage, 0, 0))) {
            if (c->virtualOwner == this) {
                c->virtualOwner = nullptr;
            }
        }
    }
    ReleaseRef(bitmap);
    ReleaseRef(pixels);
    ReleaseRef(image);
}

IWICBitmapSource* Dc2DView::ControlImpl::Pixels()
{
    if (pixels == nullptr) {
        pixels = ToPremultipliedBgra(image);
    }
    return pixels;
}

void Dc2DView::ControlImpl::OnScrolled(const Point& position, const Size&)
{
    if (IsAttached()) {
        SetOrigin(position);
    }
}

void Dc2DView::ControlImpl::OnPrepare(ID2D1DeviceContext* context, ID2D1RenderTarget* hidden)
{
    if (image != nullptr) {
        if (bitmap == nullptr) {
            CheckHr(context->CreateBitmapFromWicBitmap(Pixels(), nullptr, &bitmap));
        }
        // A first drawing of the bitmap brings it into the device.
        const D2D1_RECT_F pixel = D2D1::RectF(0.0f, 0.0f, 1.0f, 1.0f);
        hidden->DrawBitmap(bitmap, pixel, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, pixel);
    }
    owner->OnPrepareDraw(hidden);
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
            CheckHr(context->CreateBitmapFromWicBitmap(Pixels(), nullptr, &bitmap));
        }
        const D2D1_RECT_F whole = D2D1::RectF(0.0f, 0.0f, float(imageSize.cx), float(imageSize.cy));
        context->DrawBitmap(bitmap, whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                            nullptr);
    }
    owner->OnDraw(context);
}

bool Dc2DView::ControlImpl::OnRenderPixels(BYTE* frame, LONG stride, const RECT& part)
{
    // The image at 1 : 1 is the frame itself: copied, it is the same pixels without a
    // rendering device.
    if (image == nullptr) {
        return false;
    }
    const bool over = owner->DrawsOverImage(part);
    if (over && !owner->ComposesOverImage(part)) {
        return false;
    }
    const LONG width = part.right - part.left;
    const LONG height = part.bottom - part.top;
    const WICRect source = {part.left, part.top, width, height};
    const UINT bytes = UINT(stride) * UINT(height - 1) + UINT(width) * 4;
    CheckHr(Pixels()->CopyPixels(&source, UINT(stride), bytes, frame));
    if (over) {
        owner->ComposeOverImage(frame, stride, part);
    }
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

SizeF Dc2DView::UnitRatio(int unitMode, const SizeF& imageDpi, const SizeF& rawDpi,
                          const SizeF& effectiveDpi, const SizeF& referenceDpi)
{
    SizeF from = rawDpi;
    SizeF to = rawDpi;
    if (unitMode >= 0 && unitMode <= 2) {
        if (imageDpi.width > 0.0f && imageDpi.height > 0.0f) {
            from = imageDpi;
        }
        if (unitMode == 1) {
            to = effectiveDpi;
        } else if (unitMode == 2) {
            to = referenceDpi;
        }
    } else if (unitMode == 4) {
        from = SizeF(96.0f, 96.0f);
    } else if (unitMode == 5) {
        from = SizeF(72.0f, 72.0f);
    }
    return DpiRatio(from, to);
}

SizeF Dc2DView::UnitRatio(IWICBitmapSource* source) const
{
    double x = 0.0;
    double y = 0.0;
    if (impl.unitMode >= 0 && impl.unitMode <= 2) {
        CheckHr(source->GetResolution(&x, &y));
    }
    // The monitor the window was told of, else the primary one.
    const bool told = impl.monitorDpi.width > 0.0f && impl.monitorDpi.height > 0.0f;
    return UnitRatio(impl.unitMode, SizeF(float(x), float(y)), told ? impl.monitorDpi : PrimaryRawDpi(),
                     told ? impl.monitorDpi : PrimaryEffectiveDpi(), impl.referenceDpi);
}

Size Dc2DView::ScaledExtent(const Size& image, const SizeF& scale)
{
    auto side = [](LONG pixels, float factor) {
        if (pixels <= 0) {
            return 0L;
        }
        // The product in single precision, as the frame is scaled; kept apart from the
        // window sizes, which stop at 32767.
        const float scaled = float(pixels) * factor;
        if (!(scaled >= 1.0f)) {
            return 1L;
        }
        return LONG(std::min(LONGLONG(scaled), LargestExtent));
    };
    return Size(side(image.cx, scale.width), side(image.cy, scale.height));
}

bool Dc2DView::Shows(IWICBitmapSource* shown, const SizeF& atZoom) const
{
    if (shown == nullptr || shown != impl.image || !impl.IsAttached() || impl.imageSize == Size()) {
        return false;
    }
    try {
        const SizeF ratio = UnitRatio(shown);
        return atZoom.width * ratio.width == impl.scale.width && atZoom.height * ratio.height == impl.scale.height;
    } catch (const Exception&) {
        return false;
    }
}

void Dc2DView::SetImage(IWICBitmapSource* newImage, const SizeF& newZoom)
{
    // Pixels and bitmap belong to the image handed in before.
    ReleaseRef(impl.bitmap);
    ReleaseRef(impl.pixels);
    ReleaseRef(impl.image);
    impl.image = newImage;
    if (newImage != nullptr) {
        newImage->AddRef();
    }
    impl.prepared = false;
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
            const Size size{LONG(width), LONG(height)};
            const float scaleX = newZoom.width * ratio.width;
            const float scaleY = newZoom.height * ratio.height;
            HWND canvas = impl.canvas.GetHandle();
            if (impl.IsAttached() && size == impl.imageSize && canvas != nullptr && IsWindow(canvas)) {
                // The surface of the image shown before fits: kept, with its device, and
                // drawn again.
                impl.SetScale(scaleX, scaleY);
            } else {
                impl.AttachRenderer(canvas, size, scaleX, scaleY);
            }
            impl.imageSize = size;
            impl.Render();
        } catch (const Exception&) {
            // Shown as nothing; the size display then shows nothing either.
            impl.AttachRenderer(nullptr, Size(), 1.0f, 1.0f);
            impl.imageSize = Size();
        }
        if (impl.IsAttached() && IsWindow(impl.GetHandle())) {
            // After the frame is shown: a timer's message comes only when no other waits.
            SetTimer(impl.GetHandle(), PrepareTimer, USER_TIMER_MINIMUM, nullptr);
        }
    }
    impl.zoom = newZoom;
    impl.scale = SizeF(newZoom.width * ratio.width, newZoom.height * ratio.height);
    // The bars cover the scaled image; the canvas is what of it is visible, at the scroll
    // position the layout settles on.
    if (!IsWindow(impl.canvas.GetHandle())) {
        throw Exception(ERROR_INVALID_WINDOW_HANDLE);
    }
    impl.GetController()->SetVirtualContent(&impl, ScaledExtent(impl.imageSize, impl.scale));
}

void Dc2DView::Prepare()
{
    if (impl.prepared || !impl.IsAttached()) {
        return;
    }
    impl.prepared = true;
    try {
        impl.Prepare();
    } catch (const Exception&) {
        // The first frame drawn over the image makes what is missing, or reports why not.
    }
}

LRESULT Dc2DView::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == PrepareTimer) {
        // Input waiting goes first: tried again on a later tick.
        if (HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_HOTKEY | QS_SENDMESSAGE)) == 0) {
            KillTimer(window, PrepareTimer);
            Prepare();
        }
        return 0;
    }
    return Control::WindowProc(window, message, wParam, lParam);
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
