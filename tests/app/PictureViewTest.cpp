// The picture view in this process, in a window of the test's own: the Ctrl+Shift selection
// (its rectangle, how it ends, the copy request it leaves) and what the screen shows after
// the view drew only the parts that changed.
#include <gtest/gtest.h>
#include <windows.h>
#include <wrl/client.h>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include "app/MyPictureView.h"
#include "capture/AnnotationRenderer.h"
#include "framework/ScrollableControl.h"
#include "tests/imaging/ImageTestSupport.h"

using Microsoft::WRL::ComPtr;

namespace {

int copyRequests = 0;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == MyPictureView::CopySelectionMessage) {
        ++copyRequests;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Ctrl and Shift pressed or released, as the keyboard does; sent again while the key state
// does not show it yet.
void HoldCtrlShift(bool down)
{
    INPUT keys[2] = {};
    const WORD codes[2] = {VK_CONTROL, VK_SHIFT};
    for (int i = 0; i < 2; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = codes[i];
        keys[i].ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    }
    auto held = [](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; };
    for (int attempt = 0; attempt < 10; ++attempt) {
        SendInput(2, keys, sizeof(INPUT));
        const DWORD start = GetTickCount();
        while ((held(VK_CONTROL) != down || held(VK_SHIFT) != down) && GetTickCount() - start < 500) {
            Pump();
            Sleep(5);
        }
        if (held(VK_CONTROL) == down && held(VK_SHIFT) == down) {
            break;
        }
    }
    Pump();
}

// A pattern with an edge at every pixel: a pixel drawn wrong anywhere shows.
uint32_t Pattern(UINT x, UINT y)
{
    return imagetest::Bgra(BYTE(x * 7 + y * 3), BYTE((x ^ y) * 5), BYTE(y * 11 + (x / 4) * 40));
}

class PictureViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CoInitialize(nullptr);
        ScrollableControl::RegisterClass();
        WNDCLASSW plain = {};
        plain.lpfnWndProc = HostProc;
        plain.hInstance = GetModuleHandleW(nullptr);
        plain.lpszClassName = L"QvPictureViewTestHost";
        plain.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassW(&plain);
        host = CreateWindowExW(0, L"QvPictureViewTestHost", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    static void TearDownTestSuite() { DestroyWindow(host); }

    void SetUp() override
    {
        ASSERT_NE(nullptr, host);
        view.Create(host, 104, Rect(0, 0, 400, 300), 0, 0);
        view.SetUnitMode(3);
        view.Subclass();
        imagetest::Image pixels = imagetest::MakeImage(300, 200);
        for (UINT y = 0; y < pixels.height; ++y) {
            for (UINT x = 0; x < pixels.width; ++x) {
                pixels.at(x, y) = Pattern(x, y);
            }
        }
        image.Attach(imagetest::ToBitmap(pixels));
        view.SetImage(image.Get(), SizeF(1, 1));
        copyRequests = 0;
        // The pointer inside the view: outside it a selection scrolls the view.
        SetCursorPos(200, 150);
    }
    void TearDown() override
    {
        HoldCtrlShift(false);
        if (GetCapture() == view.GetHandle()) {
            ReleaseCapture();
        }
        HWND window = view.GetHandle();
        view.SetImage(nullptr, SizeF(1, 1));
        view.AttachWindow(nullptr, nullptr);
        DestroyWindow(window);
        Pump();
    }

    void Mouse(UINT message, int x, int y)
    {
        SendMessageW(view.GetHandle(), message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                     MAKELPARAM(WORD(SHORT(x)), WORD(SHORT(y))));
    }
    // Ctrl+Shift and the left button pressed at client point (x, y).
    void Press(int x, int y)
    {
        HoldCtrlShift(true);
        Mouse(WM_LBUTTONDOWN, x, y);
    }

    // The screen's pixels of the view's client area, read once the messages waiting are
    // handled: a window's drawing reaches the screen when its thread reads its messages.
    std::vector<DWORD> ReadScreen()
    {
        Pump();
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
    // Reads the screen until until(pixels) holds, for up to 5 s; the last reading either way.
    std::vector<DWORD> ScreenWhen(const std::function<bool(const std::vector<DWORD>&)>& until)
    {
        std::vector<DWORD> pixels;
        const DWORD start = GetTickCount();
        do {
            pixels = ReadScreen();
            if (until(pixels)) {
                break;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        } while (GetTickCount() - start < 5000);
        return pixels;
    }

    // The oracle: what the screen shows after the view drew only the parts that changed equals
    // what it shows once the whole view is drawn and painted again. Empty when they agree,
    // else where they differ.
    std::string DiffersFromAFullRepaint()
    {
        std::vector<DWORD> last;
        const std::vector<DWORD> partial = ScreenWhen([&](const std::vector<DWORD>& now) {
            const bool settled = now == last;
            last = now;
            return settled;
        });
        view.Render();
        RedrawWindow(view.GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        const std::vector<DWORD> full = ScreenWhen([&](const std::vector<DWORD>& now) { return now == partial; });
        if (full == partial) {
            return std::string();
        }
        int differing = 0;
        std::ostringstream where;
        for (LONG y = 0; y < height; ++y) {
            for (LONG x = 0; x < width; ++x) {
                const size_t i = size_t(y) * width + x;
                if (partial[i] != full[i]) {
                    if (differing++ < 4) {
                        where << " (" << x << ", " << y << ") " << std::hex << partial[i] << " not " << full[i] << std::dec;
                    }
                }
            }
        }
        return std::to_string(differing) + " pixels differ:" + where.str();
    }

    static HWND host;
    MyPictureView view;
    ComPtr<IWICBitmap> image;
    LONG width = 0;
    LONG height = 0;
};

HWND PictureViewTest::host = nullptr;

// The shapes' owner, as the main window is: a change not finished redraws what changed.
class ShapesOwner : public PictureEditor {
public:
    explicit ShapesOwner(MyPictureView& view) : view(view) {}
    Annotations* EditedShapes() override { return &shapes; }
    void ShapesChanged(bool) override
    {
        if (!view.RedrawShapes()) {
            ++composed;
        }
    }
    void ApplyCrop(const Rect&) override {}
    void ChooseTool(int) override {}
    void EndTextEdit() override {}
    const Annotations* ShownShapes() override { return &shapes; }

    MyPictureView& view;
    Annotations shapes;
    int composed = 0;
};

TEST_F(PictureViewTest, TheSelectionCoversBothCornersAndStopsAtTheImageEdges)
{
    struct Case {
        float zoom;
        Point scroll;
        Point from;  // client points
        Point to;
        Rect expected;  // image pixels
    } cases[] = {
        {1.0f, Point(0, 0), Point(10, 20), Point(3, 5), Rect(3, 5, 11, 21)},
        // Past the right and bottom edges: the last pixel is the image's last one.
        {1.0f, Point(0, 0), Point(250, 150), Point(390, 290), Rect(250, 150, 300, 200)},
        // Past the left and top edges.
        {1.0f, Point(0, 0), Point(40, 30), Point(-25, -60), Rect(0, 0, 41, 31)},
        // At 200 % scrolled by (100, 40): client (50, 10) is image pixel (75, 25).
        {2.0f, Point(100, 40), Point(50, 10), Point(51, 11), Rect(75, 25, 76, 26)},
    };
    for (const Case& c : cases) {
        view.SetImage(image.Get(), SizeF(c.zoom, c.zoom));
        view.SetScrollPosition(c.scroll);
        const Rect& expected = c.expected;
        Press(c.from.x, c.from.y);
        ASSERT_TRUE(view.IsSelecting()) << "Ctrl+Shift did not start a selection";
        Mouse(WM_MOUSEMOVE, (c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2);
        Mouse(WM_MOUSEMOVE, c.to.x, c.to.y);
        EXPECT_EQ(expected, view.Selection()) << "dragged to (" << c.to.x << ", " << c.to.y << ")";
        Mouse(WM_LBUTTONUP, c.to.x, c.to.y);
        HoldCtrlShift(false);
        Pump();
        EXPECT_EQ(expected, view.LastSelection());
        EXPECT_EQ(1, copyRequests);
        EXPECT_EQ(expected, view.TakeSelectionToCopy());
        // A request is answered once; a second one (from anywhere) finds nothing waiting.
        EXPECT_EQ(Rect(), view.TakeSelectionToCopy());
        copyRequests = 0;
    }
}

TEST_F(PictureViewTest, EveryEndOfASelectionStopsItsCaptureAndScrolling)
{
    HWND other = CreateWindowExW(0, L"QvPictureViewTestHost", L"", WS_POPUP, 500, 0, 50, 50, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    struct Case {
        const char* name;
        std::function<void()> end;
        bool moved;
        bool copies;
    } cases[] = {
        {"left button up", [&] { Mouse(WM_LBUTTONUP, 80, 60); }, true, true},
        {"left button up without a move", [&] { Mouse(WM_LBUTTONUP, 20, 20); }, false, false},
        {"right button up", [&] { Mouse(WM_RBUTTONUP, 80, 60); }, true, false},
        {"cancel mode", [&] { SendMessageW(view.GetHandle(), WM_CANCELMODE, 0, 0); }, true, false},
        {"Escape", [&] { SendMessageW(view.GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0); }, true, false},
        // Another window of the thread takes the mouse capture.
        {"capture lost", [&] { SetCapture(other); }, true, false},
    };
    for (const Case& c : cases) {
        Press(20, 20);
        ASSERT_TRUE(view.IsSelecting()) << c.name;
        if (c.moved) {
            Mouse(WM_MOUSEMOVE, 80, 60);
        }
        c.end();
        Pump();
        EXPECT_FALSE(view.IsSelecting()) << c.name;
        EXPECT_EQ(Rect(), view.Selection()) << c.name;
        EXPECT_NE(view.GetHandle(), GetCapture()) << c.name;
        // The auto-scroll timer is gone: a pointer outside the view scrolls nothing.
        EXPECT_FALSE(KillTimer(view.GetHandle(), MyPictureView::ScrollTimer)) << c.name;
        EXPECT_EQ(c.copies ? 1 : 0, copyRequests) << c.name;
        const Rect waiting = view.TakeSelectionToCopy();
        EXPECT_EQ(c.copies, !IsRectEmpty(&waiting)) << c.name;
        HoldCtrlShift(false);
        ReleaseCapture();
        copyRequests = 0;
    }
    DestroyWindow(other);
}

TEST_F(PictureViewTest, TheScreenAfterPartialRedrawsEqualsAFullRepaint)
{
    for (float zoom : {1.0f, 1.5f, 2.0f}) {
        view.SetImage(image.Get(), SizeF(zoom, zoom));
        view.SetScrollPosition(Point(0, 0));
        const std::string at = " at " + std::to_string(int(zoom * 100)) + " %";
        EXPECT_EQ("", DiffersFromAFullRepaint()) << "shown" << at;
        Press(20, 20);
        Mouse(WM_MOUSEMOVE, 160, 120);
        EXPECT_EQ("", DiffersFromAFullRepaint()) << "a growing selection" << at;
        Mouse(WM_MOUSEMOVE, 70, 50);
        EXPECT_EQ("", DiffersFromAFullRepaint()) << "a shrinking selection" << at;
        Mouse(WM_MOUSEMOVE, 190, 35);
        EXPECT_EQ("", DiffersFromAFullRepaint()) << "a selection wider and lower" << at;
        view.SetScrollPosition(Point(37, 23));
        EXPECT_EQ("", DiffersFromAFullRepaint()) << "scrolled during the drag" << at;
        Mouse(WM_MOUSEMOVE, 120, 90);
        EXPECT_EQ("", DiffersFromAFullRepaint()) << "dragged on after the scroll" << at;
        Mouse(WM_LBUTTONUP, 120, 90);
        HoldCtrlShift(false);
        EXPECT_EQ("", DiffersFromAFullRepaint()) << "the end of the drag" << at;
        Press(100, 80);
        Mouse(WM_MOUSEMOVE, 10, 5);
        SendMessageW(view.GetHandle(), WM_CANCELMODE, 0, 0);
        HoldCtrlShift(false);
        EXPECT_EQ("", DiffersFromAFullRepaint()) << "a cancelled drag" << at;
        view.SetScrollPosition(Point(5, 60));
        EXPECT_EQ("", DiffersFromAFullRepaint()) << "scrolled" << at;
    }
    // A zoom change with the view scrolled.
    view.SetImage(image.Get(), SizeF(3.0f, 3.0f));
    EXPECT_EQ("", DiffersFromAFullRepaint()) << "zoomed to 300 %";
    view.SetImage(image.Get(), SizeF(0.5f, 0.5f));
    EXPECT_EQ("", DiffersFromAFullRepaint()) << "zoomed to 50 %";
    // Another image, of another size, in a scrolled view.
    view.SetImage(image.Get(), SizeF(2.0f, 2.0f));
    view.SetScrollPosition(Point(90, 70));
    imagetest::Image other = imagetest::MakeImage(280, 190);
    for (UINT y = 0; y < other.height; ++y) {
        for (UINT x = 0; x < other.width; ++x) {
            other.at(x, y) = Pattern(y, x);
        }
    }
    ComPtr<IWICBitmap> next;
    next.Attach(imagetest::ToBitmap(other));
    view.SetImage(next.Get(), SizeF(2.0f, 2.0f));
    EXPECT_EQ("", DiffersFromAFullRepaint()) << "another image, scrolled";
}

TEST_F(PictureViewTest, ShapesDrawnByTheViewWhereTheyChangedEqualAFullRepaint)
{
    AnnotationRenderer drawing;
    EditorTools tools;
    ShapesOwner owner(view);
    view.SetEditor(&tools, &owner);
    view.SetDrawing(&drawing);
    auto at = [&](const std::vector<DWORD>& screen, LONG x, LONG y) { return screen[size_t(y) * width + x]; };
    for (float zoom : {1.0f, 1.5f}) {
        owner.shapes.Clear();
        view.SetImage(image.Get(), SizeF(zoom, zoom));
        view.ShapesDrawn();
        const std::string where = " at " + std::to_string(int(zoom * 100)) + " %";
        EXPECT_EQ("", DiffersFromAFullRepaint()) << "shown" << where;
        // The view readied its drawing surface once nothing else waited.
        EXPECT_FALSE(KillTimer(view.GetHandle(), Dc2DView::PrepareTimer)) << where;

        tools.SetTool(EditorTools::RectangleTool);
        Mouse(WM_LBUTTONDOWN, 30, 20);
        Mouse(WM_MOUSEMOVE, 150, 110);
        EXPECT_EQ("", DiffersFromAFullRepaint()) << "a rectangle drawn" << where;
        const std::vector<DWORD> drawn = ReadScreen();
        EXPECT_EQ(0xFF0000u, at(drawn, 30, 60)) << "its left edge" << where;
        Mouse(WM_MOUSEMOVE, 80, 60);
        EXPECT_EQ("", DiffersFromAFullRepaint()) << "the rectangle shrunk" << where;
        if (zoom == 1.0f) {
            EXPECT_EQ(Pattern(150, 40) & 0xFFFFFF, at(ReadScreen(), 150, 40)) << "its old right edge is gone";
        }
        Mouse(WM_LBUTTONUP, 80, 60);

        tools.SetTool(EditorTools::EllipseTool);
        Mouse(WM_LBUTTONDOWN, 60, 40);
        Mouse(WM_MOUSEMOVE, 200, 150);
        Mouse(WM_LBUTTONUP, 200, 150);
        EXPECT_EQ("", DiffersFromAFullRepaint()) << "an ellipse over the rectangle" << where;
        if (zoom == 1.0f) {
            // At rest and at 100 % the view shows what the outputs hold, slanted edges too.
            ComPtr<IWICBitmap> output;
            output.Attach(drawing.Render(image.Get(), owner.shapes));
            const imagetest::Image expected = imagetest::FromSource(output.Get());
            const std::vector<DWORD> shown = ReadScreen();
            int differing = 0;
            for (UINT y = 0; y < expected.height; ++y) {
                for (UINT x = 0; x < expected.width; ++x) {
                    differing += at(shown, LONG(x), LONG(y)) != (expected.at(x, y) & 0xFFFFFFu);
                }
            }
            EXPECT_EQ(0, differing) << "pixels of the view other than the output's";
        }
        // The rectangle taken by its left edge and moved away under the ellipse.
        tools.SetTool(EditorTools::Select);
        Mouse(WM_LBUTTONDOWN, 30, 40);
        Mouse(WM_MOUSEMOVE, 110, 90);
        Mouse(WM_LBUTTONUP, 110, 90);
        EXPECT_EQ("", DiffersFromAFullRepaint()) << "the rectangle moved" << where;
        SendMessageW(view.GetHandle(), WM_KEYDOWN, VK_DELETE, 0);
        EXPECT_EQ("", DiffersFromAFullRepaint()) << "the rectangle deleted" << where;
        EXPECT_EQ(1, owner.shapes.Count()) << where;
        EXPECT_EQ(0, owner.composed) << "nothing needed the image composed again" << where;
    }
    // Typing: the text, its caret and its box's frame (drawn in the view only) grow and shrink.
    // Meanwhile Direct2D draws what changes, while the rest keeps what the view composed at
    // rest; a full repaint then draws everything through Direct2D. So the ellipse, whose
    // edges the two may draw apart, goes first.
    owner.shapes.Clear();
    view.RedrawShapes();
    tools.SetTextLayout(&drawing);
    tools.SetTool(EditorTools::TextTool);
    Mouse(WM_LBUTTONDOWN, 40, 100);
    Mouse(WM_LBUTTONUP, 40, 100);
    for (wchar_t c : std::wstring(L"Wide words")) {
        SendMessageW(view.GetHandle(), WM_CHAR, c, 0);
    }
    EXPECT_EQ("", DiffersFromAFullRepaint()) << "a text typed";
    for (int i = 0; i < 6; ++i) {
        SendMessageW(view.GetHandle(), WM_KEYDOWN, VK_BACK, 0);
        SendMessageW(view.GetHandle(), WM_CHAR, L'\b', 0);
    }
    SendMessageW(view.GetHandle(), WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ("", DiffersFromAFullRepaint()) << "the text shortened, the caret at its start";
    SendMessageW(view.GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ("", DiffersFromAFullRepaint()) << "the typing ended";
    // A redaction changes the image under the shapes: the owner composes it again.
    tools.SetTool(EditorTools::BlackoutTool);
    Mouse(WM_LBUTTONDOWN, 10, 10);
    Mouse(WM_MOUSEMOVE, 40, 30);
    Mouse(WM_LBUTTONUP, 40, 30);
    EXPECT_LT(0, owner.composed);
    view.SetEditor(nullptr, nullptr);
    view.SetDrawing(nullptr);
}

}  // namespace
