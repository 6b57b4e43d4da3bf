#include <gtest/gtest.h>
#include <string>
#include "TestWindows.h"
#include "capture/TargetWindow.h"

using namespace testwindows;

namespace {

bool IsTopmost(HWND window)
{
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

TEST(TargetWindowTest, TheTitleIsReadWholeAtAnyLength)
{
    Windows windows;
    HWND window = windows.TopLevel(WS_POPUP, 10, 10, 50, 50);
    struct Case {
        const char* what;
        std::wstring title;
    } cases[] = {
        {"empty", L""},
        {"Japanese", L"無題 - メモ帳"},
        {"one less than the first buffer", std::wstring(254, L'a') + L"z"},
        {"the first buffer's size", std::wstring(255, L'b') + L"z"},
        {"longer than the first buffer", std::wstring(3000, L'c') + L"z"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetWindowTextW(window, c.title.c_str())) << c.what;
        const wstring title = TargetTitle(window);
        EXPECT_EQ(std::wstring(title.c_str()), c.title) << c.what;
    }
}

struct OtherThread {
    HWND window = nullptr;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    static DWORD WINAPI Run(void* param)
    {
        OtherThread* self = static_cast<OtherThread*>(param);
        self->window = CreateWindowExW(0, PlainClass(), L"other", WS_POPUP | WS_VISIBLE, 20, 20, 80,
                                       60, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetEvent(self->ready);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
        DestroyWindow(self->window);
        return 0;
    }
};

TEST(TargetWindowTest, AnotherThreadsWindowIsTopmostDuringTheGrabOnly)
{
    OtherThread other;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, OtherThread::Run, &other, 0, &id);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(other.ready, 10000), WAIT_OBJECT_0);
    ASSERT_FALSE(IsTopmost(other.window));
    {
        TopmostForGrab topmost(other.window, true);
        // The request went to the window's thread, which answers: it is carried out before the
        // grab.
        EXPECT_TRUE(IsTopmost(other.window));
    }
    // Made non-topmost again by that thread, when it gets to it.
    for (int i = 0; i < 500 && IsTopmost(other.window); ++i) {
        Sleep(10);
    }
    EXPECT_FALSE(IsTopmost(other.window));
    {
        TopmostForGrab unwanted(other.window, false);
        EXPECT_FALSE(IsTopmost(other.window));
    }
    PostThreadMessageW(id, WM_QUIT, 0, 0);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(other.ready);
}

}  // namespace
