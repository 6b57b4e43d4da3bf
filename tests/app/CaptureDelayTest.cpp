// The wait before a capture, on a window of the test's own: what is posted, when, and the
// disabled window meanwhile; and a timer that fires while a dialog is up, held until the last
// dialog has closed.
#include <gtest/gtest.h>
#include <windows.h>
#include "app/BusyState.h"
#include "app/CaptureDelay.h"

namespace {

const UINT captureMessage = 0x8065;

// Gives each test a fresh window that is never shown and a CaptureDelay in its default state. The
// tests read the window's queue directly, so they see the posted messages themselves and not their
// effects.
class Delay : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = CreateWindowExW(0, L"Static", L"delay", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { DestroyWindow(window); }

    // The next message for the window within the time, dispatching nothing.
    MSG Next(DWORD milliseconds)
    {
        MSG msg = {};
        DWORD start = GetTickCount();
        // The unsigned difference stays correct when the tick count wraps around.
        while (GetTickCount() - start < milliseconds) {
            if (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
                return msg;
            }
            // Sleeps until input arrives, but at most 50 ms, so the time limit is checked
            // regularly.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        // A zeroed message stands for "nothing came"; the tests compare its `message` with 0.
        return MSG{};
    }

    HWND window = nullptr;
    CaptureDelay delay;
};

TEST_F(Delay, WithoutADelayTheCommandAndTheMessageArePostedAtOnce)
{
    // `seconds` is left at its default here, which has to mean no delay.
    delay.DelayCommand(window, 1112);
    MSG msg = Next(1000);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_COMMAND));
    // The high word 1 is the value Windows uses for a command from an accelerator.
    EXPECT_EQ(msg.wParam, MAKEWPARAM(1112, 1));
    EXPECT_EQ(msg.lParam, 0);

    delay.DelayMessage(window, captureMessage);
    msg = Next(1000);
    EXPECT_EQ(msg.message, captureMessage);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_FALSE(delay.IsWaiting());
    EXPECT_TRUE(IsWindowEnabled(window));
}

TEST_F(Delay, ADelayDisablesTheWindowUntilItsTimerPostsWhatWasPending)
{
    delay.seconds = 1;
    struct Case {
        bool command;
        UINT_PTR timer;
    } cases[] = {{true, CaptureDelay::CommandTimer}, {false, CaptureDelay::MessageTimer}};
    // Both cases run on the same object and window, so the second also shows that the first wait
    // was fully undone.
    for (const Case& c : cases) {
        DWORD start = GetTickCount();
        if (c.command) {
            delay.DelayCommand(window, 1115);
        } else {
            delay.DelayMessage(window, captureMessage);
        }
        EXPECT_TRUE(delay.IsWaiting());
        EXPECT_FALSE(IsWindowEnabled(window));
        MSG msg = Next(10000);
        ASSERT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
        EXPECT_EQ(msg.wParam, c.timer);
        // The limit is 900 and not 1000 ms, which leaves room for coarse timer and tick
        // resolution.
        EXPECT_GE(GetTickCount() - start, 900u);
        // Next dispatches nothing, so the test has to hand the timer to the object itself.
        delay.OnTimer(window, msg.wParam);
        EXPECT_FALSE(delay.IsWaiting());
        EXPECT_TRUE(IsWindowEnabled(window));
        msg = Next(1000);
        if (c.command) {
            EXPECT_EQ(msg.message, static_cast<UINT>(WM_COMMAND));
            EXPECT_EQ(msg.wParam, MAKEWPARAM(1115, 1));
        } else {
            EXPECT_EQ(msg.message, captureMessage);
            EXPECT_EQ(msg.wParam, 1u);
        }
        // The timer was killed: it does not fire again.
        EXPECT_EQ(Next(1500).message, 0u);
    }
}

TEST_F(Delay, ATimerFiringUnderADialogIsHeldUntilTheLastDialogCloses)
{
    delay.seconds = 1;
    BusyState busy(delay);
    EXPECT_FALSE(busy.IsBusy());
    struct Case {
        bool command;
        UINT_PTR timer;
    } cases[] = {{true, CaptureDelay::CommandTimer}, {false, CaptureDelay::MessageTimer}};
    for (const Case& c : cases) {
        {
            BusyState::Modal outer(busy, window);
            if (c.command) {
                delay.DelayCommand(window, 1112);
            } else {
                delay.DelayMessage(window, captureMessage);
            }
            MSG msg = Next(10000);
            ASSERT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
            busy.OnTimer(window, msg.wParam);
            {
                BusyState::Modal inner(busy, window);
            }
            // Under the outer dialog: still waiting, the window not enabled, nothing posted,
            // and the timer killed.
            EXPECT_TRUE(busy.IsBusy());
            EXPECT_TRUE(delay.IsWaiting());
            EXPECT_FALSE(IsWindowEnabled(window));
            EXPECT_EQ(Next(1500).message, 0u);
        }
        EXPECT_FALSE(busy.IsBusy());
        EXPECT_TRUE(IsWindowEnabled(window));
        MSG msg = Next(1000);
        if (c.command) {
            EXPECT_EQ(msg.message, static_cast<UINT>(WM_COMMAND));
            EXPECT_EQ(msg.wParam, MAKEWPARAM(1112, 1));
        } else {
            EXPECT_EQ(msg.message, captureMessage);
            EXPECT_EQ(msg.wParam, 1u);
        }
        EXPECT_EQ(Next(300).message, 0u);
    }
    // Without a dialog the timer fires at once.
    delay.DelayCommand(window, 1115);
    EXPECT_TRUE(busy.IsBusy());
    MSG msg = Next(10000);
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    busy.OnTimer(window, msg.wParam);
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_EQ(Next(1000).wParam, MAKEWPARAM(1115, 1));
}

TEST_F(Delay, AnotherTimerIsOnlyKilled)
{
    // Timer 7 would repeat every 10 ms; 300 ms of silence afterwards shows that it was killed and
    // that nothing was posted in its place.
    SetTimer(window, 7, 10, nullptr);
    delay.OnTimer(window, 7);
    EXPECT_EQ(Next(300).message, 0u);
    EXPECT_TRUE(IsWindowEnabled(window));
}

}  // namespace
