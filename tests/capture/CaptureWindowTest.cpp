#include <gtest/gtest.h>
#include <d2d1_1.h>
#include <wincodec.h>
#include <wrl/client.h>
#include <sstream>
#include <string>
#include <vector>
#include "TestWindows.h"
#include "capture/CaptureWindow.h"
#include "capture/WindowBounds.h"
#include "framework/FrameBuffer.h"
#include "framework/WindowClass.h"

using Microsoft::WRL::ComPtr;
using namespace testwindows;

namespace {

// Cells of colour that change every 16 pixels and a gradient inside each: no two places look
// alike, so a stale part anywhere shows.
LRESULT CALLBACK PatternProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        const int seed = static_cast<int>(GetWindowLongPtrW(window, GWLP_USERDATA));
        for (int y = 0; y < client.bottom; y += 16) {
            for (int x = 0; x < client.right; x += 16) {
                RECT cell = {x, y, x + 16, y + 16};
                HBRUSH brush = CreateSolidBrush(
                    RGB((x * 7 + seed * 40) & 0xFF, (y * 5 + seed * 90) & 0xFF, ((x + y) * 3) & 0xFF));
                FillRect(dc, &cell, brush);
                DeleteObject(brush);
            }
        }
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t* PatternClass()
{
    static const wchar_t* name = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PatternProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QvOverlayTestPattern";
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&wc);
        return L"QvOverlayTestPattern";
    }();
    return name;
}

// The screen's pixels, top-down BGRA rows.
struct Pixels {
    Size size;
    std::vector<BYTE> bytes;
    const BYTE* At(LONG x, LONG y) const { return &bytes[(size_t(y) * size.cx + x) * 4]; }
};

Pixels GrabScreen(const Rect& screen)
{
    Pixels pixels;
    pixels.size = Size(screen.right - screen.left, screen.bottom - screen.top);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = pixels.size.cx;
    info.bmiHeader.biHeight = -pixels.size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screenDc = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screenDc);
    HBITMAP section = CreateDIBSection(screenDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, section);
    BitBlt(memory, 0, 0, pixels.size.cx, pixels.size.cy, screenDc, screen.left, screen.top, SRCCOPY);
    GdiFlush();
    pixels.bytes.assign(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + size_t(pixels.size.cx) * pixels.size.cy * 4);
    SelectObject(memory, old);
    DeleteObject(section);
    DeleteDC(memory);
    ReleaseDC(nullptr, screenDc);
    return pixels;
}

// Lets the program's own windows take their messages for a while.
void Pump(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (GetTickCount() - start < milliseconds);
}

// The pixels differing by more than the tolerance on a colour channel, and where the first few lie.
std::string Differences(const Pixels& got, const Pixels& want, int tolerance, int& count)
{
    std::ostringstream where;
    count = 0;
    for (LONG y = 0; y < want.size.cy; ++y) {
        for (LONG x = 0; x < want.size.cx; ++x) {
            const BYTE* a = got.At(x, y);
            const BYTE* b = want.At(x, y);
            if (abs(a[0] - b[0]) > tolerance || abs(a[1] - b[1]) > tolerance || abs(a[2] - b[2]) > tolerance) {
                if (count < 5) {
                    where << " (" << x << "," << y << ") is " << int(a[2]) << "," << int(a[1]) << "," << int(a[0])
                          << " for " << int(b[2]) << "," << int(b[1]) << "," << int(b[0]) << ";";
                }
                ++count;
            }
        }
    }
    return where.str();
}

class CaptureWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        overlayClass = new UserWindowClass;
        overlayClass->Register(L"CaptureWindow", 0, nullptr, 0, 0);
    }
    static void TearDownTestSuite()
    {
        delete overlayClass;
        overlayClass = nullptr;
    }

    void SetUp() override
    {
        screen = VirtualScreenRect();
        owner = CreateWindowExW(0, PlainClass(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        // The screen under everything: a known picture.
        Pattern(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top, 0);
        overlay.Create(DComp2d::RendererExStyle(), *overlayClass, L"", WS_POPUP, screen.left, screen.top, 0, 0);
        overlay.ownerWindow = owner;
    }
    void TearDown() override
    {
        if (overlay.IsVisible()) {
            overlay.Send(WM_CANCELMODE, 0, 0);
        }
        ReleaseCapture();
        DestroyWindow(owner);
    }

    HWND Pattern(int x, int y, int width, int height, int seed, HWND parent = nullptr)
    {
        HWND window;
        if (parent != nullptr) {
            window = CreateWindowExW(0, PatternClass(), L"", WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
        } else {
            window = windows.TopLevel(WS_POPUP, x, y, width, height, PatternClass());
        }
        SetWindowLongPtrW(window, GWLP_USERDATA, seed);
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        return window;
    }

    // Shows the overlay over the screen in the mode, as the main window does, once the screen
    // shows what lies below it; backdrop gets that screen.
    void StartOverlay(int mode)
    {
        WaitForStillScreen();
        backdrop = GrabScreen(screen);
        overlay.Move(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top);
        overlay.Send(CaptureWindow::CaptureMessage, WPARAM(mode), 0);
        // Not activated: the focus that the X server hands back and forth meanwhile would end
        // a selection the test starts again at once (Wine sends WM_CANCELMODE when it goes).
        overlay.ShowWindow(SW_SHOWNA);
        Pump(20);
    }

    // Until two grabs a little apart are equal (at most 5 s): the windows made have reached it.
    void WaitForStillScreen()
    {
        Pixels last = GrabScreen(screen);
        for (int i = 0; i < 50; ++i) {
            Pump(100);
            Pixels now = GrabScreen(screen);
            int count = 0;
            Differences(now, last, 0, count);
            if (count == 0) {
                return;
            }
            last = std::move(now);
        }
    }

    // Moves the pointer there and tells the overlay, as the system would.
    void MouseTo(LONG x, LONG y, UINT message = WM_MOUSEMOVE)
    {
        SetCursorPos(x, y);
        for (int i = 0; i < 100; ++i) {
            POINT at;
            GetCursorPos(&at);
            if (at.x == x && at.y == y) {
                break;
            }
            Sleep(10);
        }
        overlay.Send(message, 0, MAKELPARAM(x - screen.left, y - screen.top));
    }

    // What a whole repaint of the overlay in its present state shows: its frame drawn in one go
    // and laid over the screen that was below it.
    Pixels FullRepaint()
    {
        if (!target) {
            ComPtr<IWICImagingFactory> wic;
            EXPECT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic)), S_OK);
            EXPECT_EQ(wic->CreateBitmap(UINT(backdrop.size.cx), UINT(backdrop.size.cy), GUID_WICPixelFormat32bppPBGRA,
                                        WICBitmapCacheOnLoad, &bitmap),
                      S_OK);
            ComPtr<ID2D1Factory> factory;
            EXPECT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, factory.GetAddressOf()), S_OK);
            ComPtr<ID2D1RenderTarget> renderTarget;
            EXPECT_EQ(factory->CreateWicBitmapRenderTarget(
                          bitmap.Get(),
                          D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                                       D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
                                                       96.0f, 96.0f),
                          &renderTarget),
                      S_OK);
            EXPECT_EQ(renderTarget.As(&target), S_OK);
        }
        Pixels expected = backdrop;
        if (!target) {
            return expected;
        }
        target->BeginDraw();
        target->SetTransform(D2D1::Matrix3x2F::Identity());
        overlay.OnRender(target.Get());
        EXPECT_EQ(target->EndDraw(), S_OK);
        ComPtr<IWICBitmapLock> lock;
        WICRect whole = {0, 0, backdrop.size.cx, backdrop.size.cy};
        EXPECT_EQ(bitmap->Lock(&whole, WICBitmapLockRead, &lock), S_OK);
        UINT stride = 0, bytes = 0;
        BYTE* frame = nullptr;
        lock->GetStride(&stride);
        lock->GetDataPointer(&bytes, &frame);
        DComp2d::FrameBlend blend = {frame,  backdrop.size,          LONG(stride), 1.0f, 1.0f,
                                     expected.bytes.data(), backdrop.size.cx * 4, {0, 0, backdrop.size.cx, backdrop.size.cy}};
        DComp2d::BlendFrame(blend);
        return expected;
    }

    // The oracle: the screen comes to show what a whole repaint gives (within 5 s).
    void ExpectScreenIsAWholeRepaint(const std::string& step)
    {
        const Pixels expected = FullRepaint();
        int count = 0;
        std::string where;
        for (int i = 0; i < 100; ++i) {
            where = Differences(GrabScreen(screen), expected, 1, count);
            if (count == 0) {
                return;
            }
            Pump(50);
        }
        ADD_FAILURE() << step << ": " << count << " pixels differ from a whole repaint:" << where;
    }

    static UserWindowClass* overlayClass;
    Rect screen;
    HWND owner = nullptr;
    testwindows::Windows windows;
    CaptureWindow overlay;
    Pixels backdrop;
    ComPtr<IWICBitmap> bitmap;
    ComPtr<ID2D1DeviceContext> target;
};

UserWindowClass* CaptureWindowTest::overlayClass = nullptr;

TEST_F(CaptureWindowTest, ADragShowsWhatAWholeRepaintShowsAtEveryStep)
{
    StartOverlay(0);
    ExpectScreenIsAWholeRepaint("shown");
    MouseTo(400, 300, WM_LBUTTONDOWN);
    // Growing, shrinking so that the old label lies partly outside the new one, a rectangle
    // narrower than its label, past the start point and back, and a right-button reset.
    struct Step {
        LONG x, y;
    } steps[] = {{700, 520}, {640, 470}, {470, 330}, {412, 306}, {380, 290}, {250, 200}, {560, 420}, {900, 650}};
    for (const Step& step : steps) {
        MouseTo(step.x, step.y);
        ExpectScreenIsAWholeRepaint("drag to " + std::to_string(step.x) + "," + std::to_string(step.y));
    }
    overlay.Send(WM_RBUTTONDOWN, 0, 0);
    ExpectScreenIsAWholeRepaint("right button");
}

// Prepared before its first start (its warm-up frame carries a label), the overlay shows the
// frames of one that was not; where it shows the screen frozen, it keeps the picture of the
// screen it showed, for a region to be taken from.
TEST_F(CaptureWindowTest, APreparedOverlayShowsTheSameFramesAndKeepsThePictureItShowed)
{
    overlay.Prepare();
    StartOverlay(0);
    ExpectScreenIsAWholeRepaint("shown after preparing");
    MouseTo(300, 200, WM_LBUTTONDOWN);
    MouseTo(520, 410);
    ExpectScreenIsAWholeRepaint("dragged");
    MouseTo(520, 410, WM_LBUTTONUP);
    EXPECT_FALSE(overlay.IsVisible());
    EXPECT_EQ(overlay.releasePoint, Point(520, 410));
    const DComp2d::FrameBitmap* picture = overlay.Picture();
    if (!CaptureWindow::FreezesScreen()) {
        EXPECT_EQ(picture, nullptr);
        return;
    }
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(overlay.PictureOrigin(), Point(screen.left, screen.top));
    ASSERT_EQ(picture->GetSize(), backdrop.size);
    int differing = 0;
    for (LONG y = 0; y < backdrop.size.cy; ++y) {
        for (LONG x = 0; x < backdrop.size.cx; ++x) {
            const BYTE* want = backdrop.At(x, y);
            const BYTE* got = picture->GetBits() + y * picture->GetStride() + x * 4;
            differing += (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0) << "pixels of the picture differ from the screen shown below the overlay";
}

TEST_F(CaptureWindowTest, MovingBetweenWindowsShowsWhatAWholeRepaintShows)
{
    // A small window in front of a large one, and one apart.
    HWND large = Pattern(100, 80, 600, 450, 1);
    HWND small = Pattern(220, 180, 200, 150, 2);
    HWND apart = Pattern(780, 120, 300, 260, 3);
    StartOverlay(1);
    struct Step {
        const char* what;
        HWND window;
        POINT point;
    } steps[] = {
        {"the small window", small, {300, 250}},
        {"the large one around it", large, {150, 120}},
        {"the small one inside", small, {260, 200}},
        {"the window apart", apart, {900, 200}},
        {"the large one", large, {650, 500}},
    };
    for (const Step& step : steps) {
        MouseTo(step.point.x, step.point.y);
        EXPECT_EQ(overlay.targetWindow, step.window) << step.what;
        ExpectScreenIsAWholeRepaint(step.what);
    }
}

TEST_F(CaptureWindowTest, MovingBetweenElementsShowsWhatAWholeRepaintShows)
{
    HWND top = Pattern(150, 100, 640, 480, 1);
    HWND panel = Pattern(40, 40, 400, 300, 2, top);
    HWND button = Pattern(60, 50, 150, 90, 3, panel);
    HWND other = Pattern(470, 60, 140, 120, 4, top);
    StartOverlay(2);
    struct Step {
        const char* what;
        HWND element;
        POINT point;
    } steps[] = {
        {"the button", button, {300, 220}},
        {"the panel around it", panel, {220, 160}},
        {"the button inside", button, {280, 210}},
        {"the control apart", other, {700, 200}},
        {"the window itself", top, {760, 560}},
    };
    for (const Step& step : steps) {
        MouseTo(step.point.x, step.point.y);
        const RECT want = Intersection(WindowRect(step.element), screen);
        // The answer comes from the finder's thread.
        for (int i = 0; i < 500 && !SameRect(overlay.captureRect, want); ++i) {
            Pump(10);
        }
        ASSERT_TRUE(SameRect(overlay.captureRect, want)) << step.what;
        ExpectScreenIsAWholeRepaint(step.what);
    }
}

}  // namespace

namespace {

// The virtual screen the overlay is shown; tests change it as a monitor added would.
Rect fakeScreen;
Rect FakeScreen()
{
    return fakeScreen;
}

// Lets the overlay take its messages until one of the number reached it (at most 5 s).
bool PumpUntil(HWND window, UINT message)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 5000) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
            if (msg.hwnd == window && msg.message == message) {
                return true;
            }
        }
        Sleep(5);
    }
    return false;
}

// The veil over a pixel of what lay below: white at alpha 0.75.
bool Veiled(const BYTE* shown, const BYTE* below)
{
    for (int c = 0; c < 3; ++c) {
        if (abs(shown[c] - (below[c] * 0.25 + 191.25)) > 2) {
            return false;
        }
    }
    return true;
}

TEST_F(CaptureWindowTest, TheSurfaceCoversTheVirtualScreenOfEachStartAndOfADisplayChange)
{
    overlay.virtualScreen = FakeScreen;
    WaitForStillScreen();
    const Pixels below = GrabScreen(screen);
    // Shows the overlay over the fake screen, as the owner does; true once the veil is at the
    // point (at most 5 s).
    auto veiledAt = [&](LONG x, LONG y) {
        for (int i = 0; i < 100; ++i) {
            Pixels now = GrabScreen(screen);
            if (Veiled(now.At(x, y), below.At(x, y))) {
                return true;
            }
            Pump(50);
        }
        return false;
    };
    auto start = [&](const Rect& virtualScreen) {
        fakeScreen = virtualScreen;
        overlay.Move(fakeScreen.left, fakeScreen.top, fakeScreen.right - fakeScreen.left,
                     fakeScreen.bottom - fakeScreen.top);
        overlay.Send(CaptureWindow::CaptureMessage, 0, 0);
        overlay.ShowWindow(SW_SHOWNA);
    };
    start(Rect(0, 0, 400, 300));
    EXPECT_TRUE(veiledAt(390, 290));
    overlay.Send(CaptureWindow::FinishMessage, 0, 0);
    ASSERT_FALSE(overlay.IsVisible());

    // A larger screen at the next start: the surface grows with it.
    start(Rect(0, 0, 800, 600));
    EXPECT_TRUE(veiledAt(790, 590)) << "after a start on a larger screen";

    // During a selection the displays change: it ends as cancelled, and the next start
    // covers the new virtual screen.
    struct Change {
        UINT message;
        WPARAM wParam;
        Rect screen;
    } changes[] = {{WM_DPICHANGED, MAKEWPARAM(144, 144), Rect(0, 0, 1000, 700)},
                   {WM_DISPLAYCHANGE, 32, Rect(0, 0, 1200, 750)}};
    for (const Change& change : changes) {
        RECT suggested = change.screen;
        overlay.Send(change.message, change.wParam,
                     change.message == WM_DPICHANGED ? reinterpret_cast<LPARAM>(&suggested)
                                                     : MAKELPARAM(change.screen.right, change.screen.bottom));
        EXPECT_FALSE(overlay.IsVisible()) << change.message;
        EXPECT_TRUE(overlay.cancelled) << change.message;
        EXPECT_TRUE(PumpUntil(owner, CaptureWindow::CaptureMessage)) << "the owner is told";
        start(change.screen);
        EXPECT_TRUE(veiledAt(change.screen.right - 10, change.screen.bottom - 10)) << change.message;
    }
}

TEST_F(CaptureWindowTest, AnElementResultChangesOnlyTheElementSelectionThatAskedForIt)
{
    HWND top = Pattern(150, 100, 500, 400, 1);
    HWND first = Pattern(40, 40, 150, 100, 2, top);
    Pattern(260, 40, 150, 100, 3, top);
    StartOverlay(2);
    MouseTo(200, 180);
    // An answer to where the pointer was at the start may come first, on a loaded machine.
    for (int i = 0; i < 500 && !SameRect(overlay.captureRect, WindowRect(first)); ++i) {
        Pump(10);
    }
    ASSERT_TRUE(SameRect(overlay.captureRect, WindowRect(first)));

    // The click ends the selection; a move that was still queued asks for the other control.
    overlay.Send(WM_LBUTTONDOWN, 0, 0);
    PumpUntil(owner, CaptureWindow::CaptureMessage);
    ASSERT_FALSE(overlay.IsVisible());
    MouseTo(460, 180);
    ASSERT_TRUE(PumpUntil(overlay.GetHandle(), CaptureWindow::ElementResultMessage));
    EXPECT_TRUE(SameRect(overlay.captureRect, WindowRect(first))) << "changed after the end";
    EXPECT_EQ(overlay.targetWindow, top);

    // A result that arrives in a later selection of another mode, or of the same one before it
    // asked anything, is not its own.
    // The pointer rests over the first control: the new selection's own answers are that one.
    MouseTo(200, 180);
    for (int mode : {0, 2}) {
        StartOverlay(mode);
        overlay.Post(CaptureWindow::ElementResultMessage, 0);
        ASSERT_TRUE(PumpUntil(overlay.GetHandle(), CaptureWindow::ElementResultMessage));
        if (mode == 0) {
            EXPECT_TRUE(IsRectEmpty(&overlay.captureRect));
            EXPECT_EQ(overlay.targetWindow, nullptr);
        } else {
            EXPECT_TRUE(IsRectEmpty(&overlay.captureRect) || SameRect(overlay.captureRect, WindowRect(first)))
                << "the earlier selection's answer was taken";
        }
        overlay.Send(WM_CANCELMODE, 0, 0);
    }
}

}  // namespace
