// A helper for the end-to-end scripts, run under Wine:
//   qvtestwin show X Y W H TITLE   shows a window with a known pattern until it is closed
//   qvtestwin nested X Y W H TITLE the same with a child window at (30, 20) of 80 x 50 in the
//                                  inverted pattern
//   qvtestwin drops X Y W H TITLE  shows a window that takes dropped files; prints the first
//                                  drop's file count and paths, then ends
//   qvtestwin slow X Y W H TITLE   as show, but every paint first sleeps 150 ms (a window that
//                                  is slow to repaint what was over it)
//   qvtestwin typing X Y W H TITLE shows a pale window that draws the text typed into it
//                                  (Backspace takes the last letter away) under the label
//                                  "Password:", and keeps the text in a hidden child for
//                                  `texts` to read
//   qvtestwin exstyle TITLE        prints the extended style of that window in hex
//   qvtestwin close TITLE          closes it
//   qvtestwin topmost TITLE        makes it topmost
//   qvtestwin hang TITLE SECONDS   makes that window's thread sleep SECONDS, answering nothing
//                                  (a hung program), from the moment it takes the message
//   qvtestwin inspect CLASS TITLE  prints key=value lines about that top-level window: its
//                                  rectangle, extended style, visibility, enabled state, the
//                                  text of its status bar's first part, the enabled state of
//                                  toolbar commands 1001 and 1003, the view's rectangle,
//                                  whether its thread has the mouse captured, the last active
//                                  pop-up, the foreground window's class, the work area and DPI,
//                                  its owner's class, whether the clipboard lists CF_DIB
//                                  and its toolbar buttons' size, the tool band's pressed
//                                  button (its command) and whether the band is shown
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
//   qvtestwin endurance TITLE ROUNDS PROBE  sends the program's main window titled TITLE
//                                  ROUNDS rounds of ten commands (three times a whole-screen
//                                  capture, an effect and a copy, then a quick save), each
//                                  waited for, and prints the process's GDI and USER objects,
//                                  kernel handles and memory at the start, every 100 commands
//                                  and at the end; PROBE is qvprobe.dll, which counts objects
//                                  inside the process where GetGuiResources reads 0; then
//                                  ends the program
//   qvtestwin probe TITLE PROBE FUNCTION  calls FUNCTION of qvprobe.dll (PROBE) inside the
//                                  process of the window titled TITLE, with that window as its
//                                  parameter, and prints what it returns
//   qvtestwin closebox CLASS TITLE prints the screen position "x y" of the middle of that
//                                  window's close box
//   qvtestwin post CLASS TITLE MESSAGE WPARAM LPARAM [CHILD]  posts the message (numbers in C
//                                  notation) to that window, or to its child of id CHILD, as
//                                  another program can
//   qvtestwin move CLASS TITLE X Y W H  moves and sizes that window
#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>
#include <psapi.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "resources/resource.h"

static bool slowPaint = false;

static LRESULT CALLBACK PatternProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        if (slowPaint) {
            Sleep(150);
        }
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
    if (message == WM_APP) {
        Sleep(static_cast<DWORD>(wParam) * 1000);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The typing window's text, drawn in a face and size of its own, and mirrored in a hidden child.
static wchar_t typed[256];
static HWND typedMirror;

static LRESULT CALLBACK TypingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CHAR) {
        int length = lstrlenW(typed);
        if (wParam == VK_BACK && length > 0) {
            typed[length - 1] = L'\0';
        } else if (wParam >= L' ' && length + 1 < 256) {
            typed[length] = static_cast<wchar_t>(wParam);
            typed[length + 1] = L'\0';
        }
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        SetWindowTextW(typedMirror, typed);
        return 0;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        // A pale gradient, so that what covers the text takes colours from around it.
        for (int y = 0; y < client.bottom; y += 4) {
            for (int x = 0; x < client.right; x += 4) {
                RECT cell = {x, y, x + 4, y + 4};
                HBRUSH brush = CreateSolidBrush(RGB(170 + x * 85 / (client.right + 1), 205 + y * 50 / (client.bottom + 1),
                                                    255 - x * 110 / (client.right + 1)));
                FillRect(dc, &cell, brush);
                DeleteObject(brush);
            }
        }
        HFONT font = CreateFontW(-24, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"DejaVu Sans");
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(96, 96, 96));
        TextOutW(dc, 12, 8, L"Password:", 9);
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutW(dc, 12, 46, typed, lstrlenW(typed));
        SelectObject(dc, old);
        DeleteObject(font);
        EndPaint(window, &paint);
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

// ---------------------------------------------------------------- endurance

// One row of SystemHandleInformation: every open kernel handle of the system with its process.
struct SystemHandleEntry {
    ULONG process;
    BYTE objectType;
    BYTE flags;
    USHORT handle;
    void* object;
    ACCESS_MASK access;
};

typedef LONG(WINAPI* QuerySystemInformation)(ULONG, void*, ULONG, ULONG*);

// The kernel handles of the process as the system's handle list shows them, for a system
// whose GetProcessHandleCount reads 0 (Wine's).
static DWORD ListedHandles(DWORD process)
{
    static QuerySystemInformation query = reinterpret_cast<QuerySystemInformation>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation"));
    static std::vector<BYTE> buffer(1 << 20);
    if (query == nullptr) {
        return 0;
    }
    const ULONG SystemHandleInformation = 16;
    const LONG InfoLengthMismatch = static_cast<LONG>(0xC0000004);
    LONG status;
    while ((status = query(SystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), nullptr)) ==
           InfoLengthMismatch) {
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0) {
        return 0;
    }
    const ULONG count = *reinterpret_cast<ULONG*>(buffer.data());
    const SystemHandleEntry* entries = reinterpret_cast<SystemHandleEntry*>(buffer.data() + sizeof(void*));
    DWORD mine = 0;
    for (ULONG i = 0; i < count; ++i) {
        mine += entries[i].process == process ? 1 : 0;
    }
    return mine;
}

// Runs function(parameter) on a new thread of the process; its exit code.
static DWORD CallInProcess(HANDLE process, const void* function, void* parameter)
{
    HANDLE thread = CreateRemoteThread(process, nullptr, 0,
                                       reinterpret_cast<LPTHREAD_START_ROUTINE>(const_cast<void*>(function)),
                                       parameter, 0, nullptr);
    if (thread == nullptr) {
        return 0;
    }
    DWORD code = 0;
    if (WaitForSingleObject(thread, 120000) != WAIT_OBJECT_0 || !GetExitCodeThread(thread, &code)) {
        code = 0;
    }
    CloseHandle(thread);
    return code;
}

// The probe's two counters, loaded into the process; null where it could not be loaded.
struct Probe {
    const void* gdiObjects = nullptr;
    const void* userObjects = nullptr;
};

// The address of the probe's function in the process, loading the probe there; null where it
// cannot be loaded.
static const void* RemoteProbeFunction(HANDLE process, const wchar_t* path, const char* name)
{
    HMODULE local = LoadLibraryW(path);
    const SIZE_T bytes = (lstrlenW(path) + 1) * sizeof(wchar_t);
    void* remotePath = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
    const FARPROC function = local != nullptr ? GetProcAddress(local, name) : nullptr;
    if (function == nullptr || remotePath == nullptr || !WriteProcessMemory(process, remotePath, path, bytes, nullptr)) {
        return nullptr;
    }
    const void* loadLibrary = reinterpret_cast<const void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW"));
    const UINT_PTR remote = CallInProcess(process, loadLibrary, remotePath);
    VirtualFreeEx(process, remotePath, 0, MEM_RELEASE);
    if (remote == 0) {
        return nullptr;
    }
    return reinterpret_cast<const void*>(remote + reinterpret_cast<UINT_PTR>(function) - reinterpret_cast<UINT_PTR>(local));
}

static Probe LoadProbe(HANDLE process, const wchar_t* path)
{
    Probe probe;
    probe.gdiObjects = RemoteProbeFunction(process, path, "QvProbeGdiObjects");
    probe.userObjects = RemoteProbeFunction(process, path, "QvProbeUserObjects");
    return probe;
}

static void PrintFigures(const char* when, int commands, HANDLE process, DWORD processId, const Probe& probe)
{
    DWORD handles = 0;
    GetProcessHandleCount(process, &handles);
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    printf("%-6s %8d %8lu %8lu %8lu %8lu %8lu %8lu %10lu %10lu %10lu\n", when, commands,
           GetGuiResources(process, GR_GDIOBJECTS), GetGuiResources(process, GR_USEROBJECTS),
           probe.gdiObjects != nullptr ? CallInProcess(process, probe.gdiObjects, nullptr) : 0,
           probe.userObjects != nullptr ? CallInProcess(process, probe.userObjects, nullptr) : 0, handles,
           ListedHandles(processId), static_cast<unsigned long>(memory.PrivateUsage / 1024),
           static_cast<unsigned long>(memory.PagefileUsage / 1024),
           static_cast<unsigned long>(memory.WorkingSetSize / 1024));
    fflush(stdout);
}

static HWND FindBox(const wchar_t* title)
{
    return FindWindowW(L"#32770", title);
}

// Sends the command and waits until it has run; false when it failed (a warning box, which is
// closed) or did not end.
static bool RunCommand(HWND window, const wchar_t* title, WORD id)
{
    DWORD_PTR result = 0;
    const bool answered = SendMessageTimeoutW(window, WM_COMMAND, MAKEWPARAM(id, 1), 0, SMTO_NORMAL, 60000, &result) != 0;
    HWND box = FindBox(title);
    if (box != nullptr) {
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        for (int i = 0; i < 500 && IsWindow(box); ++i) {
            Sleep(20);
        }
        return false;
    }
    if (!answered) {
        return false;
    }
    if (id == ID_CAPTURE_SCREEN) {
        // The window comes back after the grab through a posted message.
        for (int i = 0; i < 3000 && !IsWindowVisible(window); ++i) {
            Sleep(10);
        }
        return IsWindowVisible(window) != FALSE;
    }
    return true;
}

static int Endurance(const wchar_t* title, int rounds, const wchar_t* probePath)
{
    HWND window = FindWindowW(nullptr, title);
    DWORD processId = 0;
    if (window == nullptr || GetWindowThreadProcessId(window, &processId) == 0) {
        return 2;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION |
                                     PROCESS_CREATE_THREAD,
                                 FALSE, processId);
    if (process == nullptr) {
        return 3;
    }
    const Probe probe = LoadProbe(process, probePath);
    const WORD effects[] = {ID_EFFECT_FLIPH,   ID_EFFECT_FLIPV,  ID_EFFECT_ROTATERIGHT, ID_EFFECT_ROTATELEFT, ID_EFFECT_TRIM,
                            ID_EFFECT_SHARPEN, ID_EFFECT_SOFTEN, ID_EFFECT_GRAYSCALE,   ID_EFFECT_EQUALIZE};
    printf("%-6s %8s %8s %8s %8s %8s %8s %8s %10s %10s %10s\n", "", "commands", "GDI", "USER", "GDI-in", "USER-in",
           "handles", "listed", "privateKiB", "pagefileKiB", "wsetKiB");
    PrintFigures("start", 0, process, processId, probe);
    int commands = 0, failed = 0, captures = 0, effectsRun = 0, copies = 0, saves = 0;
    const DWORD start = GetTickCount();
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 3; ++i) {
            failed += RunCommand(window, title, ID_CAPTURE_SCREEN) ? 0 : 1;
            failed += RunCommand(window, title, effects[(round * 3 + i) % 9]) ? 0 : 1;
            failed += RunCommand(window, title, ID_IMAGE_COPY) ? 0 : 1;
            captures++, effectsRun++, copies++;
        }
        failed += RunCommand(window, title, ID_FILE_QUICKSAVE) ? 0 : 1;
        saves++;
        commands += 10;
        if (commands % 100 == 0 || round + 1 == rounds) {
            PrintFigures(round + 1 == rounds ? "end" : "", commands, process, processId, probe);
        }
    }
    printf("captures %d, effects %d, copies %d, quick saves %d, failed %d, %lu s\n", captures, effectsRun, copies,
           saves, failed, (GetTickCount() - start) / 1000);
    CloseHandle(process);
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(ID_FILE_EXIT, 0), 0);
    return failed == 0 ? 0 : 4;
}

int wmain(int argc, wchar_t** argv)
{
    bool drops = argc >= 7 && lstrcmpW(argv[1], L"drops") == 0;
    bool nested = argc >= 7 && lstrcmpW(argv[1], L"nested") == 0;
    slowPaint = argc >= 7 && lstrcmpW(argv[1], L"slow") == 0;
    if (drops || nested || slowPaint || (argc >= 7 && lstrcmpW(argv[1], L"show") == 0)) {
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
    if (argc >= 7 && lstrcmpW(argv[1], L"typing") == 0) {
        // The pattern window's class, so that `close` and `inspect` find it by its title.
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = TypingProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QvTestPattern";
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&windowClass);
        HWND window = CreateWindowExW(0, L"QvTestPattern", argv[6], WS_POPUP | WS_SYSMENU | WS_VISIBLE, _wtoi(argv[2]),
                                      _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]), nullptr, nullptr,
                                      windowClass.hInstance, nullptr);
        if (window == nullptr) {
            return 2;
        }
        typedMirror = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 0, 0, window, reinterpret_cast<HMENU>(1),
                                      windowClass.hInstance, nullptr);
        SetForegroundWindow(window);
        UpdateWindow(window);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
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
    if (argc >= 4 && lstrcmpW(argv[1], L"hang") == 0) {
        HWND window = FindWindowW(L"QvTestPattern", argv[2]);
        if (window == nullptr) {
            return 2;
        }
        return PostMessageW(window, WM_APP, static_cast<WPARAM>(_wtoi(argv[3])), 0) ? 0 : 3;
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
        wchar_t ownerClass[256] = {};
        char ownerUtf8[3 * 256] = {};
        GetClassNameW(GetWindow(window, GW_OWNER), ownerClass, 256);
        WideCharToMultiByte(CP_UTF8, 0, ownerClass, -1, ownerUtf8, sizeof ownerUtf8, nullptr, nullptr);
        printf("ownerclass=%s\nclipboarddib=%d\n", ownerUtf8, IsClipboardFormatAvailable(CF_DIB) ? 1 : 0);
        HWND rebar = FindWindowExW(window, nullptr, L"ReBarWindow32", nullptr);
        HWND toolbar = FindWindowExW(rebar != nullptr ? rebar : window, nullptr, L"ToolbarWindow32", nullptr);
        if (toolbar != nullptr) {
            printf("save=%d\nprint=%d\ntoolbarvisible=%d\n", SendMessageW(toolbar, TB_ISBUTTONENABLED, 1001, 0) ? 1 : 0,
                   SendMessageW(toolbar, TB_ISBUTTONENABLED, 1003, 0) ? 1 : 0, IsWindowVisible(toolbar) ? 1 : 0);
            const LRESULT button = SendMessageW(toolbar, TB_GETBUTTONSIZE, 0, 0);
            printf("toolbarbutton=%dx%d\n", LOWORD(button), HIWORD(button));
        }
        HWND band = rebar != nullptr ? GetDlgItem(rebar, 105) : nullptr;
        if (band != nullptr) {
            int pressed = 0;
            for (int id = ID_TOOL_SELECT; id <= ID_TOOL_LAST; ++id) {
                pressed = SendMessageW(band, TB_ISBUTTONCHECKED, id, 0) ? id : pressed;
            }
            printf("tool=%d\ntoolbandvisible=%d\n", pressed, IsWindowVisible(band) ? 1 : 0);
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
        // The toolbar that holds the command: the first one, or the tool band.
        HWND toolbar = FindWindowExW(rebar != nullptr ? rebar : window, nullptr, L"ToolbarWindow32", nullptr);
        while (toolbar != nullptr && SendMessageW(toolbar, TB_COMMANDTOINDEX, _wtoi(argv[4]), 0) < 0) {
            toolbar = FindWindowExW(rebar != nullptr ? rebar : window, toolbar, L"ToolbarWindow32", nullptr);
        }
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
    if (argc >= 5 && lstrcmpW(argv[1], L"probe") == 0) {
        HWND window = FindWindowW(nullptr, argv[2]);
        DWORD processId = 0;
        if (window == nullptr || GetWindowThreadProcessId(window, &processId) == 0) {
            return 2;
        }
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_VM_WRITE |
                                         PROCESS_VM_OPERATION | PROCESS_CREATE_THREAD,
                                     FALSE, processId);
        if (process == nullptr) {
            return 3;
        }
        char name[64] = {};
        WideCharToMultiByte(CP_UTF8, 0, argv[4], -1, name, sizeof name, nullptr, nullptr);
        const void* function = RemoteProbeFunction(process, argv[3], name);
        const DWORD result = function != nullptr ? CallInProcess(process, function, window) : 0;
        CloseHandle(process);
        if (function == nullptr) {
            return 4;
        }
        printf("%lu\n", static_cast<unsigned long>(result));
        return 0;
    }
    if (argc >= 4 && lstrcmpW(argv[1], L"closebox") == 0) {
        HWND window = FindWindowW(AnyOr(argv[2]), AnyOr(argv[3]));
        RECT rect = {};
        if (window == nullptr || !GetWindowRect(window, &rect)) {
            return 2;
        }
        // Where the window itself answers "close box", along the middle of its caption.
        const LONG y = rect.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
        LONG first = -1;
        LONG last = -1;
        for (LONG x = rect.right - 1; x > rect.right - 120 && x > rect.left; --x) {
            if (SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
                last = last < 0 ? x : last;
                first = x;
            } else if (last >= 0) {
                break;
            }
        }
        if (first < 0) {
            return 3;
        }
        printf("%ld %ld\n", (first + last) / 2, y);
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
    if (argc >= 5 && lstrcmpW(argv[1], L"endurance") == 0) {
        return Endurance(argv[2], _wtoi(argv[3]), argv[4]);
    }
    if (argc >= 8 && lstrcmpW(argv[1], L"move") == 0) {
        HWND window = FindWindowW(AnyOr(argv[2]), AnyOr(argv[3]));
        if (window == nullptr) {
            return 2;
        }
        return SetWindowPos(window, nullptr, _wtoi(argv[4]), _wtoi(argv[5]), _wtoi(argv[6]), _wtoi(argv[7]),
                            SWP_NOZORDER | SWP_NOACTIVATE)
                   ? 0
                   : 3;
    }
    if (argc >= 7 && lstrcmpW(argv[1], L"post") == 0) {
        HWND window = FindWindowW(AnyOr(argv[2]), AnyOr(argv[3]));
        // An eighth argument: to the window's child of that id instead.
        if (window != nullptr && argc >= 8) {
            window = GetDlgItem(window, _wtoi(argv[7]));
        }
        if (window == nullptr) {
            return 2;
        }
        return PostMessageW(window, static_cast<UINT>(wcstoul(argv[4], nullptr, 0)),
                            static_cast<WPARAM>(wcstoul(argv[5], nullptr, 0)),
                            static_cast<LPARAM>(wcstoul(argv[6], nullptr, 0)))
                   ? 0
                   : 3;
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
