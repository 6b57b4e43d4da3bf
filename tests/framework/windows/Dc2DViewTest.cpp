/*
 * Puts an image view into a real window and checks both what it reports and what reaches the
 * screen. The tests build WIC bitmaps in memory, hand them to the view with SetImage, then compare
 * its scale, size, scroll position and window styles, or pixels copied back from the desktop. One
 * host window serves the whole suite, while the view inside it is created before a test and
 * destroyed after it. COM and the window classes have to be ready before the host and the view
 * exist, so the suite set-up runs in that order.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <wincodec.h>
#include <wrl/client.h>
#include <functional>
#include <vector>
#include "framework/Dc2DView.h"
#include "framework/Monitor.h"
#include "framework/ScrollableControl.h"
#include "tests/imaging/ImageTestSupport.h"

using Microsoft::WRL::ComPtr;

namespace {

// A 32-bit BGRA image whose pixel (x, y) is colour(x, y), at the given resolution.
ComPtr<IWICBitmap> MakeImage(UINT width, UINT height, double dpiX, double dpiY,
                             const std::function<DWORD(UINT, UINT)>& colour)
{
    ComPtr<IWICImagingFactory> factory;
    EXPECT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr,
                                              CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)));
    // The size is computed as size_t so that a large width times height does not wrap in 32 bits.
    std::vector<DWORD> pixels(size_t(width) * height);
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            pixels[size_t(y) * width + x] = colour(x, y);
        }
    }
    ComPtr<IWICBitmap> bitmap;
    // WIC copies the pixels, so the vector may go away on return. The stride is four bytes per
    // pixel without padding: 400 for a 100 pixel wide image.
    EXPECT_HRESULT_SUCCEEDED(factory->CreateBitmapFromMemory(
        width, height, GUID_WICPixelFormat32bppBGRA, width * 4, UINT(pixels.size() * 4),
        reinterpret_cast<BYTE*>(pixels.data()), &bitmap));
    EXPECT_HRESULT_SUCCEEDED(bitmap->SetResolution(dpiX, dpiY));
    return bitmap;
}

// Read as 0xAARRGGBB, which is B, G, R, A in memory on a little-endian machine: opaque, red 0x33,
// green 0x66, blue 0x99.
DWORD Flat(UINT, UINT) { return 0xFF336699; }

// Draws an opaque red square from (10, 10) to (20, 20) over the image.
class MarkedView : public Dc2DView {
public:
    void OnDraw(ID2D1DeviceContext* context) override
    {
        // The same flag answers DrawsOverImage, so the view is told of an overlay exactly when one
        // is drawn.
        if (!mark) {
            return;
        }
        ComPtr<ID2D1SolidColorBrush> red;
        context->CreateSolidColorBrush(D2D1::ColorF(1.0f, 0.0f, 0.0f, 1.0f), &red);
        context->FillRectangle(D2D1::RectF(10, 10, 20, 20), red.Get());
    }
    bool DrawsOverImage(const RECT&) const override { return mark; }
    // Gives the tests the inner window, whose client size is the scaled image rather than the
    // visible area.
    HWND Canvas() { return impl.canvas.GetHandle(); }
    bool mark = false;
};

class Dc2DViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CoInitialize(nullptr);
        ScrollableControl::RegisterClass();
        WNDCLASSW plain = {};
        plain.lpfnWndProc = DefWindowProcW;
        plain.hInstance = GetModuleHandleW(nullptr);
        plain.lpszClassName = L"QvViewTestHost";
        plain.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassW(&plain);
        // A popup without caption or border has a client area of the full 400 × 300. It must be
        // visible because the tests read pixels from the screen itself.
        host = CreateWindowExW(0, L"QvViewTestHost", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    static void TearDownTestSuite() { DestroyWindow(host); }

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running against a view without a parent.
        ASSERT_NE(nullptr, host);
        view.Create(host, 7, Rect(0, 0, 400, 300), 0, 0);
    }
    void TearDown() override
    {
        HWND window = view.GetHandle();
        // The image is let go while the window still exists; the view object itself outlives its
        // window until the fixture is destroyed.
        view.SetImage(nullptr, SizeF(1, 1));
        DestroyWindow(window);
    }

    // The screen's pixels of the view's client area, read back from the screen.
    std::vector<DWORD> ScreenOfView(LONG& width, LONG& height)
    {
        HWND window = view.GetHandle();
        // Paints the view and its child windows before returning, so the canvas is redrawn as
        // well.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        // Painting is finished by now, but the desktop may show the frame a little later; without
        // the wait the copy could catch the old content.
        Sleep(200);
        RECT client;
        // The client area excludes scroll bars, so width and height can be smaller than the 400 ×
        // 300 the view was created with.
        GetClientRect(window, &client);
        POINT origin = {0, 0};
        ClientToScreen(window, &origin);
        width = client.right;
        height = client.bottom;
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the bitmap top-down, so pixel (x, y) is at y * width + x. Rows
        // of 32-bit pixels need no padding.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC memory = CreateCompatibleDC(nullptr);
        HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, section);
        HDC screen = GetDC(nullptr);
        BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
        ReleaseDC(nullptr, screen);
        // GDI may batch the copy, so it is flushed before the bits are read directly.
        GdiFlush();
        // The bits belong to the section and vanish with DeleteObject, hence the copy first.
        std::vector<DWORD> pixels(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + width * height);
        SelectObject(memory, old);
        DeleteObject(section);
        DeleteDC(memory);
        for (DWORD& p : pixels) {
            // Drops the top byte, which carries no colour in a screen copy; expected values are
            // masked the same way or written without alpha.
            p &= 0xFFFFFF;
        }
        return pixels;
    }

    static HWND host;
    MarkedView view;
};

HWND Dc2DViewTest::host = nullptr;

TEST_F(Dc2DViewTest, UnitModesScaleByTheRatioRule)
{
    const SizeF raw = PrimaryRawDpi();
    const SizeF effective = PrimaryEffectiveDpi();
    // Differs from the usual 96 so that mode 2 is recognisable: a 96 dpi image must come out at
    // 192 / 96 = 2.
    view.SetReferenceDpi(SizeF(192, 192));
    struct Case {
        int mode;
        double dpi;
        float zoom;
        float expected;  // per axis, times zoom
    } cases[] = {
        {0, raw.width, 1.0f, 1.0f},
        {0, 72.0, 1.0f, raw.width / 72.0f},
        {0, 0.0, 1.0f, 1.0f},  // no resolution: as device pixels
        {1, 72.0, 1.0f, effective.width / 72.0f},
        {2, 96.0, 1.0f, 2.0f},
        {3, 72.0, 1.0f, 1.0f},
        {3, 72.0, 1.5f, 1.5f},
        {4, 72.0, 2.0f, 2.0f * raw.width / 96.0f},
        {5, 300.0, 1.0f, raw.width / 72.0f},
    };
    // The table shows which resolutions count in a mode. With a raw screen resolution of 96, mode
    // 0 scales a 72 dpi image by 96 / 72 = 1.33, mode 3 ignores both and leaves the zoom, and mode
    // 5 gives 96 / 72 even though the image says 300.
    for (const Case& c : cases) {
        ComPtr<IWICBitmap> image = MakeImage(100, 50, c.dpi, c.dpi, Flat);
        view.SetUnitMode(c.mode);
        view.SetImage(image.Get(), SizeF(c.zoom, c.zoom));
        EXPECT_FLOAT_EQ(c.expected, view.GetScale().width) << "mode " << c.mode << " dpi " << c.dpi;
        EXPECT_FLOAT_EQ(c.expected, view.GetScale().height) << "mode " << c.mode;
        // The reported size stays in image pixels, whatever the scale.
        EXPECT_EQ(Size(100, 50), view.GetImageSize());
    }
    // A zero on one axis is enough for refusal, even with a valid 96 on the other.
    EXPECT_THROW(view.SetReferenceDpi(SizeF(0, 96)), Exception);
}

TEST_F(Dc2DViewTest, TheCanvasIsTheScaledImageAndNothingWithoutOne)
{
    ComPtr<IWICBitmap> image = MakeImage(1000, 500, 96, 96, Flat);
    view.SetUnitMode(3);
    view.SetImage(image.Get(), SizeF(1.5f, 1.5f));
    RECT canvas;
    GetClientRect(view.Canvas(), &canvas);
    // 1000 × 1.5 by 500 × 1.5, far larger than the view, so the canvas is not clipped to the
    // visible area.
    EXPECT_EQ(1500, canvas.right);
    EXPECT_EQ(750, canvas.bottom);
    // Passes if either scroll bar is present; the check after the image is removed demands that
    // both are gone.
    EXPECT_NE(0, GetWindowLongW(view.GetHandle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));

    view.SetImage(nullptr, SizeF(1.5f, 1.5f));
    GetClientRect(view.Canvas(), &canvas);
    EXPECT_EQ(0, canvas.right);
    EXPECT_EQ(0, canvas.bottom);
    EXPECT_EQ(Size(0, 0), view.GetImageSize());
    EXPECT_EQ(0, GetWindowLongW(view.GetHandle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
}

TEST_F(Dc2DViewTest, AnImageThatCannotBeShownLeavesTheViewEmpty)
{
    imagetest::FailingSource broken(40, 30);
    view.SetUnitMode(3);
    // The source's failure must stay inside SetImage and show up as an empty image size instead.
    EXPECT_NO_THROW(view.SetImage(&broken, SizeF(1, 1)));
    EXPECT_EQ(Size(0, 0), view.GetImageSize());
    view.SetImage(nullptr, SizeF(1, 1));
    // One reference is the test's own, so the view has given back whatever it took, also on the
    // failing path.
    EXPECT_EQ(1u, broken.refs);
}

TEST_F(Dc2DViewTest, TheScreenShowsTheImageAtItsZoom)
{
    // 8 × 8 flat blocks of distinct colours.
    auto blocks = [](UINT x, UINT y) { return 0xFF000000u | ((x / 8) * 40) << 16 | ((y / 8) * 40) << 8 | 0x80; };
    // Six by five blocks, so red reaches 5 * 40 = 200 and green 4 * 40 = 160 without spilling into
    // the next byte. Even at 200 % the image is 96 × 80 and fits in the view unscrolled.
    ComPtr<IWICBitmap> image = MakeImage(48, 40, 96, 96, blocks);
    view.SetUnitMode(3);
    view.SetImage(image.Get(), SizeF(1, 1));
    LONG width = 0;
    LONG height = 0;
    std::vector<DWORD> screen = ScreenOfView(width, height);
    int differing = 0;
    for (UINT y = 0; y < 40; ++y) {
        for (UINT x = 0; x < 48; ++x) {
            differing += screen[y * width + x] != (blocks(x, y) & 0xFFFFFF);
        }
    }
    EXPECT_EQ(0, differing) << "pixels differing at 100 %";

    view.mark = true;
    view.SetImage(image.Get(), SizeF(2, 2));
    screen = ScreenOfView(width, height);
    // Away from the blocks' edges each image pixel is a 2 × 2 block of its colour.
    differing = 0;
    for (UINT y = 0; y < 40; ++y) {
        for (UINT x = 0; x < 48; ++x) {
            // Scaling may blend neighbouring colours at block edges, so those pixels are left out.
            // The square covers pixels 10 to 19, and 9 and 20 are a margin around it.
            if (x % 8 == 0 || x % 8 == 7 || y % 8 == 0 || y % 8 == 7 || (x >= 9 && x <= 20 && y >= 9 && y <= 20)) {
                continue;
            }
            for (UINT dy = 0; dy < 2; ++dy) {
                for (UINT dx = 0; dx < 2; ++dx) {
                    // Image pixel (3, 3), for example, must fill screen pixels (6, 6) to (7, 7).
                    differing += screen[(2 * y + dy) * width + 2 * x + dx] != (blocks(x, y) & 0xFFFFFF);
                }
            }
        }
    }
    EXPECT_EQ(0, differing) << "pixels differing at 200 %";
    // The square drawn over the image from (10, 10) to (20, 20) covers 20 × 20 screen pixels.
    int red = 0;
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            const DWORD p = screen[y * width + x];
            // The blocks have blue 0x80 and so fail the blue limit; the limits leave some
            // tolerance for the red itself.
            red += ((p >> 16) & 0xFF) >= 0x80 && (p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x80 ? 1 : 0;
        }
    }
    EXPECT_EQ(400, red);
    // Screen pixel (30, 30) is image pixel (15, 15), the middle of the square.
    EXPECT_EQ(screen[30 * width + 30] & 0xFF0000, 0xFF0000u);
}

TEST_F(Dc2DViewTest, ScrolledToTheEndTheLastPixelIsAtTheBottomRight)
{
    // The marked corner is 20 × 20 image pixels, so 40 × 40 on the screen at 200 %.
    auto corner = [](UINT x, UINT y) { return x >= 580 && y >= 480 ? 0xFFE01020u : 0xFF2040A0u; };
    ComPtr<IWICBitmap> image = MakeImage(600, 500, 96, 96, corner);
    view.SetUnitMode(3);
    view.SetImage(image.Get(), SizeF(2, 2));
    // Far beyond the end on purpose: the position must be clamped to canvas size minus client
    // size, for example 1200 - 380 = 820 for a client 380 wide.
    view.SetScrollPosition(Point(100000, 100000));
    const Point position = view.GetScrollPosition();
    LONG width = 0;
    LONG height = 0;
    std::vector<DWORD> screen = ScreenOfView(width, height);
    EXPECT_EQ(1200 - width, position.x);
    EXPECT_EQ(1000 - height, position.y);
    EXPECT_EQ(0xE01020u, screen[(height - 1) * width + width - 1]);
    // 30 pixels from the end is still inside the 40 pixel corner, 50 is outside; together they
    // catch a wrong scale as well as a wrong offset.
    EXPECT_EQ(0xE01020u, screen[(height - 30) * width + width - 30]);
    EXPECT_EQ(0x2040A0u, screen[(height - 50) * width + width - 50]);
}

// The process's private bytes; where the system leaves that counter at 0, its committed memory.
double PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    // The size tells the system that the extended structure is passed, although the parameter has
    // the type of the shorter one.
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof(counters));
    return double(counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage);
}

TEST_F(Dc2DViewTest, AHugeImageAtFourHundredPercentCostsAboutTheImage)
{
    ComPtr<IWICBitmap> image = MakeImage(3840, 2160, 96, 96, Flat);
    // A small image first: what a renderer costs whatever the image is counted before.
    ComPtr<IWICBitmap> small = MakeImage(64, 64, 96, 96, Flat);
    view.SetUnitMode(3);
    view.SetImage(small.Get(), SizeF(4, 4));
    // Taken after the large source bitmap was made, so its own 33 MB are not part of the growth.
    const double before = PrivateBytes();
    view.SetImage(image.Get(), SizeF(4, 4));
    ASSERT_EQ(Size(3840, 2160), view.GetImageSize());
    LONG width = 0;
    LONG height = 0;
    for (int step = 0; step <= 4; ++step) {
        // Steps through the 15360 × 8640 canvas by 3840 and 2160. The last step asks for the far
        // end itself and relies on clamping.
        view.SetScrollPosition(Point(step * 15360 / 4, step * 8640 / 4));
        // The pixels are ignored; the call forces a paint at this position so that memory needed
        // for drawing is counted.
        ScreenOfView(width, height);
    }
    const double grown = PrivateBytes() - before;
    const double imageBytes = 3840.0 * 2160.0 * 4.0;
    printf("private bytes grew by %.1f MB for an image of %.1f MB (%.2f times)\n", grown / 1e6,
           imageBytes / 1e6, grown / imageBytes);
    // The scaled canvas would be 530 MB; what is kept is the frame, Direct2D's copy of it and
    // the visible area.
    EXPECT_GT(grown, 0.0);
    // Six times 33.2 MB is about 199 MB, well below what a full scaled canvas would take.
    EXPECT_LT(grown, 6.0 * imageBytes);
}

}  // namespace
