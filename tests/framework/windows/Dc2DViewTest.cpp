#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <wincodec.h>
#include <wrl/client.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>
#include "framework/Dc2DView.h"
#include "framework/Monitor.h"
#include "framework/ScrollableControl.h"
#include "tests/imaging/ImageTestSupport.h"
#include "TestParent.h"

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

// Every channel within 0x20.
bool Near(DWORD a, DWORD b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 0x20) {
            return false;
        }
    }
    return true;
}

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

    // The screen's pixels of the view's client area, once the messages waiting are handled:
    // a window's drawing reaches the screen when its thread reads its messages.
    std::vector<DWORD> ReadScreen(LONG& width, LONG& height)
    {
        PumpMessages();
        HWND window = view.GetHandle();
        RECT client;
        GetClientRect(window, &client);
        POINT origin = {0, 0};
        ClientToScreen(window, &origin);
        width = client.right;
        height = client.bottom;
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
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
        GdiFlush();
        std::vector<DWORD> pixels(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + width * height);
        SelectObject(memory, old);
        DeleteObject(section);
        DeleteDC(memory);
        for (DWORD& p : pixels) {
            p &= 0xFFFFFF;
        }
        return pixels;
    }

    // The view's screen once shown matches: polled for up to 5 s; the last reading either way.
    // shown returns how many pixels differ from what it expects.
    using Expectation = std::function<int(const std::vector<DWORD>&, LONG width, LONG height)>;
    std::vector<DWORD> ScreenOfView(LONG& width, LONG& height, const Expectation& shown)
    {
        HWND window = view.GetHandle();
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        std::vector<DWORD> pixels;
        const DWORD start = GetTickCount();
        do {
            pixels = ReadScreen(width, height);
            if (shown(pixels, width, height) == 0) {
                break;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        } while (GetTickCount() - start < 5000);
        return pixels;
    }
    // The same without an expectation: what the screen shows once it no longer changes.
    std::vector<DWORD> SettledScreenOfView(LONG& width, LONG& height)
    {
        std::vector<DWORD> last;
        return ScreenOfView(width, height, [&](const std::vector<DWORD>& now, LONG, LONG) {
            const bool same = now == last;
            last = now;
            return same ? 0 : 1;
        });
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

TEST(Dc2DViewUnits, RatiosAtNinetySixAndAHundredAndFortyFourDpi)
{
    // The monitor's raw and effective DPI; the reference DPI of mode 2.
    const SizeF reference(192, 192);
    struct Case {
        int mode;
        float monitor;  // raw and effective DPI alike
        float image;    // the image's resolution
        float expected;
    } cases[] = {
        {3, 96, 72, 1.0f},           {3, 144, 72, 1.0f},            // device pixels
        {4, 96, 72, 1.0f},           {4, 144, 72, 1.5f},            // pixels at 96 dpi
        {5, 96, 300, 96.0f / 72.0f}, {5, 144, 300, 2.0f},           // pixels at 72 dpi
        {0, 96, 96, 1.0f},           {0, 144, 96, 1.5f},            // millimetres
        {0, 144, 144, 1.0f},         {0, 144, 0, 1.0f},             // no resolution: pixels
        {1, 144, 72, 2.0f},          {2, 144, 96, 2.0f},
    };
    for (const Case& c : cases) {
        const SizeF monitor(c.monitor, c.monitor);
        const SizeF ratio = Dc2DView::UnitRatio(c.mode, SizeF(c.image, c.image), monitor, monitor, reference);
        EXPECT_FLOAT_EQ(c.expected, ratio.width) << "mode " << c.mode << " at " << c.monitor << " dpi";
        EXPECT_FLOAT_EQ(c.expected, ratio.height) << "mode " << c.mode << " at " << c.monitor << " dpi";
    }
    // Each axis on its own.
    const SizeF ratio = Dc2DView::UnitRatio(4, SizeF(), SizeF(144, 192), SizeF(144, 192), reference);
    EXPECT_FLOAT_EQ(1.5f, ratio.width);
    EXPECT_FLOAT_EQ(2.0f, ratio.height);
}

TEST(Dc2DViewUnits, TheScaledExtentKeepsEverySideAndPassesWindowSizes)
{
    struct Case {
        Size image;
        float scale;
        Size expected;
    } cases[] = {
        {Size(1000, 500), 1.5f, Size(1500, 750)},
        {Size(16000, 1500), 3.0f, Size(48000, 4500)},
        {Size(16000, 1500), 4.0f, Size(64000, 6000)},
        {Size(1, 7), 0.5f, Size(1, 3)},  // a side of one pixel stays
        {Size(3, 1), 0.5f, Size(1, 1)},
        {Size(0, 0), 2.0f, Size(0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Dc2DView::ScaledExtent(c.image, SizeF(c.scale, c.scale)))
            << c.image.cx << " x " << c.image.cy << " at " << c.scale;
    }
}

TEST_F(Dc2DViewTest, TheBarsCoverTheScaledImageAndNothingWithoutOne)
{
    ComPtr<IWICBitmap> image = MakeImage(1000, 500, 96, 96, Flat);
    view.SetUnitMode(3);
    view.SetImage(image.Get(), SizeF(1.5f, 1.5f));
    SCROLLINFO horizontal = {sizeof(horizontal), SIF_ALL};
    SCROLLINFO vertical = {sizeof(vertical), SIF_ALL};
    GetScrollInfo(view.GetHandle(), SB_HORZ, &horizontal);
    GetScrollInfo(view.GetHandle(), SB_VERT, &vertical);
    EXPECT_EQ(1499, horizontal.nMax);
    EXPECT_EQ(749, vertical.nMax);
    // The canvas is what of the scaled image is visible.
    RECT canvas;
    RECT client;
    GetClientRect(view.Canvas(), &canvas);
    GetClientRect(view.GetHandle(), &client);
    EXPECT_EQ(client.right, canvas.right);
    EXPECT_EQ(client.bottom, canvas.bottom);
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
    ComPtr<IWICBitmap> image = MakeImage(48, 40, 96, 96, blocks);
    view.SetUnitMode(3);
    view.SetImage(image.Get(), SizeF(1, 1));
    auto atOne = [&](const std::vector<DWORD>& screen, LONG width, LONG) {
        int differing = 0;
        for (UINT y = 0; y < 40; ++y) {
            for (UINT x = 0; x < 48; ++x) {
                differing += screen[y * width + x] != (blocks(x, y) & 0xFFFFFF);
            }
        }
        return differing;
    };
    LONG width = 0;
    LONG height = 0;
    std::vector<DWORD> screen = ScreenOfView(width, height, atOne);
    EXPECT_EQ(0, atOne(screen, width, height)) << "pixels differing at 100 %";

    view.mark = true;
    view.SetImage(image.Get(), SizeF(2, 2));
    // Away from the blocks' edges each image pixel is a 2 × 2 block of its colour.
    auto atTwo = [&](const std::vector<DWORD>& screen, LONG width, LONG) {
        int differing = 0;
        for (UINT y = 0; y < 40; ++y) {
            for (UINT x = 0; x < 48; ++x) {
                if (x % 8 == 0 || x % 8 == 7 || y % 8 == 0 || y % 8 == 7 || (x >= 9 && x <= 20 && y >= 9 && y <= 20)) {
                    continue;
                }
                for (UINT dy = 0; dy < 2; ++dy) {
                    for (UINT dx = 0; dx < 2; ++dx) {
                        differing += screen[(2 * y + dy) * width + 2 * x + dx] != (blocks(x, y) & 0xFFFFFF);
                    }
                }
            }
        }
        return differing;
    };
    // The square drawn over the image from (10, 10) to (20, 20) covers 20 × 20 screen pixels.
    auto red = [](const std::vector<DWORD>& screen) {
        int count = 0;
        for (DWORD p : screen) {
            count += ((p >> 16) & 0xFF) >= 0x80 && (p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x80 ? 1 : 0;
        }
        return count;
    };
    screen = ScreenOfView(width, height, [&](const std::vector<DWORD>& now, LONG w, LONG h) {
        return atTwo(now, w, h) + std::abs(red(now) - 400);
    });
    EXPECT_EQ(0, atTwo(screen, width, height)) << "pixels differing at 200 %";
    EXPECT_EQ(400, red(screen));
    EXPECT_EQ(screen[30 * width + 30] & 0xFF0000, 0xFF0000u);
}

TEST_F(Dc2DViewTest, ScrolledToTheEndTheLastPixelIsAtTheBottomRight)
{
    auto corner = [](UINT x, UINT y) { return x >= 580 && y >= 480 ? 0xFFE01020u : 0xFF2040A0u; };
    ComPtr<IWICBitmap> image = MakeImage(600, 500, 96, 96, corner);
    view.SetUnitMode(3);
    view.SetImage(image.Get(), SizeF(2, 2));
    view.SetScrollPosition(Point(100000, 100000));
    const Point position = view.GetScrollPosition();
    auto wrong = [](const std::vector<DWORD>& screen, LONG width, LONG height) {
        return int(screen[(height - 1) * width + width - 1] != 0xE01020u) +
               int(screen[(height - 30) * width + width - 30] != 0xE01020u) +
               int(screen[(height - 50) * width + width - 50] != 0x2040A0u);
    };
    LONG width = 0;
    LONG height = 0;
    std::vector<DWORD> screen = ScreenOfView(width, height, wrong);
    EXPECT_EQ(1200 - width, position.x);
    EXPECT_EQ(1000 - height, position.y);
    EXPECT_EQ(0xE01020u, screen[(height - 1) * width + width - 1]);
    EXPECT_EQ(0xE01020u, screen[(height - 30) * width + width - 30]);
    EXPECT_EQ(0x2040A0u, screen[(height - 50) * width + width - 50]);
}

TEST_F(Dc2DViewTest, AWideImageZoomedPastWindowSizesScrollsToItsLastColumn)
{
    // Stripes of 100 columns in two colours, the last 8 columns red.
    auto stripes = [](UINT x, UINT) {
        return x >= 15992 ? 0xFFE01020u : (x / 100) % 2 == 0 ? 0xFF2040A0u : 0xFF40A020u;
    };
    ComPtr<IWICBitmap> image = MakeImage(16000, 60, 96, 96, stripes);
    view.SetUnitMode(3);
    for (int zoom : {3, 4}) {
        view.SetImage(image.Get(), SizeF(float(zoom), float(zoom)));
        ASSERT_EQ(Size(16000, 60), view.GetImageSize());
        view.SetScrollPosition(Point(1 << 30, 0));
        const Point position = view.GetScrollPosition();
        RECT client;
        GetClientRect(view.GetHandle(), &client);
        EXPECT_EQ(16000 * zoom - client.right, position.x) << "at " << zoom * 100 << " %";
        // Screen column c shows image column (c + position) / zoom; the middle of each of the
        // last eight image columns and of the stripe before them, within what the linear
        // interpolation takes from a neighbour.
        auto wrong = [&](const std::vector<DWORD>& screen, LONG width, LONG) {
            int differing = 0;
            for (UINT column = 15990; column < 16000; ++column) {
                const LONG c = LONG(column) * zoom + zoom / 2 - position.x;
                const DWORD expected = stripes(column, 0) & 0xFFFFFF;
                differing += c < 0 || c >= width || !Near(screen[30 * zoom / 2 * width + c], expected) ? 1 : 0;
            }
            return differing;
        };
        LONG width = 0;
        LONG height = 0;
        std::vector<DWORD> screen = ScreenOfView(width, height, wrong);
        EXPECT_EQ(0, wrong(screen, width, height)) << "columns shown wrong at " << zoom * 100 << " %";
        EXPECT_EQ(0xE01020u, screen[10 * width + width - 1]) << "the last column at " << zoom * 100 << " %";
    }
}

TEST_F(Dc2DViewTest, ASideOfOnePixelStaysVisibleBelowOneHundredPercent)
{
    struct Case {
        UINT width;
        UINT height;
    } cases[] = {{1, 40}, {40, 1}, {1, 1}};
    view.SetUnitMode(3);
    for (const Case& c : cases) {
        ComPtr<IWICBitmap> image = MakeImage(c.width, c.height, 96, 96, [](UINT, UINT) { return 0xFFE01020u; });
        view.SetImage(image.Get(), SizeF(0.5f, 0.5f));
        const LONG shownWidth = std::max(1L, LONG(c.width) / 2);
        const LONG shownHeight = std::max(1L, LONG(c.height) / 2);
        auto wrong = [&](const std::vector<DWORD>& screen, LONG width, LONG) {
            int differing = 0;
            for (LONG y = 0; y < shownHeight; ++y) {
                for (LONG x = 0; x < shownWidth; ++x) {
                    differing += screen[y * width + x] != 0xE01020u ? 1 : 0;
                }
            }
            return differing;
        };
        LONG width = 0;
        LONG height = 0;
        std::vector<DWORD> screen = ScreenOfView(width, height, wrong);
        EXPECT_EQ(0, wrong(screen, width, height)) << c.width << " x " << c.height << " at 50 %";
        EXPECT_NE(0xE01020u, screen[shownHeight * width + shownWidth]) << "beyond the image";
    }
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
    const double before = PrivateBytes();
    view.SetImage(image.Get(), SizeF(4, 4));
    ASSERT_EQ(Size(3840, 2160), view.GetImageSize());
    LONG width = 0;
    LONG height = 0;
    for (int step = 0; step <= 4; ++step) {
        view.SetScrollPosition(Point(step * 15360 / 4, step * 8640 / 4));
        SettledScreenOfView(width, height);
    }
    const double grown = PrivateBytes() - before;
    const double imageBytes = 3840.0 * 2160.0 * 4.0;
    printf("private bytes grew by %.1f MB for an image of %.1f MB (%.2f times)\n", grown / 1e6,
           imageBytes / 1e6, grown / imageBytes);
    // The scaled canvas would be 530 MB; what is kept is the frame, Direct2D's copy of it and
    // the visible area.
    EXPECT_GT(grown, 0.0);
    EXPECT_LT(grown, 6.0 * imageBytes);
}

}  // namespace
