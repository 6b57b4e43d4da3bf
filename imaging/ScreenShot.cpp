#include "imaging/ScreenShot.h"
#include <wrl/client.h>
#include "foundation/Check.h"
#include "framework/Monitor.h"
#include "imaging/ComAttach.h"
#include "imaging/GdiRenderTarget.h"
#include "imaging/WIC.h"

using Microsoft::WRL::ComPtr;

namespace {

// The screen's device context, released whatever happens after it was taken.
class ScreenDc {
public:
    ScreenDc() : dc(CheckWin32(GetDC(nullptr))) {}
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    ~ScreenDc() { ReleaseDC(nullptr, dc); }
    HDC get() const { return dc; }

private:
    HDC dc;
};

// The size of the bitmap behind the screen DC: the whole desktop surface.
Size SurfaceSize(HDC screen)
{
    HGDIOBJ surface = CheckWin32(GetCurrentObject(screen, OBJ_BITMAP));
    BITMAP header = {};
    if (GetObjectW(surface, sizeof(BITMAP), &header) == sizeof(BITMAP)) {
        return Size(header.bmWidth, header.bmHeight);
    }
    // Some systems give the screen DC a bitmap whose header cannot be read; the surface is
    // still the virtual screen, and the blit below still starts at its top-left corner.
    return Size(GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

}  // namespace

ScreenShot::ScreenShot(bool useRawDpi) : useRawDpi(useRawDpi) {}

ScreenShot::~ScreenShot() = default;

IWICBitmap* ScreenShot::CaptureScreen()
{
    ScreenDc screen;
    const Size size = SurfaceSize(screen.get());
    POINT origin = {0, 0};
    CheckWin32(GetDCOrgEx(screen.get(), &origin));
    CheckArg(size.cx > 0 && size.cy > 0);
    const UINT width = static_cast<UINT>(size.cx);
    const UINT height = static_cast<UINT>(size.cy);

    // Zero-filled, so every alpha byte starts at 0 and GDI leaves it there.
    ComPtr<IWICBitmap> bitmap;
    AttachNew(bitmap, WIC::CreateBlankBitmap(width, height));

    ComPtr<ID2D1RenderTarget> target;
    AttachNew(target, CreateGdiRenderTarget(bitmap.Get(), GdiRenderTargetProperties()));
    ComPtr<ID2D1GdiInteropRenderTarget> interop;
    CheckHr(target.As(&interop));
    target->BeginDraw();
    HDC memory = nullptr;
    CheckHr(interop->GetDC(D2D1_DC_INITIALIZE_MODE_COPY, &memory));
    // CAPTUREBLT takes layered (translucent) windows along.
    BitBlt(memory, 0, 0, size.cx, size.cy, screen.get(), -origin.x, -origin.y, SRCCOPY | CAPTUREBLT);
    CheckHr(interop->ReleaseDC(nullptr));
    target->EndDraw();

    const WICRect whole = {0, 0, size.cx, size.cy};
    ComPtr<IWICBitmapLock> lock;
    CheckHr(bitmap->Lock(&whole, WICBitmapLockWrite, &lock));
    UINT stride = 0;
    CheckHr(lock->GetStride(&stride));
    UINT bufferSize = 0;
    BYTE* data = nullptr;
    CheckHr(lock->GetDataPointer(&bufferSize, &data));
    for (UINT y = 0; y < height; ++y) {
        BYTE* row = data + size_t(y) * stride;
        for (UINT x = 0; x < width; ++x) {
            row[4 * x + 3] = 255;
        }
    }

    const SizeF dpi = useRawDpi ? PrimaryRawDpi() : PrimaryEffectiveDpi();
    CheckHr(bitmap->SetResolution(static_cast<double>(dpi.width), static_cast<double>(dpi.height)));

    lock.Reset();
    interop.Reset();
    target.Reset();
    return bitmap.Detach();
}

IWICBitmapSource* ScreenShot::Capture(const Rect& rect)
{
    ComPtr<IWICBitmap> surface;
    AttachNew(surface, CaptureScreen());
    // Some imaging clippers check only the far edges and would read before the first pixel;
    // refuse a negative origin as the others do.
    if (rect.left < 0 || rect.top < 0) {
        throw Exception(static_cast<DWORD>(E_INVALIDARG));
    }
    // The clipper keeps its own reference to the surface.
    const WICRect area = {rect.left, rect.top, rect.right, rect.bottom};
    return WIC::CreateClipper(surface.Get(), area);
}
