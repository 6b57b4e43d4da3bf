#include "capture/TargetWindow.h"
#include <memory>
#include <new>

namespace {

const UINT NoWait = SWP_NOMOVE | SWP_NOSIZE | SWP_ASYNCWINDOWPOS;

bool IsTopmost(HWND window)
{
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

}  // namespace

void RaiseTarget(HWND window)
{
    // BringWindowToTop would wait for the window's thread to take the change.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, NoWait);
    // Another thread's window is told of its activation by a message it takes when it can.
    SetForegroundWindow(window);
}

wstring TargetTitle(HWND window)
{
    // GetWindowText would send WM_GETTEXT to the window; the stored title needs no answer.
    for (int capacity = 256; capacity <= (1 << 20); capacity *= 4) {
        std::unique_ptr<wchar_t[]> text(new (std::nothrow) wchar_t[capacity]);
        if (!text) {
            break;
        }
        text[0] = L'\0';
        const int length = InternalGetWindowText(window, text.get(), capacity);
        if (length < capacity - 1) {
            return wstring(text.get());
        }
    }
    return wstring();
}

TopmostForGrab::TopmostForGrab(HWND window, bool wanted)
    : window(wanted && window != nullptr && !IsTopmost(window) ? window : nullptr)
{
    if (this->window == nullptr) {
        return;
    }
    SetWindowPos(this->window, HWND_TOPMOST, 0, 0, 0, 0, NoWait);
    const DWORD start = GetTickCount();
    while (!IsTopmost(this->window) && GetTickCount() - start < WaitLimit &&
           !IsHungAppWindow(this->window)) {
        Sleep(10);
    }
}

TopmostForGrab::~TopmostForGrab()
{
    if (window != nullptr) {
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, NoWait);
    }
}
