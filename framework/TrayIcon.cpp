/*
 * Keeps one notification icon in step with a single NOTIFYICONDATAW, which serves both to add the
 * icon and to identify it for deletion.
 */
#include "framework/TrayIcon.h"

TrayIcon::TrayIcon()
{
    Reset();
}

TrayIcon::~TrayIcon()
{
    Remove();
}

void TrayIcon::Reset()
{
    ZeroMemory(&data, sizeof(data));
    data.cbSize = sizeof(NOTIFYICONDATAW);
}

bool TrayIcon::Add(HWND window, HICON icon, const wchar_t* tip)
{
    // Must come before Reset, which wipes the window and id that identify the old icon. With no
    // icon shown the call merely fails, and its result is ignored.
    Shell_NotifyIconW(NIM_DELETE, &data);
    Reset();
    if (window == nullptr || icon == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    data.hWnd = window;
    data.uID = IconId;
    data.uCallbackMessage = NotifyMessage;
    data.hIcon = icon;
    data.uFlags = NIF_MESSAGE | NIF_ICON;
    if (tip != nullptr) {
        data.uFlags |= NIF_TIP;
        lstrcpynW(data.szTip, tip, ARRAYSIZE(data.szTip));
    }
    return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

bool TrayIcon::Remove()
{
    bool removed = Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
    Reset();
    return removed;
}
