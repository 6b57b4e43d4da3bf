// The main window in this process (the exe carries the program's resources): what its menu
// shows when it opens, for an empty document and for one with an image, with and without a
// device-independent bitmap on the clipboard; its layout, units and delays at 96 and 144 dpi
// (a DPI change sent as the system sends it); what a new image keeps; the tray and tool tips.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <cmath>
#include <string>
#include "app/MyApp.h"
#include "app/MyMainWindow.h"
#include "framework/WindowClass.h"
#include "resources/resource.h"

namespace {

// Puts text only, or a DIB of width x height (2 x 2 unless given), on the clipboard.
void SetClipboard(bool dib, LONG width = 2, LONG height = 2)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (dib) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + 4 * width * height);
        BITMAPINFOHEADER* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
        header->biSize = sizeof(BITMAPINFOHEADER);
        header->biWidth = width;
        header->biHeight = height;
        header->biPlanes = 1;
        header->biBitCount = 32;
        GlobalUnlock(block);
        SetClipboardData(CF_DIB, block);
    } else {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
        lstrcpyW(static_cast<wchar_t*>(GlobalLock(block)), L"text");
        GlobalUnlock(block);
        SetClipboardData(CF_UNICODETEXT, block);
    }
    CloseClipboard();
}

// Counts the dialogs and boxes this thread tries to create while it lives, and refuses them,
// so that a warning box fails at once rather than waiting for a user.
class BoxWatch {
public:
    BoxWatch() : hook(SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId())) { current = this; }
    ~BoxWatch()
    {
        UnhookWindowsHookEx(hook);
        current = nullptr;
    }
    int boxes = 0;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_CREATEWND && current != nullptr) {
            wchar_t name[16] = {};
            GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16);
            if (lstrcmpW(name, L"#32770") == 0) {
                ++current->boxes;
                return 1;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static BoxWatch* current;
    HHOOK hook;
};
BoxWatch* BoxWatch::current = nullptr;

bool ClipboardHolds(UINT format)
{
    return IsClipboardFormatAvailable(format) != FALSE;
}

class MainWindowMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application::current = &app;
        // A class stays registered for the process: the first test registers it.
        if (!GetClassInfoExW(GetModuleHandleW(nullptr), app.applicationName.c_str(), &registered)) {
            mainClass.Register(app.applicationName.c_str(), IDR_MAINMENU, nullptr, IDI_PROGRAM, IDI_PROGRAM);
        }
        mainClass.name = app.applicationName;
        window.Create(0, mainClass, app.applicationName.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 444, 333);
        ASSERT_NE(window.GetHandle(), nullptr);
    }
    void TearDown() override
    {
        window.Destroy();
        Application::current = nullptr;
    }
    bool Grayed(UINT id)
    {
        SendMessageW(window.GetHandle(), WM_INITMENU, 0, 0);
        return (GetMenuState(GetMenu(window.GetHandle()), id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }
    // The one item among first..last with the radio mark once the menu opens, or 0.
    UINT Marked(UINT first, UINT last)
    {
        SendMessageW(window.GetHandle(), WM_INITMENU, 0, 0);
        UINT found = 0;
        for (UINT id = first; id <= last; ++id) {
            if (GetMenuState(GetMenu(window.GetHandle()), id, MF_BYCOMMAND) & MF_CHECKED) {
                EXPECT_EQ(found, 0u) << "two marks, " << found << " and " << id;
                found = id;
            }
        }
        return found;
    }
    void Command(int id) { SendMessageW(window.GetHandle(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    HWND Child(int id) { return GetDlgItem(window.GetHandle(), id); }
    // A child's rectangle in the main window's client coordinates.
    RECT ChildRect(HWND child)
    {
        RECT rect = {};
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, window.GetHandle(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    // The DPI change as the system sends it, with the window's rectangle as the suggestion.
    void ChangeDpi(int dpi)
    {
        RECT rect = {};
        GetWindowRect(window.GetHandle(), &rect);
        SendMessageW(window.GetHandle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&rect));
    }
    std::wstring StatusText(int part)
    {
        wchar_t text[256] = {};
        SendMessageW(Child(MyMainWindow::StatusbarId), SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text));
        return text;
    }
    // The view's canvas: the image's size on the screen, for an image the view shows whole.
    SIZE ShownSize()
    {
        HWND canvas = FindWindowExW(Child(MyMainWindow::ViewId), nullptr, L"Static", nullptr);
        RECT rect = {};
        GetWindowRect(canvas, &rect);
        return SIZE{rect.right - rect.left, rect.bottom - rect.top};
    }

    MyApp app;
    WNDCLASSEXW registered = {sizeof registered};
    WindowClass mainClass;
    MyMainWindow window;
};

TEST_F(MainWindowMenu, PasteIsGrayedWithoutADibAndTheImageCommandsWithoutAnImage)
{
    SetClipboard(false);
    EXPECT_TRUE(Grayed(ID_IMAGE_PASTE));
    EXPECT_TRUE(Grayed(ID_IMAGE_COPY));
    EXPECT_TRUE(Grayed(ID_FILE_SAVEAS));
    EXPECT_FALSE(Grayed(ID_CAPTURE_SCREEN));

    SetClipboard(true);
    EXPECT_FALSE(Grayed(ID_IMAGE_PASTE));
    // The paste puts the clipboard's image into the document.
    SendMessageW(window.GetHandle(), WM_COMMAND, ID_IMAGE_PASTE, 0);
    EXPECT_FALSE(Grayed(ID_IMAGE_COPY));
    EXPECT_FALSE(Grayed(ID_FILE_PRINT));

    // Text only again: paste is grayed, the image and its commands stay.
    SetClipboard(false);
    EXPECT_TRUE(Grayed(ID_IMAGE_PASTE));
    SendMessageW(window.GetHandle(), WM_COMMAND, ID_IMAGE_PASTE, 0);
    EXPECT_FALSE(Grayed(ID_IMAGE_COPY));
}

TEST_F(MainWindowMenu, CopyWithoutAnImageDoesNothingFromTheMenuOrTheAccelerator)
{
    SetClipboard(false);
    BoxWatch watch;
    for (WPARAM command : {MAKEWPARAM(ID_IMAGE_COPY, 0), MAKEWPARAM(ID_IMAGE_COPY, 1)}) {
        SendMessageW(window.GetHandle(), WM_COMMAND, command, 0);
        EXPECT_EQ(watch.boxes, 0) << "a box for command " << command;
        EXPECT_TRUE(ClipboardHolds(CF_UNICODETEXT));
        EXPECT_FALSE(ClipboardHolds(CF_DIB));
    }
    EXPECT_TRUE(Grayed(ID_IMAGE_COPY));
}

TEST_F(MainWindowMenu, TheViewLiesBetweenTheToolbarAndTheStatusBarWhicheverIsShown)
{
    ShowWindow(window.GetHandle(), SW_SHOWNOACTIVATE);
    for (int dpi : {96, 144}) {
        ChangeDpi(dpi);
        for (bool toolbar : {true, false}) {
            for (bool statusBar : {true, false}) {
                HWND rebar = Child(MyMainWindow::RebarId);
                HWND status = Child(MyMainWindow::StatusbarId);
                if ((IsWindowVisible(rebar) != FALSE) != toolbar) {
                    Command(ID_VIEW_TOOLBAR);
                }
                if ((IsWindowVisible(status) != FALSE) != statusBar) {
                    Command(ID_VIEW_STATUSBAR);
                }
                RECT client = window.GetClientRect();
                RECT view = ChildRect(Child(MyMainWindow::ViewId));
                const LONG top = toolbar ? ChildRect(rebar).bottom : 0;
                const LONG bottom = statusBar ? ChildRect(status).top : client.bottom;
                SCOPED_TRACE(testing::Message() << dpi << " dpi, toolbar " << toolbar << ", status bar " << statusBar);
                EXPECT_GT(top, toolbar ? 0 : -1);
                EXPECT_LT(bottom, statusBar ? client.bottom : client.bottom + 1);
                EXPECT_EQ(view.left, 0);
                EXPECT_EQ(view.right, client.right);
                EXPECT_EQ(view.top, top);
                EXPECT_EQ(view.bottom, bottom);
                // The zoom's part is 100 pixels at 96 dpi, scaled with the DPI.
                int parts[2] = {};
                SendMessageW(status, SB_GETPARTS, 2, reinterpret_cast<LPARAM>(parts));
                EXPECT_EQ(parts[0], client.right - dpi * 100 / 96);
            }
        }
    }
}

TEST_F(MainWindowMenu, EachUnitCommandShowsTheImageAtItsScaleAt96And144Dpi)
{
    // Small enough to be shown whole at every scale.
    SetClipboard(true, 120, 80);
    Command(ID_IMAGE_PASTE);
    // The pasted image has the screen's resolution, so millimetres show it as pixels do.
    struct Row {
        UINT command;
        double at96;
        double at144;
    } rows[] = {
        {ID_UNIT_96DPI, 1.0, 1.5},
        {ID_UNIT_72DPI, 96.0 / 72.0, 2.0},
        {ID_UNIT_MILLIMETRES, 1.0, 1.5},
        {ID_UNIT_PIXELS, 1.0, 1.0},
    };
    for (int dpi : {96, 144}) {
        ChangeDpi(dpi);
        for (const Row& row : rows) {
            Command(row.command);
            const double scale = dpi == 96 ? row.at96 : row.at144;
            SIZE shown = ShownSize();
            SCOPED_TRACE(testing::Message() << "unit " << row.command << " at " << dpi << " dpi");
            EXPECT_EQ(Marked(ID_UNIT_PIXELS, ID_UNIT_MILLIMETRES), row.command);
            EXPECT_NEAR(shown.cx, 120 * scale, 1.0);
            EXPECT_NEAR(shown.cy, 80 * scale, 1.0);
        }
    }
}

TEST_F(MainWindowMenu, EachDelayCommandSetsItsDelay)
{
    for (UINT seconds : {5, 1, 2, 3, 4, 0}) {
        const UINT id = ID_DELAY_0 + seconds;
        Command(static_cast<int>(id));
        EXPECT_EQ(Marked(ID_DELAY_0, ID_DELAY_5), id);
    }
}

// A 4 x 3 24-bit BMP file in the temporary folder; its path.
std::wstring WriteBmp(const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + name;
    const DWORD stride = 12, pixels = stride * 3;
    BITMAPFILEHEADER file = {0x4D42, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + pixels, 0, 0,
                             sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    BITMAPINFOHEADER info = {sizeof info, 4, 3, 1, 24, BI_RGB, pixels, 3780, 3780, 0, 0};
    BYTE data[36];
    for (DWORD i = 0; i < pixels; ++i) {
        data[i] = static_cast<BYTE>(i * 7);
    }
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(handle, &file, sizeof file, &written, nullptr);
    WriteFile(handle, &info, sizeof info, &written, nullptr);
    WriteFile(handle, data, pixels, &written, nullptr);
    CloseHandle(handle);
    return path;
}

// The drop of one file as the shell hands it over.
void DropFile(HWND window, const std::wstring& path)
{
    const SIZE_T bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    DROPFILES* drop = static_cast<DROPFILES*>(GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    lstrcpyW(reinterpret_cast<wchar_t*>(drop + 1), path.c_str());
    GlobalUnlock(block);
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
}

TEST_F(MainWindowMenu, ANewImageKeepsTheZoomAndBringsItsOwnTitle)
{
    const std::wstring path = WriteBmp(L"qv-zoom-drop.bmp");
    Command(ID_SIZE_FIRST + 12);  // 200 %
    DropFile(window.GetHandle(), path);
    EXPECT_STREQ(window.DocumentTitle().c_str(), path.c_str());
    EXPECT_EQ(StatusText(0), L"4 x 3 (96 dpi)");
    EXPECT_EQ(StatusText(1), L"200%");
    EXPECT_EQ(ShownSize().cx, 8);

    Command(ID_SIZE_FIRST + 13);  // 300 %
    SetClipboard(true, 5, 5);
    Command(ID_IMAGE_PASTE);
    EXPECT_STREQ(window.DocumentTitle().c_str(), L"");
    EXPECT_EQ(StatusText(1), L"300%");
    EXPECT_EQ(Marked(ID_SIZE_FIRST, ID_SIZE_LAST), static_cast<UINT>(ID_SIZE_FIRST + 13));
    EXPECT_EQ(ShownSize().cx, 15);

    Command(ID_SIZE_FIRST + 11);  // 150 %
    DropFile(window.GetHandle(), path);
    EXPECT_STREQ(window.DocumentTitle().c_str(), path.c_str());
    EXPECT_EQ(StatusText(1), L"150%");
    EXPECT_EQ(ShownSize().cx, 6);
    DeleteFileW(path.c_str());
}

TEST_F(MainWindowMenu, TheToolTipsGoWithTheWindow)
{
    HWND tips = reinterpret_cast<HWND>(SendMessageW(Child(MyMainWindow::ToolbarId) != nullptr
                                                        ? Child(MyMainWindow::ToolbarId)
                                                        : FindWindowExW(Child(MyMainWindow::RebarId), nullptr,
                                                                        TOOLBARCLASSNAMEW, nullptr),
                                                    TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    window.Destroy();
    EXPECT_FALSE(IsWindow(tips));
}

TEST_F(MainWindowMenu, TheToolbarImagesAreTheOnesDrawnForTheDpi)
{
    HWND bar = FindWindowExW(Child(MyMainWindow::RebarId), nullptr, TOOLBARCLASSNAMEW, nullptr);
    if (bar == nullptr) {
        bar = Child(MyMainWindow::ToolbarId);
    }
    ASSERT_NE(bar, nullptr);
    struct Row {
        int dpi;
        int pixels;
    } rows[] = {{96, 32}, {144, 48}, {192, 64}, {120, 32}, {96, 32}};
    for (const Row& row : rows) {
        ChangeDpi(row.dpi);
        SCOPED_TRACE(testing::Message() << row.dpi << " dpi");
        for (UINT message : {TB_GETIMAGELIST, TB_GETDISABLEDIMAGELIST}) {
            int width = 0;
            int height = 0;
            ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(SendMessageW(bar, message, 0, 0)), &width, &height);
            EXPECT_EQ(width, row.pixels);
            EXPECT_EQ(height, row.pixels);
        }
        // The buttons and the band hold the images.
        const int buttonHeight = HIWORD(SendMessageW(bar, TB_GETBUTTONSIZE, 0, 0));
        EXPECT_GT(buttonHeight, row.pixels);
        EXPECT_LT(buttonHeight, row.pixels + 16);
        EXPECT_GE(ChildRect(Child(MyMainWindow::RebarId)).bottom, buttonHeight);
    }
}

// True while the shell shows the window's icon: only a shown icon can be modified.
bool TrayIconShown(HWND window)
{
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = 1;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

TEST_F(MainWindowMenu, AHiddenWindowPutsItsTrayIconBackWhenTheShellStartsAgain)
{
    HWND main = window.GetHandle();
    ShowWindow(main, SW_SHOWNOACTIVATE);
    SendMessageW(main, MyMainWindow::HideToTrayMessage, 0, 0);
    ASSERT_FALSE(IsWindowVisible(main));
    ASSERT_TRUE(TrayIconShown(main));
    // A new shell knows no icon of the old one.
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof data;
    data.hWnd = main;
    data.uID = 1;
    Shell_NotifyIconW(NIM_DELETE, &data);
    ASSERT_FALSE(TrayIconShown(main));
    SendMessageW(main, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(TrayIconShown(main));
    EXPECT_FALSE(IsWindowVisible(main));

    // Shown again: the icon goes, and a new shell brings none.
    SendMessageW(main, MyMainWindow::ShowMessage, 0, 0);
    EXPECT_FALSE(TrayIconShown(main));
    SendMessageW(main, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_FALSE(TrayIconShown(main));
}

}  // namespace
