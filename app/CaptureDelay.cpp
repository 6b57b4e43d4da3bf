#include "app/CaptureDelay.h"
#include "foundation/Check.h"

void CaptureDelay::DelayCommand(HWND window, UINT id)
{
    if (seconds == 0) {
        CheckWin32(PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, 1), 0));
        return;
    }
    pendingCommand = id;
    Wait(window, CommandTimer);
}

void CaptureDelay::DelayMessage(HWND window, UINT message)
{
    if (seconds == 0) {
        CheckWin32(PostMessageW(window, message, 1, 0));
        return;
    }
    pendingMessage = message;
    Wait(window, MessageTimer);
}

void CaptureDelay::Wait(HWND window, UINT_PTR timer)
{
    EnableWindow(window, FALSE);
    if (SetTimer(window, timer, static_cast<UINT>(seconds) * 1000, nullptr) == 0) {
        // Without the timer nothing would enable the window again.
        DWORD error = GetLastError();
        EnableWindow(window, TRUE);
        // Only the value of the timer that failed is cleared; left set, it would keep IsWaiting
        // true.
        pendingMessage = timer == MessageTimer ? 0 : pendingMessage;
        pendingCommand = timer == CommandTimer ? 0 : pendingCommand;
        throw Exception(error);
    }
}

void CaptureDelay::OnTimer(HWND window, UINT_PTR timer)
{
    KillTimer(window, timer);
    Fire(window, timer);
}

void CaptureDelay::Fire(HWND window, UINT_PTR timer)
{
    if (timer == MessageTimer && pendingMessage != 0) {
        EnableWindow(window, TRUE);
        UINT message = pendingMessage;
        pendingMessage = 0;
        CheckWin32(PostMessageW(window, message, 1, 0));
    } else if (timer == CommandTimer && pendingCommand != 0) {
        EnableWindow(window, TRUE);
        UINT id = pendingCommand;
        pendingCommand = 0;
        CheckWin32(PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, 1), 0));
    }
}
