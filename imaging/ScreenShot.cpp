#include "imaging/ScreenShot.h"
#include <wrl/client.h>
#include <climits>
#include "foundation/Check.h"
#include "framework/Monitor.h"
#include "imaging/ComAttach.h"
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

// A top-down 32-bit DIB section on a memory section of its own, so that an imaging bitmap can
// be made over the very pixels GDI drew. The imaging bitmap maps its own view of the memory,
// which therefore outlives this object.
class ScreenSection {
public:
    ScreenSection(UINT width, UINT height)
        : stride(WIC::GetStride(width, 32))
    {
        const UINT bytes = WIC::GetBufferSize(stride, height);
        CheckArg(width <= INT_MAX && height <= INT_MAX);
        mapping = CheckWin32(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, bytes, nullptr));
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = static_cast<LONG>(width);
        info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top row first, as the imaging bitmap
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, mapping, 0);
        if (bitmap == nullptr || bits == nullptr) {
            const DWORD error = GetLastError();
            CloseHandle(mapping);
            throw Exception(error != ERROR_SUCCESS ? error : ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    ScreenSection(const ScreenSection&) = delete;
    ScreenSection& operator=(const ScreenSection&) = delete;
    ~ScreenSection()
    {
        DeleteObject(bitmap);
        CloseHandle(mapping);
    }

    UINT stride;
    HANDLE mapping = nullptr;
    HBITMAP bitmap = nullptr;
    void* bits = nullptr;
};

// A memory device context with a bitmap selected into it, undone on every path.
class MemoryDc {
public:
    MemoryDc(HDC compatible, HBITMAP bitmap) : dc(CheckWin32(CreateCompatibleDC(compatible)))
    {
        previous = SelectObject(dc, bitmap);
        if (previous == nullptr || previous == HGDI_ERROR) {
            DeleteDC(dc);
            throw Exception(ERROR_INVALID_HANDLE);
        }
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    ~MemoryDc()
    {
        SelectObject(dc, previous);
        DeleteDC(dc);
    }

    HDC dc;

private:
    HGDIOBJ previous = nullptr;
};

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

    // GDI copies the screen into a top-down 32-bit section, and the imaging bitmap is made over
    // the same memory: the pixels are written once and never copied again, and no Direct2D or
    // Direct3D device is needed for a job that GDI does alone.
    ScreenSection section(width, height);
    {
        MemoryDc memory(screen.get(), section.bitmap);
        // CAPTUREBLT takes layered (translucent) windows along. A failed copy must not pass for
        // a black screen.
        CheckWin32(BitBlt(memory.dc, 0, 0, size.cx, size.cy, screen.get(), -origin.x, -origin.y,
                          SRCCOPY | CAPTUREBLT));
    }
    GdiFlush();
    // GDI does not write the alpha byte: every pixel is made opaque.
    UINT32* pixels = static_cast<UINT32*>(section.bits);
    const size_t count = size_t(width) * height;
    for (size_t i = 0; i < count; ++i) {
        pixels[i] |= 0xFF000000u;
    }

    ComPtr<IWICBitmap> bitmap;
    CheckHr(WICCreateBitmapFromSectionEx(width, height, GUID_WICPixelFormat32bppPBGRA, section.mapping,
                                         section.stride, 0, WICSectionAccessLevelReadWrite, &bitmap));
    CheckArg(bitmap != nullptr);
    const SizeF dpi = useRawDpi ? PrimaryRawDpi() : PrimaryEffectiveDpi();
    CheckHr(bitmap->SetResolution(static_cast<double>(dpi.width), static_cast<double>(dpi.height)));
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

IWICBitmap* ScreenShot::FromPicture(const BYTE* pixels, LONG stride, const Size& size, const Rect& rect)
{
    if (pixels == nullptr || rect.left < 0 || rect.top < 0 || rect.right > size.cx || rect.bottom > size.cy ||
        rect.right <= rect.left || rect.bottom <= rect.top) {
        throw Exception(static_cast<DWORD>(E_INVALIDARG));
    }
    const UINT width = UINT(rect.right - rect.left);
    const UINT height = UINT(rect.bottom - rect.top);
    ComPtr<IWICBitmap> bitmap;
    AttachNew(bitmap, WIC::CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA));
    {
        const WICRect all = {0, 0, INT(width), INT(height)};
        ComPtr<IWICBitmapLock> lock;
        CheckHr(bitmap->Lock(&all, WICBitmapLockWrite, &lock));
        UINT bytes = 0;
        BYTE* out = nullptr;
        UINT outStride = 0;
        CheckHr(lock->GetDataPointer(&bytes, &out));
        CheckHr(lock->GetStride(&outStride));
        for (UINT y = 0; y < height; ++y) {
            const UINT32* from = reinterpret_cast<const UINT32*>(pixels + (rect.top + LONG(y)) * stride) + rect.left;
            UINT32* to = reinterpret_cast<UINT32*>(out + y * outStride);
            // GDI does not write the alpha byte: every pixel is made opaque, as in a grab.
            for (UINT x = 0; x < width; ++x) {
                to[x] = from[x] | 0xFF000000u;
            }
        }
    }
    const SizeF dpi = useRawDpi ? PrimaryRawDpi() : PrimaryEffectiveDpi();
    CheckHr(bitmap->SetResolution(static_cast<double>(dpi.width), static_cast<double>(dpi.height)));
    return bitmap.Detach();
}
