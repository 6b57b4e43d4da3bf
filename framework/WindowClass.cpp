/*
 * Names a window class, either by reading it from an existing window or by registering a new one.
 * UserWindow::Create later uses the stored name, and classes registered here send their messages
 * to UserWindow::SharedWindowProc.
 */
#include "framework/WindowClass.h"
#include "foundation/Check.h"
#include "framework/Window.h"

namespace {

// Icon 0 selects the system's application icon; a null module means the running program.
HICON LoadClassIcon(HMODULE module, UINT icon)
{
    if (icon == 0) {
        return LoadIconW(nullptr, IDI_APPLICATION);
    }
    return LoadIconW(module != nullptr ? module : GetModuleHandleW(nullptr),
                     MAKEINTRESOURCEW(icon));
}

}  // namespace

WindowClass WindowClass::FromWindow(HWND window)
{
    // Class names have at most 256 characters, and a longer result would be cut to fit the buffer.
    wchar_t buffer[256];
    if (GetClassNameW(window, buffer, 256) == 0) {
        ThrowLastError();
    }
    if (GetClassLongW(window, GCW_ATOM) == 0) {
        ThrowLastError();
    }
    WindowClass result;
    result.name = buffer;
    return result;
}

ATOM WindowClass::Register(const wchar_t* className, UINT menu, HMODULE module, UINT icon,
                           UINT smallIcon)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(WNDCLASSEXW);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = UserWindow::SharedWindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    // The same module that UserWindow::Create passes. The menu is looked up there too, while the
    // icons may come from module.
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = LoadClassIcon(module, icon);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = menu != 0 ? MAKEINTRESOURCEW(menu) : nullptr;
    wc.lpszClassName = className;
    wc.hIconSm = LoadClassIcon(module, smallIcon);
    name = className;
    ATOM atom = RegisterClassExW(&wc);
    if (atom == 0) {
        // Read before name is assigned, since later calls could change the last error.
        DWORD error = GetLastError();
        name = L"";
        throw Exception(error);
    }
    return atom;
}
