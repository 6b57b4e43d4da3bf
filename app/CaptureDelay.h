#pragma once
#include <windows.h>

// The wait before a capture. A delayed command or capture message is posted to the main
// window at once without a delay; with one, the window is disabled and a timer of the delay's
// length posts it later. Failures raise Exception with the system error.
class CaptureDelay {
public:
    // Posts the pending capture message.
    static const UINT_PTR MessageTimer = 1;
    // Posts the pending command.
    static const UINT_PTR CommandTimer = 2;

    virtual ~CaptureDelay() = default;

    // WM_COMMAND id with notification code 1 (a re-post that no longer waits).
    void DelayCommand(HWND window, UINT id);
    // message with wParam 1.
    void DelayMessage(HWND window, UINT message);
    // WM_TIMER: kills the timer that fired; for the two timers above, enables the window
    // again and posts what was pending.
    void OnTimer(HWND window, UINT_PTR timer);
    // What OnTimer does after killing the timer: the window enabled again and what was
    // pending posted (nothing for another timer, or with nothing pending).
    void Fire(HWND window, UINT_PTR timer);

    // A timer runs: the window shows the wait cursor.
    bool IsWaiting() const { return pendingMessage != 0 || pendingCommand != 0; }

    // 0 to 5.
    int seconds = 0;
    // What the timers will post; 0 for none.
    UINT pendingMessage = 0;
    UINT pendingCommand = 0;

private:
    void Wait(HWND window, UINT_PTR timer);
};
