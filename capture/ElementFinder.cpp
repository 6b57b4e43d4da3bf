#include "capture/ElementFinder.h"
#include "capture/WindowBounds.h"
#include "capture/WindowTreeAutomation.h"
#include "foundation/Check.h"
#include <vector>

namespace {

// Holds one COM reference for the life of a block.
template <class T>
class Held {
public:
    Held() : object(nullptr) {}
    explicit Held(T* object) : object(object) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { reset(nullptr); }

    T** out()
    {
        reset(nullptr);
        return &object;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }
    T* get() const { return object; }
    T* operator->() const { return object; }
    T* detach()
    {
        T* result = object;
        object = nullptr;
        return result;
    }
    void reset(T* other)
    {
        if (object != nullptr) {
            object->Release();
        }
        object = other;
    }

private:
    T* object;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// The top-level windows from the top of the z-order down, as they were when the walk began:
// a window that vanishes meanwhile cannot cut the walk short, and is passed over.
template <class Visit>
HWND WalkTopLevelWindows(Visit visit)
{
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        try {
            if (visit(window)) {
                return window;
            }
        } catch (const Exception&) {
            // Only a failure on a window that is still there and shown is one of its own.
            if (IsWindow(window) && IsWindowVisible(window)) {
                throw;
            }
        }
    }
    return nullptr;
}

// The top-level window under the point, skipping the notify window and exclude; the desktop
// window when there is none.
HWND TopWindowAt(const Point& point, HWND notify, HWND exclude)
{
    Rect screen = VirtualScreenRect();
    HWND found = WalkTopLevelWindows([&](HWND window) {
        if (window == notify || window == exclude || !IsCapturableWindow(window)) {
            return false;
        }
        return IntersectRects(WindowBounds(window), screen).Contains(point);
    });
    return found != nullptr ? found : GetDesktopWindow();
}

}  // namespace

HRESULT CreateAutomation(IUIAutomation** automation)
{
    HRESULT hr = CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IUIAutomation, reinterpret_cast<void**>(automation));
    if (hr == REGDB_E_CLASSNOTREG) {
        // No UI Automation on this system: the elements come from the window tree instead.
        return WindowTreeAutomation::Create(automation);
    }
    return hr;
}

ElementFinder::ElementFinder(AutomationFactory factory)
    : notifyWindow(nullptr),
      resultWindow(nullptr),
      requestExclude(nullptr),
      requestMessage(0),
      requestNotify(nullptr),
      requestNumber(0),
      threadStarted(0),
      requestPending(0),
      automationFactory(factory)
{
    wakeEvent.create();
}

ElementFinder::~ElementFinder()
{
    InterlockedCompareExchange(&running, 0, 1);
    // A search under way stops at its next node instead of finishing for nobody.
    InterlockedCompareExchange(&requestPending, 1, 0);
    wakeEvent.set();
    // The lock and the event are members: the thread must be gone before they are.
    stop();
}

HWND ElementFinder::FindTopWindow(Rect& rect, HWND exclude)
{
    Rect screen = VirtualScreenRect();
    HWND found = WalkTopLevelWindows([&](HWND window) {
        if (window == exclude || !IsCapturableWindow(window) ||
            (GetWindowLongW(window, GWL_STYLE) & WS_SYSMENU) == 0) {
            return false;
        }
        Rect bounds = IntersectRects(WindowBounds(window), screen);
        if (bounds.right - bounds.left > 0 && bounds.bottom - bounds.top > 0) {
            rect = bounds;
            return true;
        }
        return false;
    });
    if (found != nullptr) {
        return found;
    }
    rect = Rect(0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    return GetDesktopWindow();
}

void ElementFinder::SetNotifyWindow(HWND window)
{
    CriticalSection::Lock hold(lock);
    notifyWindow = window;
}

HWND ElementFinder::GetNotifyWindow()
{
    CriticalSection::Lock hold(lock);
    return notifyWindow;
}

HWND ElementFinder::WindowAtPoint(const Point& point, HWND exclude)
{
    HWND notify = GetNotifyWindow();
    if (notify == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    return TopWindowAt(point, notify, exclude);
}

void ElementFinder::Request(const Point& point, HWND exclude)
{
    HWND notify;
    {
        CriticalSection::Lock hold(lock);
        if (notifyWindow == nullptr) {
            throw Exception(ERROR_INVALID_FUNCTION);
        }
        notify = notifyWindow;
        requestPoint = point;
        requestExclude = exclude;
        requestMessage = ElementResultMessage;
        requestNotify = notify;
        ++requestNumber;
    }
    InterlockedCompareExchange(&requestPending, 1, 0);
    if (InterlockedCompareExchange(&threadStarted, 1, 0) == 0) {
        if (!start(reinterpret_cast<UINT_PTR>(notify))) {
            DWORD error = GetLastError();
            // Not started after all: the next request tries again.
            InterlockedCompareExchange(&threadStarted, 0, 1);
            throw Exception(error);
        }
    }
    wakeEvent.set();
}

Rect ElementFinder::GetResult(HWND& window)
{
    CriticalSection::Lock hold(lock);
    if (notifyWindow == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    window = resultWindow;
    return resultRect;
}

void ElementFinder::ForgetResults()
{
    CriticalSection::Lock hold(lock);
    // A search stores its result only while its request is the latest one.
    ++requestNumber;
    resultWindow = nullptr;
    resultRect = Rect();
}

DWORD ElementFinder::run(UINT_PTR param)
{
    HWND notify = reinterpret_cast<HWND>(param);
    for (;;) {
        LONG answered = 0;
        if (Serve(notify, answered)) {
            return 0;
        }
        // The next request starts a fresh thread.
        InterlockedCompareExchange(&threadStarted, 0, 1);
        PostMessageW(notify, WM_CANCELMODE, 0, 0);
        // A request made since the failure may have found the thread still marked as started
        // and relies on it: take it up here as a fresh thread would, unless it has started one.
        bool newer;
        {
            CriticalSection::Lock hold(lock);
            newer = requestNumber != answered;
        }
        if (!newer || !isRunning() || InterlockedCompareExchange(&threadStarted, 1, 0) != 0) {
            return 1;
        }
    }
}

bool ElementFinder::Serve(HWND& notify, LONG& answered)
{
    // This thread waits on its event and never pumps messages, as a single-threaded apartment
    // would need it to: a multithreaded one is what an automation client's worker should join.
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    bool stopped = false;
    {
        Held<IUIAutomation> automation;
        try {
            Rect screen = VirtualScreenRect();
            CheckHr(automationFactory(automation.out()));
            while (isRunning()) {
                wakeEvent.wait(INFINITE);
                // Reset before the request is read: one that arrives during the search leaves
                // the event signalled and is taken up at once.
                wakeEvent.reset();
                InterlockedCompareExchange(&requestPending, 0, 1);
                if (!isRunning()) {
                    break;
                }
                Point point;
                HWND exclude;
                UINT message;
                LONG number;
                HWND window;
                {
                    CriticalSection::Lock hold(lock);
                    point = requestPoint;
                    exclude = requestExclude;
                    message = requestMessage;
                    notify = requestNotify;
                    number = requestNumber;
                    window = TopWindowAt(point, notify, exclude);
                }

                Held<IUIAutomationCacheRequest> cacheRequest;
                CheckHr(automation->CreateCacheRequest(cacheRequest.out()));
                CheckHr(cacheRequest->put_TreeScope(TreeScope_Subtree));
                CheckHr(cacheRequest->AddProperty(UIA_IsOffscreenPropertyId));
                CheckHr(cacheRequest->AddProperty(UIA_BoundingRectanglePropertyId));
                Rect rect;
                Held<IUIAutomationElement> element;
                Held<IUIAutomationElement> found;
                try {
                    rect = IntersectRects(WindowBounds(window), screen);
                    CheckHr(automation->ElementFromHandleBuildCache(window, cacheRequest.get(),
                                                                    element.out()));
                    found.reset(FindElement(point, element.get(), rect));
                } catch (const Exception&) {
                    // A tooltip or menu closing under the pointer is normal: no element for
                    // this request. Only a failure with the window still there is the
                    // automation's own.
                    if (IsWindow(window)) {
                        throw;
                    }
                    continue;
                }
                if (found.get() != nullptr) {
                    CriticalSection::Lock hold(lock);
                    // A request that came after the last node's check, or a stop, makes this
                    // result stale.
                    if (number == requestNumber && isRunning()) {
                        resultWindow = window;
                        resultRect = rect;
                        PostMessageW(notify, message, 0, 0);
                    }
                }
            }
            stopped = true;
        } catch (const Exception&) {
            CriticalSection::Lock hold(lock);
            answered = requestNumber;
        }
    }
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return stopped;
}

IUIAutomationElement* ElementFinder::FindElement(const Point& point, IUIAutomationElement* element,
                                                 Rect& rect)
{
    // A newer request abandons the whole search at the next node.
    if (InterlockedCompareExchange(&requestPending, 0, 1) == 1) {
        return nullptr;
    }
    Held<IUIAutomationElement> result;
    CheckHr(element->QueryInterface(IID_IUIAutomationElement, result.outVoid()));
    Held<IUIAutomationElementArray> children;
    CheckHr(element->GetCachedChildren(children.out()));
    if (children.get() == nullptr) {
        return result.detach();
    }
    int length = 0;
    CheckHr(children->get_Length(&length));
    for (int i = 0; i < length; ++i) {
        Held<IUIAutomationElement> child;
        CheckHr(children->GetElement(i, child.out()));
        Held<IUIAutomationElement> sub(FindElement(point, child.get(), rect));
        if (sub.get() == nullptr) {
            return nullptr;
        }
        if (sub.get() != child.get()) {
            result.reset(sub.detach());
        }
        BOOL offscreen = TRUE;
        CheckHr(child->get_CachedIsOffscreen(&offscreen));
        if (!offscreen) {
            RECT bounds;
            CheckHr(child->get_CachedBoundingRectangle(&bounds));
            Rect hit = IntersectRects(bounds, rect);
            if (hit.Contains(point)) {
                rect = hit;
                return child.detach();
            }
        }
    }
    return result.detach();
}
