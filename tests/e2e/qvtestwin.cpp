// A helper for the end-to-end scripts, run under Wine:
//   qvtestwin show X Y W H TITLE   shows a window with a known pattern until it is closed
//   qvtestwin exstyle TITLE        prints the extended style of that window in hex
//   qvtestwin close TITLE          closes it
//   qvtestwin topmost TITLE        makes it topmost
//   qvtestwin sleep SECONDS        does nothing for that long (keeps the wine server running)
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

static LRESULT CALLBACK PatternProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        // Coloured stripes and a gradient: every pixel of a scaled copy is predictable.
        for (int y = 0; y < client.bottom; y += 8) {
            for (int x = 0; x < client.right; x += 8) {
                RECT cell = {x, y, x + 8, y + 8};
                HBRUSH brush = CreateSolidBrush(RGB((x * 3) & 0xFF, (y * 5) & 0xFF, ((x + y) / 8 % 2) ? 0xE0 : 0x20));
                FillRect(dc, &cell, brush);
                DeleteObject(brush);
            }
        }
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int wmain(int argc, wchar_t** argv)
{
    if (argc >= 7 && lstrcmpW(argv[1], L"show") == 0) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = PatternProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QvTestPattern";
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&windowClass);
        HWND window = CreateWindowExW(0, L"QvTestPattern", argv[6], WS_POPUP | WS_SYSMENU | WS_VISIBLE,
                                      _wtoi(argv[2]), _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]),
                                      nullptr, nullptr, windowClass.hInstance, nullptr);
        if (window == nullptr) {
            return 2;
        }
        SetForegroundWindow(window);
        UpdateWindow(window);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
        return 0;
    }
    if (argc >= 3 && lstrcmpW(argv[1], L"exstyle") == 0) {
        HWND window = FindWindowW(L"QvTestPattern", argv[2]);
        if (window == nullptr) {
            return 2;
        }
        printf("%08lx\n", static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE)));
        return 0;
    }
    if (argc >= 3 && lstrcmpW(argv[1], L"topmost") == 0) {
        HWND window = FindWindowW(L"QvTestPattern", argv[2]);
        if (window == nullptr) {
            return 2;
        }
        return SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) ? 0 : 3;
    }
    if (argc >= 3 && lstrcmpW(argv[1], L"close") == 0) {
        HWND window = FindWindowW(L"QvTestPattern", argv[2]);
        if (window != nullptr) {
            PostMessageW(window, WM_CLOSE, 0, 0);
        }
        return 0;
    }
    if (argc >= 3 && lstrcmpW(argv[1], L"sleep") == 0) {
        Sleep(static_cast<DWORD>(_wtoi(argv[2])) * 1000);
        return 0;
    }
    return 1;
}
