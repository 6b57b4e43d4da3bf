// A helper for the end-to-end scripts, run under Wine:
//   qvtestwin show X Y W H TITLE   shows a window with a known pattern until it is closed
//   qvtestwin nested X Y W H TITLE the same with a child window at (30, 20) of 80 x 50 in the
//                                  inverted pattern
//   qvtestwin drops X Y W H TITLE  shows a window that takes dropped files; prints the first
//                                  drop's file count and paths, then ends
//   qvtestwin exstyle TITLE        prints the extended style of that window in hex
//   qvtestwin close TITLE          closes it
//   qvtestwin topmost TITLE        makes it topmost
//   qvtestwin inspect CLASS TITLE  prints key=value lines about that top-level window: its
//                                  rectangle, extended style, visibility, enabled state, the
//                                  text of its status bar's first part, the enabled state of
//                                  toolbar commands 1001 and 1003, the view's rectangle,
//                                  whether its thread has the mouse captured, the last active
//                                  pop-up, the foreground window's class, the work area and DPI
//   qvtestwin texts CLASS TITLE    prints "id text" for every child window of that window
//   qvtestwin button CLASS TITLE ID  prints the screen position "x y" of the middle of the
//                                  toolbar button with command ID in that window
//   (CLASS or TITLE "-" matches any)
//   qvtestwin sleep SECONDS        does nothing for that long (keeps the wine server running)
//   qvtestwin holdclipboard MS FILE [AFTER]  opens the clipboard, creates FILE once it is
//                                  open, keeps it open for MS milliseconds (counted from when
//                                  the file AFTER appears, if named), then closes it
//   qvtestwin holdfile MS FILE MARKER  opens FILE for reading and writing, shared with
//                                  nobody, creates MARKER, keeps FILE open for MS milliseconds
//   qvtestwin glyphs FACE TEXT     prints how many characters of TEXT the face FACE (as the
//                                  font mapper resolves it) has no glyph for, and the face used
#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>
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
                COLORREF colour = RGB((x * 3) & 0xFF, (y * 5) & 0xFF, ((x + y) / 8 % 2) ? 0xE0 : 0x20);
                HBRUSH brush = CreateSolidBrush(GetParent(window) != nullptr ? colour ^ 0xFFFFFF : colour);
                FillRect(dc, &cell, brush);
                DeleteObject(brush);
            }
        }
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_DROPFILES) {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        printf("%u\n", count);
        for (UINT i = 0; i < count; ++i) {
            wchar_t path[MAX_PATH] = {};
            char utf8[3 * MAX_PATH] = {};
            DragQueryFileW(drop, i, path, MAX_PATH);
            WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof utf8, nullptr, nullptr);
            printf("%s\n", utf8);
        }
        fflush(stdout);
        DragFinish(drop);
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// "-" stands for any class or title.
static const wchar_t* AnyOr(const wchar_t* text)
{
    return lstrcmpW(text, L"-") == 0 ? nullptr : text;
}

static BOOL CALLBACK PrintText(HWND child, LPARAM)
{
    wchar_t text[1024] = {};
    char utf8[3 * 1024] = {};
    SendMessageW(child, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    printf("%d %s\n", GetDlgCtrlID(child), utf8);
    return TRUE;
}

int wmain(int argc, wchar_t** argv)
{
    bool drops = argc >= 7 && lstrcmpW(argv[1], L"drops") == 0;
    bool nested = argc >= 7 && lstrcmpW(argv[1], L"nested") == 0;
    if (drops || nested || (argc >= 7 && lstrcmpW(argv[1], L"show") == 0)) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = PatternProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QvTestPattern";
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&windowClass);
        HWND window = CreateWindowExW(drops ? WS_EX_ACCEPTFILES : 0, L"QvTestPattern", argv[6], WS_POPUP | WS_SYSMENU | WS_VISIBLE,
                                      _wtoi(argv[2]), _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]),
                                      nullptr, nullptr, windowClass.hInstance, nullptr);
        if (window == nullptr) {
            return 2;
        }
        if (nested) {
            CreateWindowExW(0, L"QvTestPattern", L"", WS_CHILD | WS_VISIBLE, 30, 20, 80, 50, window, nullptr,
                            windowClass.hInstance, nullptr);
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
    if (argc >= 4 && lstrcmpW(argv[1], L"inspect") == 0) {
        HWND window = FindWindowW(AnyOr(argv[2]), AnyOr(argv[3]));
        if (window == nullptr) {
            return 2;
        }
        RECT rect = {};
        GetWindowRect(window, &rect);
        RECT work = {};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        HDC screen = GetDC(nullptr);
        int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        printf("rect=%ld,%ld,%ld,%ld\nworkarea=%ld,%ld,%ld,%ld\ndpi=%d\n", rect.left, rect.top, rect.right,
               rect.bottom, work.left, work.top, work.right, work.bottom, dpi);
        // The window's thread holds the mouse capture (a drag in progress).
        GUITHREADINFO thread = {};
        thread.cbSize = sizeof thread;
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
        printf("capture=%d\n", thread.hwndCapture != nullptr ? 1 : 0);
        printf("exstyle=%08lx\nvisible=%d\nenabled=%d\nforeground=%d\n",
               static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE)), IsWindowVisible(window) ? 1 : 0,
               IsWindowEnabled(window) ? 1 : 0, GetForegroundWindow() == window ? 1 : 0);
        // WM_GETTEXT crosses processes; a status bar answers it with its first part.
        HWND status = FindWindowExW(window, nullptr, L"msctls_statusbar32", nullptr);
        if (status != nullptr) {
            wchar_t text[512] = {};
            char utf8[3 * 512] = {};
            SendMessageW(status, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
            WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
            printf("status=%s\nstatusvisible=%d\n", utf8, IsWindowVisible(status) ? 1 : 0);
        }
        HWND view = GetDlgItem(window, 104);
        if (view != nullptr) {
            RECT viewRect = {};
            GetWindowRect(view, &viewRect);
            printf("view=%ld,%ld,%ld,%ld\n", viewRect.left, viewRect.top, viewRect.right, viewRect.bottom);
        }
        HWND popup = GetLastActivePopup(window);
        wchar_t popupTitle[256] = {};
        char popupUtf8[3 * 256] = {};
        GetWindowTextW(popup, popupTitle, 256);
        WideCharToMultiByte(CP_UTF8, 0, popupTitle, -1, popupUtf8, sizeof popupUtf8, nullptr, nullptr);
        printf("popup=%s\n", popup == window ? "" : popupUtf8);
        wchar_t foregroundClass[256] = {};
        char foregroundUtf8[3 * 256] = {};
        GetClassNameW(GetForegroundWindow(), foregroundClass, 256);
        WideCharToMultiByte(CP_UTF8, 0, foregroundClass, -1, foregroundUtf8, sizeof foregroundUtf8, nullptr, nullptr);
        printf("foregroundclass=%s\n", foregroundUtf8);
        HWND rebar = FindWindowExW(window, nullptr, L"ReBarWindow32", nullptr);
        HWND toolbar = FindWindowExW(rebar != nullptr ? rebar : window, nullptr, L"ToolbarWindow32", nullptr);
        if (toolbar != nullptr) {
            printf("save=%d\nprint=%d\ntoolbarvisible=%d\n", SendMessageW(toolbar, TB_ISBUTTONENABLED, 1001, 0) ? 1 : 0,
                   SendMessageW(toolbar, TB_ISBUTTONENABLED, 1003, 0) ? 1 : 0, IsWindowVisible(toolbar) ? 1 : 0);
        }
        return 0;
    }
    if (argc >= 4 && lstrcmpW(argv[1], L"texts") == 0) {
        HWND window = FindWindowW(AnyOr(argv[2]), AnyOr(argv[3]));
        if (window == nullptr) {
            return 2;
        }
        EnumChildWindows(window, PrintText, 0);
        return 0;
    }
    if (argc >= 5 && lstrcmpW(argv[1], L"button") == 0) {
        HWND window = FindWindowW(AnyOr(argv[2]), AnyOr(argv[3]));
        HWND rebar = window != nullptr ? FindWindowExW(window, nullptr, L"ReBarWindow32", nullptr) : nullptr;
        HWND toolbar = FindWindowExW(rebar != nullptr ? rebar : window, nullptr, L"ToolbarWindow32", nullptr);
        if (toolbar == nullptr) {
            return 2;
        }
        // The rectangle comes back through memory of the toolbar's own process.
        DWORD process = 0;
        GetWindowThreadProcessId(toolbar, &process);
        HANDLE target = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
        void* remote = target != nullptr ? VirtualAllocEx(target, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE) : nullptr;
        RECT rect = {};
        bool found = remote != nullptr &&
                     SendMessageW(toolbar, TB_GETRECT, _wtoi(argv[4]), reinterpret_cast<LPARAM>(remote)) != 0 &&
                     ReadProcessMemory(target, remote, &rect, sizeof rect, nullptr);
        if (remote != nullptr) {
            VirtualFreeEx(target, remote, 0, MEM_RELEASE);
        }
        if (target != nullptr) {
            CloseHandle(target);
        }
        if (!found) {
            return 3;
        }
        POINT middle = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        ClientToScreen(toolbar, &middle);
        printf("%ld %ld\n", middle.x, middle.y);
        return 0;
    }
    if (argc >= 4 && lstrcmpW(argv[1], L"holdclipboard") == 0) {
        // The clipboard as a program that is slow with it holds it: open, with nothing changed.
        // Opened for a window: Wine lets a second opener with no window in while the first one
        // also has none.
        HWND owner = CreateWindowExW(0, L"STATIC", L"QvClipboardHolder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        if (owner == nullptr || !OpenClipboard(owner)) {
            return 2;
        }
        HANDLE marker = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (marker != INVALID_HANDLE_VALUE) {
            CloseHandle(marker);
        }
        if (argc >= 5) {
            // At most two minutes for the file to appear.
            for (int i = 0; i < 24000 && GetFileAttributesW(argv[4]) == INVALID_FILE_ATTRIBUTES; ++i) {
                Sleep(5);
            }
        }
        Sleep(static_cast<DWORD>(_wtoi(argv[2])));
        CloseClipboard();
        DestroyWindow(owner);
        return marker != INVALID_HANDLE_VALUE ? 0 : 3;
    }
    if (argc >= 5 && lstrcmpW(argv[1], L"holdfile") == 0) {
        HANDLE file = CreateFileW(argv[3], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return 2;
        }
        HANDLE marker = CreateFileW(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (marker != INVALID_HANDLE_VALUE) {
            CloseHandle(marker);
        }
        Sleep(static_cast<DWORD>(_wtoi(argv[2])));
        CloseHandle(file);
        return marker != INVALID_HANDLE_VALUE ? 0 : 3;
    }
    if (argc >= 3 && lstrcmpW(argv[1], L"sleep") == 0) {
        Sleep(static_cast<DWORD>(_wtoi(argv[2])) * 1000);
        return 0;
    }
    if (argc >= 4 && lstrcmpW(argv[1], L"glyphs") == 0) {
        LOGFONTW face = {};
        face.lfHeight = -12;
        face.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(face.lfFaceName, argv[2], LF_FACESIZE);
        HFONT font = CreateFontIndirectW(&face);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        int length = lstrlenW(argv[3]);
        WORD* indices = new WORD[length + 1];
        int missing = length;
        if (GetGlyphIndicesW(dc, argv[3], length, indices, GGI_MARK_NONEXISTING_GLYPHS) == static_cast<DWORD>(length)) {
            missing = 0;
            for (int i = 0; i < length; ++i) {
                missing += indices[i] == 0xFFFF ? 1 : 0;
            }
        }
        wchar_t used[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, used);
        char usedUtf8[3 * LF_FACESIZE] = {};
        WideCharToMultiByte(CP_UTF8, 0, used, -1, usedUtf8, sizeof usedUtf8, nullptr, nullptr);
        printf("%d %s\n", missing, usedUtf8);
        delete[] indices;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(font);
        return 0;
    }
    return 1;
}
