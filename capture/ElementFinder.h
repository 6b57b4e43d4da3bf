#pragma once
#include <windows.h>
#include "capture/UIAutomation.h"
#include "foundation/CriticalSection.h"
#include "foundation/Event.h"
#include "foundation/Exception.h"
#include "foundation/SafeThread.h"
#include "framework/Geometry.h"

// Makes the automation object of a search; a failure is the HRESULT.
using AutomationFactory = HRESULT (*)(IUIAutomation** automation);

// The platform's UI Automation object, or the program's own layer over the window tree where
// the platform has none registered.
HRESULT CreateAutomation(IUIAutomation** automation);

// Finds what a window or element capture takes. The window searches run on the caller's
// thread; the element search runs on the finder's own thread, which meets the caller only
// through the lock-guarded request and result slots, the wake event, three flags changed by
// compare-exchange and the messages it posts to the notify window.
class ElementFinder : public SafeThread {
public:
    // Posted to the notify window when a search has stored its result.
    static const UINT ElementResultMessage = 0x8002;

    // Exception with the system error when the wake event cannot be made.
    explicit ElementFinder(AutomationFactory factory = CreateAutomation);
    // Stops the thread and waits, without a time limit, for a search in progress to end.
    ~ElementFinder() override;

    // The top-level window in front that has a system menu and something on the screen,
    // with its on-screen bounds; the desktop window with (0, 0, screen width, screen height)
    // when there is none.
    static HWND FindTopWindow(Rect& rect, HWND exclude);

    // The window that receives the results of the requests made from now on; set whenever a
    // selection starts. A request already made still answers the window it was made for.
    void SetNotifyWindow(HWND window);
    HWND GetNotifyWindow();

    // The top-level window under the point, skipping the notify window and exclude; the
    // desktop window when there is none. A window that vanishes during the search is passed
    // over. Exception 1 without a notify window.
    HWND WindowAtPoint(const Point& point, HWND exclude);
    // Asks for the element under the point (screen coordinates); starts the thread at the
    // first request. A newer request replaces one not yet taken up.
    void Request(const Point& point, HWND exclude);
    // The rectangle of the last completed search; window gets its top-level window (null
    // when there is none since the last ForgetResults).
    Rect GetResult(HWND& window);
    // Drops the stored result and whatever a search under way would store: a selection that
    // starts now receives the answers to its own requests only.
    void ForgetResults();

    // The thread: param is the notify window of the request that started it. 0 after a stop,
    // 1 after a failure of the automation.
    DWORD run(UINT_PTR param) override;

private:
    // Serves requests until a stop (true) or a failure of the automation (false, with answered
    // the number of the latest request when it struck). notify follows the requests taken up.
    bool Serve(HWND& notify, LONG& answered);
    // The element under the point in element's cached subtree, narrowing rect by every
    // on-screen element that holds the point. Null when a newer request has arrived.
    IUIAutomationElement* FindElement(const Point& point, IUIAutomationElement* element,
                                      Rect& rect);

    CriticalSection lock;
    HWND notifyWindow;
    HWND resultWindow;
    Rect resultRect;
    Point requestPoint;
    HWND requestExclude;
    UINT requestMessage;
    // The notify window when the latest request was made.
    HWND requestNotify;
    // Counts the requests: a result is stored only while its request is still the latest.
    LONG requestNumber;
    Event wakeEvent;
    volatile LONG threadStarted;
    volatile LONG requestPending;
    AutomationFactory automationFactory;
};
