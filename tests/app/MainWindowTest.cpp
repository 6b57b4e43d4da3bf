// The main window in this process (the exe carries the program's resources): what its menu
// shows when it opens, for an empty document and for one with an image, with and without a
// device-independent bitmap on the clipboard.
#include <gtest/gtest.h>
#include <windows.h>
#include "app/MyApp.h"
#include "app/MyMainWindow.h"
#include "framework/WindowClass.h"
#include "resources/resource.h"

namespace {

// Puts text only, or a 2 x 2 DIB, on the clipboard.
void SetClipboard(bool dib)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (dib) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + 16);
        BITMAPINFOHEADER* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
        header->biSize = sizeof(BITMAPINFOHEADER);
        header->biWidth = 2;
        header->biHeight = 2;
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

}  // namespace
