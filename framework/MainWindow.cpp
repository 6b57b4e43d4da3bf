#include "framework/MainWindow.h"

bool MainWindow::AddHotKey(int id, UINT modifiers, UINT virtualKey)
{
    HWND window = LiveHandle();
    hotKeys.add(id);
    if (RegisterHotKey(window, id, modifiers, virtualKey)) {
        return true;
    }
    // A failed removal raises; the entry must not stay behind to be unregistered later.
    hotKeys.removeAt(hotKeys.count() - 1);
    return false;
}

LRESULT MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        for (int i = 0; i < hotKeys.count(); ++i) {
            UnregisterHotKey(window, hotKeys.get(i));
        }
        hotKeys.clear();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
