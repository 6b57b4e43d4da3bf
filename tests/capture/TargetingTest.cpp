/*
 * Checks how a capture target is chosen, using real windows: the bounds a window is given, which
 * windows may be captured, the top window found without a point and the window found under a
 * point. The fixture's Windows member puts each new top-level window above the ones before it, so
 * the order of creation in a test is the reverse of the order a search from the top meets them.
 * Expected results follow from that order and from the style, class and position given to each
 * window. Tests that expect the desktop need a display with no other suitable window on it.
 */
#include <gtest/gtest.h>
#include <dwmapi.h>
#include "TestWindows.h"
#include "capture/ElementFinder.h"
#include "capture/WindowBounds.h"

using namespace testwindows;

namespace {

// Class names Windows uses for the frame and the content of a store app. Windows made here under
// these names differ from plain ones only by class and by what the frame holds.
const wchar_t frameClass[] = L"ApplicationFrameWindow";
const wchar_t contentClass[] = L"Windows.UI.Core.CoreWindow";

class TargetingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A class stays registered for the whole process, so once per suite is enough. Both must
        // exist before a test makes a window of them, or CreateWindowExW fails.
        RegisterPlainClass(frameClass);
        RegisterPlainClass(contentClass);
    }

    RECT Screen() const { return VirtualScreenRect(); }

    // A window with a system menu; popups have none.
    HWND Framed(int x, int y, int width, int height, const wchar_t* className = nullptr)
    {
        return windows.TopLevel(WS_POPUP | WS_SYSMENU, x, y, width, height, className);
    }

    // Each test gets a new fixture, so this starts empty, and its destructor runs even when an
    // ASSERT leaves the test early.
    Windows windows;
};

TEST_F(TargetingTest, VirtualScreenComesFromTheSystemMetrics)
{
    Rect screen = VirtualScreenRect();
    EXPECT_EQ(screen.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_EQ(screen.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
    // The origin need not be (0, 0) with several monitors, so sizes are taken as differences and
    // not from right and bottom alone.
    EXPECT_EQ(screen.right - screen.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(screen.bottom - screen.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

TEST_F(TargetingTest, WindowBoundsOfWindowsChildrenAndTheDesktop)
{
    BOOL composition = TRUE;
    ASSERT_EQ(DwmIsCompositionEnabled(&composition), S_OK);
    HWND top = Framed(100, 120, 300, 200);
    HWND child = windows.Child(top, 10, 20, 50, 40);
    // Without composition every window is taken by its window rectangle.
    if (!composition) {
        // Right and bottom are origin plus size: 100 + 300 = 400 and 120 + 200 = 320.
        EXPECT_TRUE(SameRect(WindowBounds(top), RECT{100, 120, 400, 320}));
    }
    // A child and the desktop are held to their window rectangles whether composition is on or
    // off.
    EXPECT_TRUE(SameRect(WindowBounds(child), WindowRect(child)));
    EXPECT_TRUE(SameRect(WindowBounds(GetDesktopWindow()), WindowRect(GetDesktopWindow())));

    // Windows keeps no record of children, so destroying this one here does not clash with the
    // fixture's clean-up. The stale handle must then give an Exception carrying the Windows error
    // code, not a rectangle.
    DestroyWindow(child);
    try {
        WindowBounds(child);
        FAIL() << "bounds of a destroyed window";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    }
}

TEST_F(TargetingTest, CapturableWindowRules)
{
    HWND plain = Framed(10, 10, 100, 100);
    HWND hidden = windows.TopLevel(WS_POPUP | WS_SYSMENU, 10, 10, 100, 100);
    // TopLevel shows every window it makes, so hiding has to come afterwards.
    ShowWindow(hidden, SW_HIDE);
    HWND emptyFrame = Framed(10, 10, 100, 100, frameClass);
    HWND fullFrame = Framed(10, 10, 100, 100, frameClass);
    // The false argument leaves the child visible. This child is the only difference between the
    // two frames.
    windows.Child(fullFrame, 0, 0, 100, 100, false, contentClass);
    HWND content = Framed(10, 10, 100, 100, contentClass);

    struct Case {
        const char* what;
        HWND window;
        bool capturable;
    } cases[] = {
        {"plain", plain, true},
        {"hidden", hidden, false},
        {"frame without content", emptyFrame, false},
        {"frame with content", fullFrame, true},
        {"top-level content window", content, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsCapturableWindow(c.window), c.capturable) << c.what;
    }
}

TEST_F(TargetingTest, TopWindowIsTheFirstInZOrderWithASystemMenuAndScreenArea)
{
    // Made first, so it lies under all the others; each window above it must be passed over for
    // its own reason before the search gets here.
    HWND below = Framed(100, 100, 300, 200);
    // Spans x from -2000 to -1700, which needs a virtual screen that does not reach that far left.
    Framed(-2000, 100, 300, 200);                       // no area on the screens
    windows.TopLevel(WS_POPUP, 150, 150, 100, 100);     // no system menu
    Framed(150, 150, 100, 100, frameClass);             // frame without content
    Framed(150, 150, 100, 100, contentClass);           // content window
    HWND exclude = Framed(120, 130, 200, 100);          // on top, but excluded

    Rect rect;
    EXPECT_EQ(ElementFinder::FindTopWindow(rect, exclude), below);
    EXPECT_TRUE(SameRect(rect, Intersection(WindowBounds(below), Screen())));

    // Without the exclusion the window on top is taken.
    EXPECT_EQ(ElementFinder::FindTopWindow(rect, nullptr), exclude);
}

TEST_F(TargetingTest, TopWindowPartlyOffTheScreenIsClipped)
{
    RECT screen = Screen();
    struct Case {
        POINT origin;
        // What is left of a 200 by 100 window: starting 50 left of and 40 above the top left
        // corner leaves 150 by 60, and starting 30 and 20 short of the bottom right corner leaves
        // 30 by 20.
        RECT expected;
    } cases[] = {
        {{screen.left - 50, screen.top - 40}, {screen.left, screen.top, screen.left + 150, screen.top + 60}},
        {{screen.right - 30, screen.bottom - 20}, {screen.right - 30, screen.bottom - 20, screen.right, screen.bottom}},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that each case's window is gone before the next is made.
        Windows made;
        HWND window = made.TopLevel(WS_POPUP | WS_SYSMENU, c.origin.x, c.origin.y, 200, 100);
        Rect rect;
        ASSERT_EQ(ElementFinder::FindTopWindow(rect, nullptr), window);
        EXPECT_TRUE(SameRect(rect, c.expected)) << c.origin.x;
    }
}

TEST_F(TargetingTest, WithoutACandidateTheTopWindowIsTheDesktop)
{
    Framed(-2000, -2000, 300, 200);
    windows.TopLevel(WS_POPUP, 10, 10, 100, 100);
    HWND exclude = Framed(10, 10, 100, 100);
    // Starts with values that cannot be the answer, so a call that leaves the rectangle untouched
    // fails the check below.
    Rect rect(1, 2, 3, 4);
    EXPECT_EQ(ElementFinder::FindTopWindow(rect, exclude), GetDesktopWindow());
    EXPECT_TRUE(SameRect(rect, RECT{0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                    GetSystemMetrics(SM_CYVIRTUALSCREEN)}));
}

TEST_F(TargetingTest, WindowAtPointSkipsTheOverlayAndTheExcludedWindow)
{
    // Covers x 100 to 499 and y 100 to 399, and lies beneath every other window of this test.
    HWND bottom = windows.TopLevel(WS_POPUP, 100, 100, 400, 300);
    HWND middle = windows.TopLevel(WS_POPUP, 150, 150, 100, 100);
    HWND exclude = windows.TopLevel(WS_POPUP, 120, 120, 300, 200);
    HWND overlay = windows.TopLevel(WS_POPUP, 0, 0, 800, 600);
    Framed(300, 300, 50, 50, frameClass);
    HWND fullFrame = Framed(450, 350, 40, 40, frameClass);
    windows.Child(fullFrame, 0, 0, 40, 40, false, contentClass);
    Framed(460, 110, 30, 30, contentClass);

    // A notify window has to be set before the first search; without one the call throws, and the
    // same finder works once it is set.
    ElementFinder finder;
    try {
        finder.WindowAtPoint(Point(160, 160), nullptr);
        FAIL() << "searched without a notify window";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    }
    // The overlay covers (0, 0) to (800, 600), which holds every point below, so each case also
    // shows that the notify window is skipped.
    finder.SetNotifyWindow(overlay);

    struct Case {
        POINT point;
        HWND expected;
    } cases[] = {
        {{160, 160}, middle},       // under the overlay and the excluded window
        {{110, 110}, bottom},       // no system menu needed
        {{499, 399}, bottom},       // right and bottom are exclusive
        {{500, 399}, GetDesktopWindow()},  // nothing but the overlay
        {{310, 310}, bottom},       // the frame without content is not there
        {{460, 360}, fullFrame},
        {{470, 120}, bottom},       // nor is a top-level content window
    };
    for (const Case& c : cases) {
        // Where the frame with content is hit, the frame itself is expected and not the child that
        // fills it.
        EXPECT_EQ(finder.WindowAtPoint(Point(c.point), exclude), c.expected)
            << c.point.x << "," << c.point.y;
    }
}

TEST_F(TargetingTest, WindowAtPointFallsBackToTheDesktop)
{
    HWND overlay = windows.TopLevel(WS_POPUP, 0, 0, 100, 100);
    ElementFinder finder;
    finder.SetNotifyWindow(overlay);
    RECT screen = Screen();
    // A point off every screen lies in no window's clipped bounds.
    EXPECT_EQ(finder.WindowAtPoint(Point(screen.right + 10, screen.bottom + 10), nullptr),
              GetDesktopWindow());
    // Only the overlay lies at this point.
    EXPECT_EQ(finder.WindowAtPoint(Point(50, 50), nullptr), GetDesktopWindow());
}

}  // namespace
