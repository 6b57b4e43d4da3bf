/*
 * Supplies the windows the control tests work in: a top-level parent made on first use, and
 * recorder children that collect WM_COMMAND. A CommandRecorder stores its address in its window's
 * user data, where RecorderProc finds it and appends each command for Count to search. The
 * recorder's constructor calls TestParent, so the parent exists before any recorder does.
 */
#include "TestParent.h"

namespace {

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

const wchar_t* RegisterTestClass(const wchar_t* name, WNDPROC proc)
{
    WNDCLASSEXW wc = {sizeof(wc)};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour is given in place of a brush handle by adding 1 to its index.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
    return name;
}

HWND TestParent()
{
    // The initialiser runs on the first call only; later calls return the same window, which
    // nothing here destroys.
    static HWND parent = [] {
        INITCOMMONCONTROLSEX init = {sizeof(init), 0xFF};
        InitCommonControlsEx(&init);
        RegisterTestClass(L"QvControlParent", ParentProc);
        // WS_SYSMENU keeps Wine from waiting on the window when the exe ends.
        HWND window = CreateWindowExW(0, L"QvControlParent", L"controls", WS_OVERLAPPEDWINDOW,
                                      0, 0, 640, 480, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        return window;
    }();
    return parent;
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

namespace {

LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        auto* recorder =
            reinterpret_cast<CommandRecorder*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // The pointer is null while CreateWindowExW is still running and again once the destructor
        // has cleared it; commands arriving then are dropped.
        if (recorder != nullptr) {
            recorder->commands.push_back(
                {LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

CommandRecorder::CommandRecorder(int width, int height)
{
    static const wchar_t* className = RegisterTestClass(L"QvCommandRecorder", RecorderProc);
    window = CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE, 0, 0, width,
                             height, TestParent(), nullptr, GetModuleHandleW(nullptr), nullptr);
    // The window now holds this object's address, so a recorder must not be copied or moved while
    // its window exists.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CommandRecorder::~CommandRecorder()
{
    // Cleared before the window goes, so that a command sent by a child during DestroyWindow does
    // not reach an object that is being destroyed.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

int CommandRecorder::Count(WORD id, WORD code) const
{
    int n = 0;
    for (const Command& command : commands) {
        if (command.id == id && command.code == code) {
            ++n;
        }
    }
    return n;
}
