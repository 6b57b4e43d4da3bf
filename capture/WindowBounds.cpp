/*
 * Works out the rectangles a capture uses and decides which windows qualify. Windows drawn by the
 * desktop compositor are measured by asking DWM for the visible frame, the others with
 * GetWindowRect. Window class names tell an application frame from the content window it hosts.
 */
#include "capture/WindowBounds.h"
#include <dwmapi.h>
#include "foundation/Check.h"
#include "framework/WindowClass.h"

namespace {

const wchar_t frameClass[] = L"ApplicationFrameWindow";
const wchar_t contentClass[] = L"Windows.UI.Core.CoreWindow";

}  // namespace

Rect VirtualScreenRect()
{
    int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    // The system gives a size, not far edges: left -1920 with width 3840 gives right 1920. left
    // and top can be negative when a monitor lies left of or above the primary one.
    return Rect(left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                top + GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

Rect IntersectRects(const RECT& a, const RECT& b)
{
    RECT result;
    if (!IntersectRect(&result, &a, &b)) {
        return Rect();
    }
    return Rect(result);
}

Rect WindowBounds(HWND window)
{
    LONG style = GetWindowLongW(window, GWL_STYLE);
    if (style == 0) {
        ThrowLastError();
    }
    BOOL composition = FALSE;
    bool plain = window == GetDesktopWindow() || (style & WS_CHILD) != 0;
    // DWM keeps frame bounds only for composed top-level windows, so child windows and the desktop
    // skip both DWM calls.
    if (!plain) {
        CheckHr(DwmIsCompositionEnabled(&composition));
        plain = !composition;
    }
    RECT rect;
    if (plain) {
        CheckWin32(GetWindowRect(window, &rect));
    } else {
        CheckHr(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &rect, sizeof(rect)));
    }
    return Rect(rect);
}

bool IsCapturableWindow(HWND window)
{
    if (!IsWindowVisible(window)) {
        return false;
    }
    WindowClass windowClass = WindowClass::FromWindow(window);
    if (lstrcmpW(windowClass.name.c_str(), frameClass) == 0) {
        return FindWindowExW(window, nullptr, contentClass, nullptr) != nullptr;
    }
    return lstrcmpW(windowClass.name.c_str(), contentClass) != 0;
}
