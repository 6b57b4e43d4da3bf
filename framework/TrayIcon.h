#pragma once
#include <windows.h>
#include <shellapi.h>

// The program's one notification-area icon (id 1). Failures are reported by the result false
// with the system error left set, never raised.
class TrayIcon {
public:
    // The message the icon sends to its window.
    static constexpr UINT NotifyMessage = 0x8001;
    static constexpr UINT IconId = 1;

    TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;
    // Deletes the icon.
    virtual ~TrayIcon();

    // Deletes any icon shown before, then adds one for window with icon and, unless it is
    // null, the tip cut to 127 characters. A null window or icon: false with error 87.
    bool Add(HWND window, HICON icon, const wchar_t* tip);
    // Deletes the icon; false when there was none to delete.
    bool Remove();

    // What the shell was last given; all zero but cbSize while no icon is shown.
    const NOTIFYICONDATAW& Data() const { return data; }

private:
    void Reset();

    NOTIFYICONDATAW data;
};
