/*
 * Checks MainWindow with real windows: which hot keys it registers and lists, how it releases them
 * when destroyed, and the quit message that its destruction posts. A test makes its windows
 * through CreateMain from one shared window class, and after Destroy it calls LoopEnds to take the
 * WM_QUIT off the thread's queue. That last step matters because the tests run on one thread: a
 * quit message left behind would end the loop of a later test too early.
 */
#include <gtest/gtest.h>
#include "framework/MainWindow.h"
#include "framework/WindowClass.h"

namespace {

// The class is registered on the first call and the static keeps it for later tests, since the
// same name cannot be registered twice in one process.
const WindowClass& MainClass()
{
    static WindowClass windowClass = [] {
        WindowClass c;
        c.Register(L"QvMainWindowTest", 0, nullptr, 0, 0);
        return c;
    }();
    return windowClass;
}

struct HotKey {
    int id;
    UINT modifiers;
    UINT key;
};

// The application's four combinations.
const HotKey hotKeys[] = {
    {1, MOD_CONTROL, VK_F11},
    {2, MOD_CONTROL | MOD_SHIFT, VK_F11},
    {3, MOD_CONTROL, VK_F12},
    {4, MOD_CONTROL | MOD_SHIFT, VK_F12},
};

void CreateMain(MainWindow& window)
{
    window.Create(0, MainClass(), L"main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150);
}

// Runs a plain message loop until WM_QUIT, or gives up after a few seconds. True when the
// quit message ended it.
bool LoopEnds(int* exitCode)
{
    // With a null window the system picks the timer's id and posts WM_TIMER to the thread without
    // a window, so the loop matches both the id and the null hwnd.
    UINT_PTR timer = SetTimer(nullptr, 0, 5000, nullptr);
    MSG msg;
    bool quit = false;
    // GetMessageW returns 0 for WM_QUIT, which ends the loop and leaves that message in msg for
    // the check below.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) {
            break;
        }
        DispatchMessageW(&msg);
    }
    if (msg.message == WM_QUIT) {
        quit = true;
        *exitCode = static_cast<int>(msg.wParam);
    }
    KillTimer(nullptr, timer);
    return quit;
}

TEST(MainWindowTest, HotKeysNeedALiveWindow)
{
    MainWindow window;
    try {
        window.AddHotKey(1, MOD_CONTROL, VK_F11);
        FAIL() << "registered without a window";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    }
    EXPECT_EQ(window.HotKeys().count(), 0);
}

TEST(MainWindowTest, ACombinationHeldElsewhereIsRefusedAndNotListed)
{
    MainWindow first;
    MainWindow second;
    CreateMain(first);
    CreateMain(second);
    ASSERT_TRUE(first.AddHotKey(1, MOD_CONTROL, VK_F11));
    ASSERT_TRUE(second.AddHotKey(7, MOD_CONTROL | MOD_ALT, VK_F9));

    // The combination already belongs to first. The refusal comes back as false rather than as an
    // exception, and id 8 must not enter the list.
    EXPECT_FALSE(second.AddHotKey(8, MOD_CONTROL, VK_F11));
    ASSERT_EQ(second.HotKeys().count(), 1);
    EXPECT_EQ(second.HotKeys().get(0), 7);
    EXPECT_EQ(first.HotKeys().count(), 1);

    second.Destroy();
    first.Destroy();
    // Both posted a quit message; take them off the queue.
    int code;
    // One quit message ends LoopEnds. The filtered peek below removes a further one and also
    // accepts finding none.
    EXPECT_TRUE(LoopEnds(&code));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

TEST(MainWindowTest, DestroyingTheWindowFreesItsHotKeysAndEndsTheLoop)
{
    MainWindow window;
    CreateMain(window);
    for (const HotKey& key : hotKeys) {
        ASSERT_TRUE(window.AddHotKey(key.id, key.modifiers, key.key)) << key.id;
    }
    ASSERT_EQ(window.HotKeys().count(), 4);
    for (int i = 0; i < 4; ++i) {
        // Ids are listed in the order they were added, so index 0 holds id 1 and index 3 holds id
        // 4.
        EXPECT_EQ(window.HotKeys().get(i), i + 1);
    }
    HWND handle = window.GetHandle();

    window.Destroy();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(window.HotKeys().count(), 0);
    // Starts at -1 so that the 0 expected below can only come from the quit message.
    int exitCode = -1;
    EXPECT_TRUE(LoopEnds(&exitCode));
    EXPECT_EQ(exitCode, 0);

    // Every combination is free again: another window gets all four.
    MainWindow next;
    CreateMain(next);
    for (const HotKey& key : hotKeys) {
        EXPECT_TRUE(next.AddHotKey(key.id, key.modifiers, key.key)) << key.id;
    }
    next.Destroy();
    EXPECT_TRUE(LoopEnds(&exitCode));
}

TEST(MainWindowTest, OtherMessagesGetTheDefaultAnswer)
{
    MainWindow window;
    CreateMain(window);
    // WM_GETTEXT returns the characters copied without the terminating null, so "title" gives 5.
    SetWindowTextW(window.GetHandle(), L"title");
    wchar_t text[16] = {};
    // WM_GETTEXT is answered by the default procedure.
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_GETTEXT, 16, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, L"title");
    window.Destroy();
    int code;
    EXPECT_TRUE(LoopEnds(&code));
}

}  // namespace
