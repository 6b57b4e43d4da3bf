#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <vector>
#include "TestWindows.h"
#include "capture/ElementFinder.h"
#include "capture/WindowBounds.h"
#include "capture/WindowTreeAutomation.h"

using namespace testwindows;

namespace {

const UINT ResultMessage = ElementFinder::ElementResultMessage;

// The next result or cancel message posted to window, or 0 when none comes in time.
UINT NextPost(HWND window, DWORD timeout = 5000)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
            if (msg.message == ResultMessage || msg.message == WM_CANCELMODE) {
                return msg.message;
            }
            DispatchMessageW(&msg);
        }
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeout) {
            return 0;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, timeout - elapsed, QS_POSTMESSAGE);
    }
}

// Holds searches at the point where the automation builds its cache, so that a test can
// decide what arrives while a search runs; and makes the automation fail on request.
struct Gate {
    HANDLE entered = nullptr;   // auto-reset: a search reached the gate
    HANDLE open = nullptr;      // manual reset: searches may pass
    LONG failFactory = 0;
    LONG failBuild = 0;
} gate;

class GatedAutomation : public WindowTreeAutomation {
public:
    HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache(UIA_HWND window,
                                                          IUIAutomationCacheRequest* request,
                                                          IUIAutomationElement** element) override
    {
        SetEvent(gate.entered);
        WaitForSingleObject(gate.open, 10000);
        if (InterlockedCompareExchange(&gate.failBuild, 0, 1) == 1) {
            *element = nullptr;
            return E_FAIL;
        }
        return WindowTreeAutomation::ElementFromHandleBuildCache(window, request, element);
    }
};

HRESULT GatedFactory(IUIAutomation** automation)
{
    if (InterlockedCompareExchange(&gate.failFactory, 0, 1) == 1) {
        return E_FAIL;
    }
    *automation = new (std::nothrow) GatedAutomation;
    return *automation != nullptr ? S_OK : E_OUTOFMEMORY;
}

DWORD WINAPI DeleteFinder(void* finder)
{
    delete static_cast<ElementFinder*>(finder);
    return 0;
}

class ElementFinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gate.entered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        gate.open = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        gate.failFactory = 0;
        gate.failBuild = 0;
        notify = CreateWindowExW(0, PlainClass(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(notify, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(notify);
        CloseHandle(gate.entered);
        CloseHandle(gate.open);
    }

    // Three windows side by side, each with one control; the answers a search must give.
    void MakeTargets()
    {
        for (int i = 0; i < 3; ++i) {
            HWND top = windows.TopLevel(WS_POPUP, 100 + i * 250, 100, 200, 200);
            HWND control = windows.Child(top, 20 + i * 10, 30, 60, 40);
            targets.push_back({Centre(WindowRect(control)), WindowRect(control), top});
        }
    }

    struct Target {
        POINT point;
        RECT rect;
        HWND window;
    };

    void ExpectResult(ElementFinder& finder, const Target& target)
    {
        HWND window = nullptr;
        Rect rect = finder.GetResult(window);
        EXPECT_EQ(window, target.window);
        EXPECT_TRUE(SameRect(rect, target.rect))
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }

    Windows windows;
    HWND notify = nullptr;
    std::vector<Target> targets;
};

TEST_F(ElementFinderTest, ANestedControlGivesItsRectangleWithinItsAncestorsAndTheScreen)
{
    RECT screen = VirtualScreenRect();
    struct Layout {
        const char* what;
        POINT origin;       // of the top-level window
        RECT level[3];      // each control in its parent's client coordinates
    } layouts[] = {
        // The innermost control reaches past its parent's right edge.
        {"clipped by its parent", {200, 150}, {{10, 10, 310, 210}, {20, 20, 220, 170}, {150, 30, 250, 80}}},
        // The window reaches past the right edge of the screen.
        {"clipped by the screen", {screen.right - 150, 100}, {{0, 0, 400, 300}, {0, 0, 400, 300}, {100, 10, 300, 60}}},
    };
    for (const Layout& layout : layouts) {
        Windows made;
        HWND top = made.TopLevel(WS_POPUP, layout.origin.x, layout.origin.y, 400, 300);
        HWND parent = top;
        RECT expected = Intersection(WindowRect(top), screen);
        for (const RECT& r : layout.level) {
            parent = made.Child(parent, r.left, r.top, r.right - r.left, r.bottom - r.top);
            expected = Intersection(expected, WindowRect(parent));
        }
        ASSERT_FALSE(IsRectEmpty(&expected)) << layout.what;
        POINT point = {expected.left + 5, expected.top + 5};

        ElementFinder finder;
        finder.SetNotifyWindow(notify);
        finder.Request(Point(point), nullptr);
        ASSERT_EQ(NextPost(notify), ResultMessage) << layout.what;
        HWND window = nullptr;
        Rect rect = finder.GetResult(window);
        EXPECT_EQ(window, top) << layout.what;
        EXPECT_TRUE(SameRect(rect, expected))
            << layout.what << ": " << rect.left << "," << rect.top << "," << rect.right << ","
            << rect.bottom;
    }
}

TEST_F(ElementFinderTest, HiddenControlsAreIgnoredAndAPointOverNoControlGivesTheWindow)
{
    HWND top = windows.TopLevel(WS_POPUP, 100, 100, 400, 300);
    // A hidden control over the whole window, holding a visible one of its own.
    HWND hidden = windows.Child(top, 0, 0, 400, 300, true);
    windows.Child(hidden, 0, 0, 400, 300);
    HWND shown = windows.Child(top, 50, 50, 100, 100);
    SetWindowPos(hidden, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    ElementFinder finder;
    finder.SetNotifyWindow(notify);
    struct Case {
        POINT point;
        RECT expected;
    } cases[] = {
        {Centre(WindowRect(shown)), WindowRect(shown)},
        {{WindowRect(top).right - 10, WindowRect(top).bottom - 10}, WindowRect(top)},
    };
    for (const Case& c : cases) {
        finder.Request(Point(c.point), nullptr);
        ASSERT_EQ(NextPost(notify), ResultMessage);
        HWND window;
        EXPECT_TRUE(SameRect(finder.GetResult(window), c.expected)) << c.point.x;
        EXPECT_EQ(window, top);
    }
}

TEST_F(ElementFinderTest, RequestsAndResultsNeedANotifyWindow)
{
    ElementFinder finder;
    HWND window;
    for (int which = 0; which < 2; ++which) {
        try {
            if (which == 0) {
                finder.Request(Point(1, 1), nullptr);
            } else {
                finder.GetResult(window);
            }
            ADD_FAILURE() << which;
        } catch (const Exception& e) {
            EXPECT_EQ(e.code, static_cast<DWORD>(ERROR_INVALID_FUNCTION));
        }
    }
    EXPECT_EQ(finder.threadHandle(), nullptr);
}

TEST_F(ElementFinderTest, ExcludedWindowIsSkipped)
{
    MakeTargets();
    HWND cover = windows.TopLevel(WS_POPUP, 0, 0, 1000, 500);
    ElementFinder finder;
    finder.SetNotifyWindow(notify);
    finder.Request(Point(targets[1].point), cover);
    ASSERT_EQ(NextPost(notify), ResultMessage);
    ExpectResult(finder, targets[1]);
}

TEST_F(ElementFinderTest, ASearchOvertakenByARequestPostsNothing)
{
    MakeTargets();
    ElementFinder finder(GatedFactory);
    finder.SetNotifyWindow(notify);

    ResetEvent(gate.open);
    finder.Request(Point(targets[0].point), nullptr);
    ASSERT_EQ(WaitForSingleObject(gate.entered, 5000), WAIT_OBJECT_0);
    // The first search is under way; a second request arrives before it ends.
    finder.Request(Point(targets[1].point), nullptr);
    SetEvent(gate.open);

    int posts = 0;
    while (NextPost(notify, posts == 0 ? 5000 : 300) == ResultMessage) {
        ++posts;
    }
    EXPECT_EQ(posts, 1);
    ExpectResult(finder, targets[1]);

    // A request made after a search has finished gets its own answer.
    finder.Request(Point(targets[2].point), nullptr);
    EXPECT_EQ(NextPost(notify), ResultMessage);
    ExpectResult(finder, targets[2]);
}

TEST_F(ElementFinderTest, DestructionWaitsForARunningSearch)
{
    MakeTargets();
    ElementFinder* finder = new ElementFinder(GatedFactory);
    finder->SetNotifyWindow(notify);
    ResetEvent(gate.open);
    finder->Request(Point(targets[0].point), nullptr);
    ASSERT_EQ(WaitForSingleObject(gate.entered, 5000), WAIT_OBJECT_0);

    HANDLE deleter = CreateThread(nullptr, 0, DeleteFinder, finder, 0, nullptr);
    ASSERT_NE(deleter, nullptr);
    // The search is held: destruction must wait for it.
    EXPECT_EQ(WaitForSingleObject(deleter, 200), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(gate.open);
    EXPECT_EQ(WaitForSingleObject(deleter, 10000), WAIT_OBJECT_0);
    CloseHandle(deleter);
    // Whatever the finished search posted is harmless.
    NextPost(notify, 100);
}

TEST_F(ElementFinderTest, DestroyingAnIdleOrUnstartedFinderReturns)
{
    MakeTargets();
    {
        ElementFinder unstarted;
    }
    ElementFinder* idle = new ElementFinder;
    idle->SetNotifyWindow(notify);
    idle->Request(Point(targets[0].point), nullptr);
    ASSERT_EQ(NextPost(notify), ResultMessage);
    HANDLE thread = idle->threadHandle();
    ASSERT_NE(thread, nullptr);
    delete idle;
    // The thread was stopped and joined.
    SUCCEED();
}

TEST_F(ElementFinderTest, AFailingThreadCancelsTheSelectionAndTheNextRequestStartsAnother)
{
    MakeTargets();
    struct Case {
        const char* what;
        LONG* flag;
    } cases[] = {{"automation object", &gate.failFactory}, {"element cache", &gate.failBuild}};
    for (const Case& c : cases) {
        ElementFinder finder(GatedFactory);
        finder.SetNotifyWindow(notify);
        *c.flag = 1;
        finder.Request(Point(targets[0].point), nullptr);
        ASSERT_EQ(NextPost(notify), static_cast<UINT>(WM_CANCELMODE)) << c.what;
        HANDLE failed = finder.threadHandle();
        ASSERT_EQ(WaitForSingleObject(failed, 5000), WAIT_OBJECT_0) << c.what;
        DWORD code = 0;
        GetExitCodeThread(failed, &code);
        EXPECT_EQ(code, 1u) << c.what;
        HWND window = reinterpret_cast<HWND>(1);
        EXPECT_TRUE(SameRect(finder.GetResult(window), RECT{})) << c.what;
        EXPECT_EQ(window, nullptr) << c.what;

        finder.Request(Point(targets[1].point), nullptr);
        ASSERT_EQ(NextPost(notify), ResultMessage) << c.what;
        ExpectResult(finder, targets[1]);
        EXPECT_EQ(NextPost(notify, 100), 0u) << c.what;
    }
}

TEST_F(ElementFinderTest, HammeringRequestsAndResultsLosesNoWakeUp)
{
    MakeTargets();
    HWND last = windows.TopLevel(WS_POPUP, 300, 400, 100, 80);
    Target final = {Centre(WindowRect(last)), WindowRect(last), last};

    ElementFinder finder;
    finder.SetNotifyWindow(notify);
    int requests = 0;
    int posts = 0;
    int cancels = 0;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 1500) {
        const Target& target = targets[requests % 3];
        finder.Request(Point(target.point), nullptr);
        ++requests;
        HWND window;
        Rect rect = finder.GetResult(window);
        // A result is always a whole one: a target's rectangle with its window, or nothing.
        bool known = window == nullptr && SameRect(rect, RECT{});
        for (const Target& t : targets) {
            known = known || (window == t.window && SameRect(rect, t.rect));
        }
        ASSERT_TRUE(known) << requests;
        for (UINT message; (message = NextPost(notify, 0)) != 0;) {
            (message == ResultMessage ? posts : cancels)++;
        }
    }
    finder.Request(Point(final.point), nullptr);
    ++requests;
    bool answered = false;
    for (UINT message; !answered && (message = NextPost(notify)) != 0;) {
        (message == ResultMessage ? posts : cancels)++;
        HWND window;
        Rect rect = finder.GetResult(window);
        answered = window == final.window && SameRect(rect, final.rect);
    }
    EXPECT_TRUE(answered);
    EXPECT_EQ(cancels, 0);
    EXPECT_GE(posts, 1);
    EXPECT_LE(posts, requests);
    RecordProperty("requests", requests);
    RecordProperty("posts", posts);
}

}  // namespace
