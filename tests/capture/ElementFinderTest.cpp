#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <random>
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

// A place where a search can be held: once armed, the next search to pass it signals reached
// and waits until the test opens it.
struct HoldPoint {
    HANDLE reached = nullptr;   // auto-reset
    HANDLE open = nullptr;      // manual reset
    LONG armed = 0;

    void Make()
    {
        reached = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        open = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        armed = 0;
    }
    void Close()
    {
        CloseHandle(reached);
        CloseHandle(open);
    }
    void Pass()
    {
        if (InterlockedCompareExchange(&armed, 0, 1) == 1) {
            SetEvent(reached);
            WaitForSingleObject(open, 10000);
        }
    }
};

// Holds searches at the point where the automation builds its cache, so that a test can
// decide what arrives while a search runs; holds them at other points when armed; and makes
// the automation fail on request.
struct Gate {
    HANDLE entered = nullptr;   // auto-reset: a search reached the gate
    HANDLE open = nullptr;      // manual reset: searches may pass
    LONG failFactory = 0;
    LONG failBuild = 0;
    HoldPoint bounds;           // an element's cached bounding rectangle is read
    HoldPoint release;          // the automation object is released
    APTTYPE apartment = APTTYPE_CURRENT;   // where the last automation object was made
} gate;

class HoldingArray;

// Passes every call to the element of the window tree it wraps; holds at the bounds.
class HoldingElement : public ElementStub {
public:
    explicit HoldingElement(IUIAutomationElement* inner) : inner(inner) {}
    ~HoldingElement() override { inner->Release(); }

    HRESULT STDMETHODCALLTYPE GetCachedChildren(IUIAutomationElementArray** children) override;
    HRESULT STDMETHODCALLTYPE get_CachedIsOffscreen(BOOL* offscreen) override
    {
        return inner->get_CachedIsOffscreen(offscreen);
    }
    HRESULT STDMETHODCALLTYPE get_CachedBoundingRectangle(RECT* rect) override
    {
        gate.bounds.Pass();
        return inner->get_CachedBoundingRectangle(rect);
    }

private:
    IUIAutomationElement* inner;
};

class HoldingArray : public ElementArrayStub {
public:
    explicit HoldingArray(IUIAutomationElementArray* inner) : inner(inner) {}
    ~HoldingArray() override { inner->Release(); }

    HRESULT STDMETHODCALLTYPE get_Length(int* length) override { return inner->get_Length(length); }
    HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationElement** element) override
    {
        HRESULT hr = inner->GetElement(index, element);
        if (SUCCEEDED(hr)) {
            *element = new HoldingElement(*element);
        }
        return hr;
    }

private:
    IUIAutomationElementArray* inner;
};

HRESULT HoldingElement::GetCachedChildren(IUIAutomationElementArray** children)
{
    HRESULT hr = inner->GetCachedChildren(children);
    if (SUCCEEDED(hr) && *children != nullptr) {
        *children = new HoldingArray(*children);
    }
    return hr;
}

class GatedAutomation : public WindowTreeAutomation {
public:
    ULONG STDMETHODCALLTYPE Release() override
    {
        gate.release.Pass();
        return WindowTreeAutomation::Release();
    }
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
        HRESULT hr = WindowTreeAutomation::ElementFromHandleBuildCache(window, request, element);
        if (SUCCEEDED(hr)) {
            *element = new HoldingElement(*element);
        }
        return hr;
    }
};

HRESULT GatedFactory(IUIAutomation** automation)
{
    APTTYPEQUALIFIER qualifier;
    if (FAILED(CoGetApartmentType(&gate.apartment, &qualifier))) {
        gate.apartment = APTTYPE_CURRENT;
    }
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
        gate.bounds.Make();
        gate.release.Make();
        gate.apartment = APTTYPE_CURRENT;
        notify = CreateWindowExW(0, PlainClass(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(notify, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(notify);
        CloseHandle(gate.entered);
        CloseHandle(gate.open);
        gate.bounds.Close();
        gate.release.Close();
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
    // Where the first search is when the second request arrives: the last is after the check
    // for newer requests at the last node.
    enum Where { BuildingTheCache, ReadingTheLastNodesBounds };
    for (Where where : {BuildingTheCache, ReadingTheLastNodesBounds}) {
        ElementFinder finder(GatedFactory);
        finder.SetNotifyWindow(notify);
        HANDLE reached = gate.entered;
        HANDLE open = gate.open;
        if (where == BuildingTheCache) {
            ResetEvent(gate.open);
        } else {
            reached = gate.bounds.reached;
            open = gate.bounds.open;
            ResetEvent(open);
            gate.bounds.armed = 1;
        }
        finder.Request(Point(targets[0].point), nullptr);
        ASSERT_EQ(WaitForSingleObject(reached, 5000), WAIT_OBJECT_0) << where;
        finder.Request(Point(targets[1].point), nullptr);
        SetEvent(open);

        int posts = 0;
        while (NextPost(notify, posts == 0 ? 5000 : 300) == ResultMessage) {
            ++posts;
        }
        EXPECT_EQ(posts, 1) << where;
        ExpectResult(finder, targets[1]);

        // A request made after a search has finished gets its own answer.
        finder.Request(Point(targets[2].point), nullptr);
        EXPECT_EQ(NextPost(notify), ResultMessage) << where;
        ExpectResult(finder, targets[2]);
    }
    EXPECT_EQ(gate.apartment, APTTYPE_MTA);
}

TEST_F(ElementFinderTest, ResultsGoToTheWindowTheirRequestWasMadeFor)
{
    MakeTargets();
    HWND other = CreateWindowExW(0, PlainClass(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    ElementFinder finder(GatedFactory);
    finder.SetNotifyWindow(notify);
    finder.Request(Point(targets[0].point), nullptr);
    ASSERT_EQ(NextPost(notify), ResultMessage);

    // The thread was started for the first window; a later selection has its own.
    finder.SetNotifyWindow(other);
    finder.Request(Point(targets[1].point), nullptr);
    EXPECT_EQ(NextPost(other), ResultMessage);
    EXPECT_EQ(NextPost(notify, 100), 0u);
    ExpectResult(finder, targets[1]);

    // A search under way answers the window of its request, whatever is set meanwhile.
    ResetEvent(gate.open);
    finder.Request(Point(targets[2].point), nullptr);
    ASSERT_EQ(WaitForSingleObject(gate.entered, 5000), WAIT_OBJECT_0);
    finder.SetNotifyWindow(notify);
    SetEvent(gate.open);
    EXPECT_EQ(NextPost(other), ResultMessage);
    EXPECT_EQ(NextPost(notify, 100), 0u);
    ExpectResult(finder, targets[2]);
    DestroyWindow(other);
}

TEST_F(ElementFinderTest, AWindowClosingDuringASearchGivesNoResultAndTheThreadGoesOn)
{
    MakeTargets();
    ElementFinder finder(GatedFactory);
    finder.SetNotifyWindow(notify);

    // The window under the point goes while its cache is about to be built.
    ResetEvent(gate.open);
    finder.Request(Point(targets[0].point), nullptr);
    ASSERT_EQ(WaitForSingleObject(gate.entered, 5000), WAIT_OBJECT_0);
    HANDLE thread = finder.threadHandle();
    DestroyWindow(targets[0].window);
    SetEvent(gate.open);
    EXPECT_EQ(NextPost(notify, 300), 0u);

    // Again, with a request waiting meanwhile: that one is answered.
    ResetEvent(gate.open);
    finder.Request(Point(targets[2].point), nullptr);
    ASSERT_EQ(WaitForSingleObject(gate.entered, 5000), WAIT_OBJECT_0);
    DestroyWindow(targets[2].window);
    finder.Request(Point(targets[1].point), nullptr);
    SetEvent(gate.open);
    ASSERT_EQ(NextPost(notify), ResultMessage);
    ExpectResult(finder, targets[1]);

    EXPECT_EQ(finder.threadHandle(), thread);
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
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
    // The search stopped at its next node: nothing reaches a window that may be gone.
    EXPECT_EQ(NextPost(notify, 100), 0u);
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

TEST_F(ElementFinderTest, ARequestMadeAsTheThreadFailsStartsItAgain)
{
    MakeTargets();
    ElementFinder finder(GatedFactory);
    finder.SetNotifyWindow(notify);
    // The cache build fails; the thread is held after that, on its way out.
    gate.failBuild = 1;
    gate.release.armed = 1;
    finder.Request(Point(targets[0].point), nullptr);
    ASSERT_EQ(WaitForSingleObject(gate.release.reached, 5000), WAIT_OBJECT_0);
    finder.Request(Point(targets[1].point), nullptr);
    SetEvent(gate.release.open);

    EXPECT_EQ(NextPost(notify), static_cast<UINT>(WM_CANCELMODE));
    ASSERT_EQ(NextPost(notify), ResultMessage);
    ExpectResult(finder, targets[1]);
}

// Makes and destroys small visible top-level windows on a thread of its own, away from the
// targets, so that window walks keep meeting windows that vanish under them.
class WindowChurn {
public:
    WindowChurn() : stop(0), thread(CreateThread(nullptr, 0, Run, this, 0, nullptr)) {}
    ~WindowChurn()
    {
        InterlockedExchange(&stop, 1);
        WaitForSingleObject(thread, 30000);
        CloseHandle(thread);
    }
    LONG made = 0;

private:
    static DWORD WINAPI Run(void* param)
    {
        WindowChurn* self = static_cast<WindowChurn*>(param);
        while (InterlockedCompareExchange(&self->stop, 0, 0) == 0) {
            HWND window = CreateWindowExW(0, PlainClass(), L"", WS_POPUP | WS_VISIBLE, 950, 600,
                                          10, 10, nullptr, nullptr, GetModuleHandleW(nullptr),
                                          nullptr);
            DestroyWindow(window);
            InterlockedIncrement(&self->made);
        }
        return 0;
    }
    volatile LONG stop;
    HANDLE thread;
};

TEST_F(ElementFinderTest, WindowsVanishingDuringTheWalkChangeNoAnswerAndEndNothing)
{
    MakeTargets();
    ElementFinder finder;
    finder.SetNotifyWindow(notify);
    WindowChurn churn;
    int walks = 0;
    int requests = 0;
    const DWORD start = GetTickCount();
    // Each walk meets windows in front of the targets that are being made and destroyed.
    while (walks < 3000 && GetTickCount() - start < 20000) {
        for (int i = 0; i < 50; ++i, ++walks) {
            HWND window = nullptr;
            try {
                window = finder.WindowAtPoint(Point(targets[1].point), nullptr);
            } catch (const Exception& e) {
                FAIL() << "walk " << walks << " failed with " << e.code;
            }
            ASSERT_EQ(window, targets[1].window) << "walk " << walks;
        }
        // The finder's own walk: a vanished window must not end the selection.
        finder.Request(Point(targets[0].point), nullptr);
        ++requests;
        UINT message = NextPost(notify);
        ASSERT_EQ(message, ResultMessage) << "request " << requests;
        ExpectResult(finder, targets[0]);
    }
    RecordProperty("walks", walks);
    RecordProperty("windows", static_cast<int>(churn.made));
}

// Reserves the address space in stretches too large for anything but a thread's stack, so
// that no thread can start until it is destroyed; the holes left serve the heap.
class AddressSpaceFiller {
public:
    AddressSpaceFiller()
    {
        blocks.reserve(4096);
        for (SIZE_T size = 256u << 20; size >= (1u << 20); size /= 2) {
            while (blocks.size() < blocks.capacity()) {
                void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
                if (block == nullptr) {
                    break;
                }
                blocks.push_back(block);
            }
        }
    }
    ~AddressSpaceFiller()
    {
        for (void* block : blocks) {
            VirtualFree(block, 0, MEM_RELEASE);
        }
    }

private:
    std::vector<void*> blocks;
};

DWORD WINAPI ReturnAtOnce(void*)
{
    return 0;
}

TEST_F(ElementFinderTest, AThreadThatCouldNotStartIsTriedAgainByTheNextRequest)
{
    MakeTargets();
    ElementFinder finder;
    finder.SetNotifyWindow(notify);
    {
        AddressSpaceFiller filler;
        HANDLE probe = CreateThread(nullptr, 0, ReturnAtOnce, nullptr, 0, nullptr);
        if (probe != nullptr) {
            WaitForSingleObject(probe, INFINITE);
            CloseHandle(probe);
        }
        ASSERT_EQ(probe, nullptr) << "a thread still starts";
        bool thrown = false;
        try {
            finder.Request(Point(targets[0].point), nullptr);
        } catch (const Exception&) {
            thrown = true;
        }
        EXPECT_TRUE(thrown);
    }
    finder.Request(Point(targets[1].point), nullptr);
    ASSERT_EQ(NextPost(notify), ResultMessage);
    ExpectResult(finder, targets[1]);
}

// Spins for the given number of microseconds: sleeping cannot wait this briefly.
void Spin(LONGLONG microseconds)
{
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    do {
        QueryPerformanceCounter(&now);
    } while ((now.QuadPart - start.QuadPart) * 1000000 < microseconds * frequency.QuadPart);
}

TEST_F(ElementFinderTest, ASecondRequestAtAnyMomentOfAFirstOneIsAnswered)
{
    MakeTargets();
    ElementFinder finder;
    finder.SetNotifyWindow(notify);
    std::minstd_rand random(GetTickCount());
    std::uniform_int_distribution<int> pause(0, 1500);
    const DWORD answerBound = 5000;
    int rounds = 0;
    int cancels = 0;
    DWORD start = GetTickCount();
    // A wake-up lost at any moment of the first request's course leaves the second one
    // unanswered, however long the test waits.
    for (; rounds < 1000 && GetTickCount() - start < 20000; ++rounds) {
        const Target& first = targets[rounds % 3];
        const Target& second = targets[(rounds + 1) % 3];
        finder.Request(Point(first.point), nullptr);
        int wait = pause(random);
        Spin(wait);
        finder.Request(Point(second.point), nullptr);

        DWORD asked = GetTickCount();
        bool answered = false;
        while (!answered) {
            DWORD elapsed = GetTickCount() - asked;
            UINT message = elapsed < answerBound ? NextPost(notify, answerBound - elapsed) : 0;
            if (message == 0) {
                break;
            }
            if (message == WM_CANCELMODE) {
                ++cancels;
                continue;
            }
            HWND window;
            Rect rect = finder.GetResult(window);
            // A result is always a whole one: a target's rectangle with its window.
            bool known = false;
            for (const Target& t : targets) {
                known = known || (window == t.window && SameRect(rect, t.rect));
            }
            ASSERT_TRUE(known) << "round " << rounds;
            // The stored result is the last round's until this round's second is answered.
            answered = window == second.window;
        }
        ASSERT_TRUE(answered) << "round " << rounds << ", second request " << wait
                              << " us after the first";
    }
    EXPECT_EQ(cancels, 0);
    RecordProperty("rounds", rounds);
    RecordProperty("milliseconds", static_cast<int>(GetTickCount() - start));
}

}  // namespace
