// A host for the overlay in the end-to-end scripts and the overlay benchmark, run under Wine:
//   qvoverlay MODE RESULT [repeat]
// makes a hidden owner window and the overlay, starts a selection in MODE (0 region, 1 window,
// 2 element) the way the main window does, writes RESULT.ready once the overlay is shown, and
// appends one line per ended selection to RESULT: "cancelled left top right bottom target",
// target being none, owner, frame, panel, button, desktop or other, followed by " held" when
// the overlay still holds the mouse capture. Without "repeat" it ends
// after the first selection; with it, a click on the owner window starts the next one.
// In modes 1 and 2 (and with "repeat") the owner window is shown at (800, 500), 200 × 150; in
// modes 1 and 2 a frame window is shown at (300, 200), 400 × 300, holding a panel at (50, 50),
// 200 × 150, holding a button at (20, 20), 100 × 60.
#include <windows.h>
#include <stdio.h>
#include "capture/CaptureWindow.h"
#include "framework/WindowClass.h"

namespace {

CaptureWindow* overlay = nullptr;
int mode = 0;
bool repeat = false;
const wchar_t* resultPath = nullptr;
HWND owner = nullptr;
HWND frame = nullptr;
HWND panel = nullptr;
HWND button = nullptr;

const char* TargetName(HWND target)
{
    if (target == nullptr) return "none";
    if (target == owner) return "owner";
    if (target == frame) return "frame";
    if (target == panel) return "panel";
    if (target == button) return "button";
    if (target == GetDesktopWindow()) return "desktop";
    return "other";
}

void Append(const wchar_t* path, const char* text)
{
    FILE* file = _wfopen(path, L"ab");
    if (file != nullptr) {
        fputs(text, file);
        fclose(file);
    }
}

void StartSelection()
{
    overlay->Move(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                  GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    overlay->Send(CaptureWindow::CaptureMessage, WPARAM(mode), 0);
    ShowWindow(overlay->GetHandle(), SW_SHOW);
    SetForegroundWindow(overlay->GetHandle());
    SetFocus(overlay->GetHandle());
    UpdateWindow(overlay->GetHandle());
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        COLORREF colour = window == owner ? RGB(40, 160, 40)
                        : window == frame ? RGB(200, 60, 60)
                        : window == panel ? RGB(60, 60, 200)
                                          : RGB(230, 200, 40);
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(window, &paint);
        return 0;
    }
    if (window == owner && message == CaptureWindow::CaptureMessage) {
        const Rect& r = overlay->captureRect;
        char line[200];
        // A selection that has ended holds no mouse capture any more.
        const bool held = GetCapture() == overlay->GetHandle();
        wsprintfA(line, "%d %ld %ld %ld %ld %s%s\n", overlay->cancelled ? 1 : 0, r.left, r.top,
                  r.right, r.bottom, TargetName(overlay->targetWindow), held ? " held" : "");
        Append(resultPath, line);
        if (!repeat) {
            PostQuitMessage(0);
        }
        return 0;
    }
    if (window == owner && message == WM_LBUTTONUP && repeat && !IsWindowVisible(overlay->GetHandle())) {
        StartSelection();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND Plain(DWORD style, int x, int y, int width, int height, HWND parent)
{
    return CreateWindowExW(0, L"QvOverlayPlain", L"", style, x, y, width, height, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        return 2;
    }
    mode = _wtoi(argv[1]);
    resultPath = argv[2];
    repeat = argc >= 4 && lstrcmpW(argv[3], L"repeat") == 0;
    OleInitialize(nullptr);
    try {
        WNDCLASSW plainClass = {};
        plainClass.lpfnWndProc = PlainProc;
        plainClass.hInstance = GetModuleHandleW(nullptr);
        plainClass.lpszClassName = L"QvOverlayPlain";
        plainClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&plainClass);
        const bool showOwner = mode != 0 || repeat;
        owner = Plain(WS_POPUP, 800, 500, 200, 150, nullptr);
        if (mode != 0) {
            frame = Plain(WS_POPUP, 300, 200, 400, 300, nullptr);
            panel = Plain(WS_CHILD | WS_VISIBLE, 50, 50, 200, 150, frame);
            button = Plain(WS_CHILD | WS_VISIBLE, 20, 20, 100, 60, panel);
            ShowWindow(frame, SW_SHOWNOACTIVATE);
            UpdateWindow(frame);
        }
        if (showOwner) {
            ShowWindow(owner, SW_SHOWNOACTIVATE);
            UpdateWindow(owner);
        }

        const bool composition = DComp2d::CompositionAvailable();
        UserWindowClass overlayClass;
        overlayClass.Register(L"CaptureWindow", 0, nullptr, 0, 0);
        CaptureWindow window;
        overlay = &window;
        window.Create(DComp2d::RendererExStyle(), overlayClass, L"", WS_POPUP,
                      GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0,
                      0);
        window.ownerWindow = owner;
        StartSelection();

        wchar_t readyPath[MAX_PATH];
        wsprintfW(readyPath, L"%s.ready", resultPath);
        Append(readyPath, composition ? "composition\n" : "frame buffer\n");

        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        overlay = nullptr;
    } catch (const Exception& failure) {
        char line[64];
        wsprintfA(line, "exception %08lx\n", failure.code);
        Append(resultPath, line);
        return 1;
    }
    return 0;
}
