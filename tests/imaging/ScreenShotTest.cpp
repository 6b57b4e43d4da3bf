// The screen grab: pixels straight from the X screen, opaque, stamped with the primary
// monitor's DPI, clipped to a rectangle counted from the virtual screen's corner; and the
// GDI-compatible render target it draws through.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <cstdint>
#include <vector>

#include "framework/Monitor.h"
#include "imaging/ComAttach.h"
#include "imaging/GdiRenderTarget.h"
#include "imaging/ScreenShot.h"
#include "ImageTestSupport.h"

using Microsoft::WRL::ComPtr;
using namespace imagetest;

namespace {

// Built from edges here, so the right edge is the left one plus the width. The rectangles given to
// Capture use the same type with width and height in the last two places. The origin can be
// negative when a monitor stands left of or above the primary one: from -1920 with a width of 3840
// the right edge is 1920.
Rect VirtualScreen()
{
    const LONG x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const LONG y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return Rect(x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

// PeekMessageW returns at once when the queue is empty, so this handles what is waiting and never
// blocks. The null window takes in messages for every window of the calling thread.
void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A borderless topmost window at a known screen position showing a pattern in which every
// pixel has its own colour, so a shift by one pixel in either direction shows.
class PatternWindow {
public:
    static const int Width = 60;
    static const int Height = 40;

    explicit PatternWindow(POINT position) : image(MakeImage(Width, Height))
    {
        for (UINT y = 0; y < Height; ++y) {
            for (UINT x = 0; x < Width; ++x) {
                // The first value depends on x alone and the second on y alone, which makes each
                // pair of coordinates a distinct colour. The sizes keep all three within a byte:
                // at x = 59, y = 39 they are 241, 234 and 83. A larger Width or Height could wrap
                // round and repeat colours.
                image.at(x, y) = Bgra(BYTE(0x40 + x * 3), BYTE(y * 6), BYTE(0xF0 - x * 2 - y));
            }
        }
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ScreenShotTestPattern";
        RegisterClassW(&wc);
        // WS_POPUP gives a window without a frame, so its client area is the full 60 x 40 and
        // starts exactly at position. The last argument hands this object to Proc, which keeps the
        // raw pointer; the object must therefore stay where it is while the window lives.
        window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"pattern", WS_POPUP,
                                 position.x, position.y, Width, Height, nullptr, nullptr, wc.hInstance, this);
        EXPECT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWNOACTIVATE);
        // Sends WM_PAINT straight to Proc instead of leaving it queued, which is why the image has
        // to be filled before this point.
        UpdateWindow(window);
    }
    ~PatternWindow()
    {
        // Destroyed while image still exists, since Proc may reach it through the stored pointer.
        DestroyWindow(window);
        PumpMessages();
    }

    Image image;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // The creation data is available only in this message. After storing the pointer it falls
        // through to DefWindowProcW, whose nonzero answer lets the creation go on; returning 0
        // here would make CreateWindowExW fail.
        if (message == WM_NCCREATE) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              LONG_PTR(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        } else if (message == WM_PAINT) {
            auto* self = reinterpret_cast<PatternWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            PAINTSTRUCT ps;
            // BeginPaint also marks the window as up to date. Without it the system would keep
            // producing WM_PAINT, and PumpMessages would not come to an end.
            HDC dc = BeginPaint(hwnd, &ps);
            BITMAPINFO bmi = {};
            bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bmi.bmiHeader.biWidth = Width;
            bmi.bmiHeader.biHeight = -Height;  // top row first
            bmi.bmiHeader.biPlanes = 1;
            bmi.bmiHeader.biBitCount = 32;
            // Copies one image pixel to one window pixel with no scaling. Rows of 32-bit pixels
            // need no padding, so the vector can be passed as it is.
            SetDIBitsToDevice(dc, 0, 0, Width, Height, 0, 0, 0, Height, self->image.pixels.data(), &bmi,
                              DIB_RGB_COLORS);
            EndPaint(hwnd, &ps);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND window = nullptr;
};

// The pixels of a grab of rect (x, y, width, height).
Image Grab(const Rect& rect)
{
    ScreenShot shot;
    ComPtr<IWICBitmapSource> source;
    AttachNew(source, shot.Capture(rect));
    return FromSource(source.Get());
}

TEST(ScreenShot, CapturesTheScreenPixelForPixel)
{
    const Rect screen = VirtualScreen();
    // The window and its one-pixel border must lie inside the desktop, because Capture refuses a
    // rectangle past the edge. The rectangle starts at 210, 96 and measures 62 x 42, so the
    // virtual screen has to be at least 272 x 138.
    const POINT position = {screen.left + 211, screen.top + 97};
    PatternWindow pattern(position);
    // The rectangle is counted from the virtual screen's corner, one pixel of desktop around.
    const Rect rect(position.x - screen.left - 1, position.y - screen.top - 1, PatternWindow::Width + 2,
                    PatternWindow::Height + 2);
    Image grabbed;
    // The loop ends on a full match or after ten seconds. The elapsed time is an unsigned
    // difference, which stays right even when the tick counter wraps round to zero.
    bool shown = false;
    // A new window reaches the X screen after a while; wait for it, but not for ever.
    for (DWORD start = GetTickCount(); !shown && GetTickCount() - start < 10000;) {
        PumpMessages();
        grabbed = Grab(rect);
        // Assumed true until a pixel differs; both loop conditions then stop the comparison. The +
        // 1 on each axis skips the border of desktop.
        shown = true;
        for (UINT y = 0; y < PatternWindow::Height && shown; ++y) {
            for (UINT x = 0; x < PatternWindow::Width && shown; ++x) {
                shown = grabbed.at(x + 1, y + 1) == pattern.image.at(x, y);
            }
        }
        if (!shown) {
            Sleep(50);
        }
    }
    ASSERT_EQ(grabbed.width, UINT(PatternWindow::Width + 2));
    ASSERT_EQ(grabbed.height, UINT(PatternWindow::Height + 2));
    EXPECT_TRUE(shown) << "the pattern never appeared where it was drawn";
    // Compares again after the wait so that a failure names the first wrong pixel and its colours,
    // which the flag alone can't tell.
    for (UINT y = 0; y < PatternWindow::Height; ++y) {
        for (UINT x = 0; x < PatternWindow::Width; ++x) {
            ASSERT_EQ(grabbed.at(x + 1, y + 1), pattern.image.at(x, y)) << "at " << x << ", " << y;
        }
    }
}

// The whole surface: the virtual screen's size, every pixel opaque (the desktop around the
// windows included, where nothing was drawn), the chosen DPI of the primary monitor.
TEST(ScreenShot, WholeSurfaceIsTheVirtualScreenOpaqueAtTheMonitorsDpi)
{
    const Size screen = VirtualScreen().GetSize();
    // Pairs the constructor's flag with the DPI expected from it: true for the raw value, false
    // for the effective one.
    const struct {
        bool raw;
        SizeF dpi;
    } cases[] = {{true, PrimaryRawDpi()}, {false, PrimaryEffectiveDpi()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw ? "raw dpi" : "effective dpi");
        ScreenShot shot(c.raw);
        ComPtr<IWICBitmap> surface;
        AttachNew(surface, shot.CaptureScreen());
        ASSERT_NE(surface, nullptr);
        WICPixelFormatGUID format = {};
        EXPECT_EQ(surface->GetPixelFormat(&format), S_OK);
        EXPECT_TRUE(IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA));
        const Image image = FromSource(surface.Get());
        EXPECT_EQ(image.width, UINT(screen.cx));
        EXPECT_EQ(image.height, UINT(screen.cy));
        // Counted rather than checked one by one, so a bad grab gives a single failure instead of
        // one for each of perhaps millions of pixels.
        size_t translucent = 0;
        for (uint32_t p : image.pixels) {
            translucent += (p >> 24) != 0xFF;
        }
        EXPECT_EQ(translucent, 0u);
        double x = 0, y = 0;
        Resolution(surface.Get(), x, y);
        // Exact comparison is sound as long as the value is only widened from float to double,
        // which loses nothing.
        EXPECT_EQ(x, double(c.dpi.width));
        EXPECT_EQ(y, double(c.dpi.height));
    }
}

TEST(ScreenShot, FullSizeRectangleGivesTheWholeSurfaceAtItsResolution)
{
    const Size screen = VirtualScreen().GetSize();
    // Made without an argument, and expected to report the raw DPI below, so this also pins the
    // default of the constructor's flag.
    ScreenShot shot;
    ComPtr<IWICBitmapSource> source;
    AttachNew(source, shot.Capture(Rect(0, 0, screen.cx, screen.cy)));
    ASSERT_NE(source, nullptr);
    UINT width = 0, height = 0;
    EXPECT_EQ(source->GetSize(&width, &height), S_OK);
    EXPECT_EQ(width, UINT(screen.cx));
    EXPECT_EQ(height, UINT(screen.cy));
    const SizeF dpi = PrimaryRawDpi();
    double x = 0, y = 0;
    Resolution(source.Get(), x, y);
    EXPECT_EQ(x, double(dpi.width));
    EXPECT_EQ(y, double(dpi.height));
}

// The caller's reference is the only one: a surplus one would keep the whole desktop copy
// (and everything drawn on it) in memory for good.
TEST(ScreenShot, ResultHoldsTheOnlyReference)
{
    ScreenShot shot;
    IWICBitmap* surface = shot.CaptureScreen();
    ASSERT_NE(surface, nullptr);
    // AddRef returns the new count, so 2 means there was one reference before. The first Release
    // undoes this probe and the second gives up the caller's own.
    EXPECT_EQ(surface->AddRef(), 2u);
    surface->Release();
    EXPECT_EQ(surface->Release(), 0u);
    IWICBitmapSource* clipped = shot.Capture(Rect(0, 0, 10, 10));
    ASSERT_NE(clipped, nullptr);
    EXPECT_EQ(clipped->AddRef(), 2u);
    clipped->Release();
    EXPECT_EQ(clipped->Release(), 0u);
}

TEST(ScreenShot, RectanglePastAnyEdgeRaises)
{
    // The right and bottom cases pass the edge by a single pixel: on a screen 1920 wide, 1910 + 11
    // = 1921. The left and top cases start one pixel before it.
    const Size screen = VirtualScreen().GetSize();
    const struct {
        const char* edge;
        Rect rect;  // x, y, width, height
    } cases[] = {
        {"right", Rect(screen.cx - 10, 0, 11, 10)},
        {"bottom", Rect(0, screen.cy - 10, 10, 11)},
        {"left", Rect(-1, 0, 10, 10)},
        {"top", Rect(0, -1, 10, 10)},
        {"larger than the screen", Rect(0, 0, screen.cx + 1, screen.cy + 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        ScreenShot shot;
        // Release runs only if Capture wrongly returns an image, and keeps that failure from
        // leaking it as well.
        const DWORD code = CodeOf([&] { shot.Capture(c.rect)->Release(); });
        EXPECT_EQ(code, DWORD(E_INVALIDARG)) << std::hex << code;
    }
}

// A picture taken earlier (GDI leaves the alpha byte 0): its rectangle as a grab gives it.
TEST(ScreenShot, PicturePartIsOpaqueAtTheMonitorsDpiAndRefusesWhatLeavesIt)
{
    Image picture = NoiseImage(30, 20, 5);
    for (auto& pixel : picture.pixels) {
        pixel &= 0x00FFFFFF;
    }
    const BYTE* bits = reinterpret_cast<const BYTE*>(picture.pixels.data());
    ScreenShot shot;
    ComPtr<IWICBitmap> part;
    AttachNew(part, shot.FromPicture(bits, 30 * 4, Size(30, 20), Rect(7, 3, 30, 20)));
    const Image got = FromSource(part.Get());
    ASSERT_EQ(got.width, 23u);
    ASSERT_EQ(got.height, 17u);
    for (UINT y = 0; y < got.height; ++y) {
        for (UINT x = 0; x < got.width; ++x) {
            ASSERT_EQ(got.at(x, y), picture.at(x + 7, y + 3) | 0xFF000000u) << x << "," << y;
        }
    }
    double dpiX = 0, dpiY = 0;
    ASSERT_EQ(part->GetResolution(&dpiX, &dpiY), S_OK);
    EXPECT_EQ(dpiX, double(PrimaryRawDpi().width));
    EXPECT_EQ(dpiY, double(PrimaryRawDpi().height));

    const struct {
        const char* what;
        Rect rect;  // left, top, right, bottom
    } refused[] = {
        {"past the right", Rect(20, 0, 31, 10)}, {"past the bottom", Rect(0, 10, 10, 21)},
        {"left of it", Rect(-1, 0, 10, 10)},     {"above it", Rect(0, -1, 10, 10)},
        {"empty", Rect(5, 5, 5, 9)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const DWORD code = CodeOf([&] { shot.FromPicture(bits, 30 * 4, Size(30, 20), c.rect)->Release(); });
        EXPECT_EQ(code, DWORD(E_INVALIDARG)) << std::hex << code;
    }
}

TEST(GdiRenderTarget, GdiDrawsIntoTheBitmap)
{
    ComPtr<IWICBitmap> bitmap;
    AttachNew(bitmap, WIC::CreateBlankBitmap(8, 6));
    ComPtr<ID2D1RenderTarget> target;
    AttachNew(target, CreateGdiRenderTarget(bitmap.Get(), GdiRenderTargetProperties()));
    ASSERT_NE(target, nullptr);
    ComPtr<ID2D1GdiInteropRenderTarget> interop;
    ASSERT_EQ(target.As(&interop), S_OK);
    target->BeginDraw();
    HDC dc = nullptr;
    // The DC can be had only between BeginDraw and EndDraw. The COPY mode starts it with the
    // bitmap's present content, so pixels outside the filled area should still be zero afterwards.
    ASSERT_EQ(interop->GetDC(D2D1_DC_INITIALIZE_MODE_COPY, &dc), S_OK);
    ASSERT_NE(dc, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    // The right and bottom edges are exclusive: columns 2 to 4 and rows 1 to 3 are filled, nine
    // pixels in all.
    const RECT area = {2, 1, 5, 4};
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    // The DC must be given back before EndDraw. A null rectangle says that the whole of it may
    // have changed.
    EXPECT_EQ(interop->ReleaseDC(nullptr), S_OK);
    EXPECT_EQ(target->EndDraw(), S_OK);
    target.Reset();
    interop.Reset();
    const Image image = FromSource(bitmap.Get());
    for (UINT y = 0; y < image.height; ++y) {
        for (UINT x = 0; x < image.width; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 4;
            // The alpha byte is masked off because FillRect does not set it to opaque. The brush's
            // red 0x12 ends up in the high colour byte of the pixel, hence 0x123456.
            EXPECT_EQ(image.at(x, y) & 0xFFFFFF, inside ? 0x123456u : 0u) << x << ", " << y;
        }
    }
}

TEST(GdiRenderTarget, NullOrUnsupportedBitmapRaises)
{
    EXPECT_EQ(CodeOf([] { CreateGdiRenderTarget(nullptr, GdiRenderTargetProperties())->Release(); }),
              DWORD(ERROR_INVALID_PARAMETER));
    // Four rows of four pixels at three bytes each, 48 bytes in all.
    const std::vector<BYTE> pixels(4 * 3 * 4);
    ComPtr<IWICBitmap> bgr;
    AttachNew(bgr, WIC::CreateBitmapFromMemory(4, 4, GUID_WICPixelFormat24bppBGR, pixels.data()));
    const DWORD code = CodeOf([&] { CreateGdiRenderTarget(bgr.Get(), GdiRenderTargetProperties())->Release(); });
    // Any failing HRESULT will do here, as opposed to the exact code required for null.
    EXPECT_TRUE(FAILED(HRESULT(code))) << std::hex << code;
}

}  // namespace
