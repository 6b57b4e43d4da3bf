/*
 * Checks WindowClass and UserWindow with real windows: registration, creation, the delivery of
 * messages to the object, exceptions raised in handlers, and the release of the object when its
 * window goes. The shared window procedure finds the object through the window's user data and
 * hands messages to RecordingWindow, which logs them and throws on request. Tests then read the
 * log, the exception codes and the handle. The UserWindowTest fixture supplies a live window,
 * while tests about creation or lifetime make their own; TestClass registers the class they share.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>
#include "framework/Window.h"
#include "framework/WindowClass.h"

namespace {

// Numbers from WM_APP upwards are left to applications, so the system does not send these on its
// own.
const UINT ThrowException = WM_APP + 1;
const UINT ThrowStdException = WM_APP + 2;
const UINT Answer = WM_APP + 3;

// Records what reaches the object, in order.
class RecordingWindow : public UserWindow {
public:
    struct Entry {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CREATE) {
            // Both values are taken during WM_CREATE itself, to show that the object already knows
            // its handle while creation is still running.
            createParams = reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams;
            handleDuringCreate = GetHandle();
        }
        // Logged before the switch, so a message whose handler throws is still on record.
        log.push_back({message, wParam, lParam});
        switch (message) {
        case ThrowException:
            // The sender chooses the code through wParam, so a test can recognise its own
            // exception.
            throw Exception(static_cast<DWORD>(wParam));
        case ThrowStdException:
            throw std::runtime_error("handler failed");
        case Answer:
            return 7;
        case WM_DESTROY:
            if (throwOnDestroy) {
                // Leaves before the base class sees WM_DESTROY, so detaching the object cannot
                // depend on that call.
                throw Exception(5);
            }
            break;
        }
        return UserWindow::WindowProc(window, message, wParam, lParam);
    }
    void OnCommand(HWND, int id, int notifyCode) override
    {
        // 0xFFFF marks a call of OnCommand among the real messages, with the id and notification
        // code in place of wParam and lParam. One log for both lets a test check their order.
        log.push_back({0xFFFFu, static_cast<WPARAM>(id), notifyCode});
    }
    // Called with what a handler threw; only the code is kept.
    void OnException(const Exception& exception) override { exceptions.push_back(exception.code); }
    void OnStdException(const std::exception& exception) override { ++stdExceptions; }

    // The messages seen, without those the system sends on its own between ours.
    bool Saw(UINT message) const
    {
        for (const Entry& entry : log) {
            if (entry.message == message) {
                return true;
            }
        }
        return false;
    }

    std::vector<Entry> log;
    std::vector<DWORD> exceptions;
    int stdExceptions = 0;
    // Starts as a non-null marker, so a null found later proves that WM_CREATE was seen and
    // carried null.
    void* createParams = reinterpret_cast<void*>(1);
    HWND handleDuringCreate = nullptr;
    bool throwOnDestroy = false;
};

const WindowClass& TestClass()
{
    // Registered on first use and kept, because a second registration of the same name raises.
    static WindowClass windowClass = [] {
        WindowClass c;
        c.Register(L"QvWindowTest", 0, nullptr, 0, 0);
        return c;
    }();
    return windowClass;
}

class UserWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.Create(0, TestClass(), L"test", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200);
        ASSERT_NE(window.GetHandle(), nullptr);
    }
    RecordingWindow window;
};

TEST(WindowClassTest, RegistersAndReadsBack)
{
    const WindowClass& windowClass = TestClass();
    EXPECT_STREQ(windowClass.name.c_str(), L"QvWindowTest");
    WNDCLASSEXW info = {sizeof(info)};
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"QvWindowTest", &info));
    // TestClass passes nothing but the name, zeros and nulls, so the style, brush and icon checked
    // here are the defaults that Register fills in.
    EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(info.lpfnWndProc, &UserWindow::SharedWindowProc);
    // 6 is COLOR_WINDOW, which is 5, plus the 1 that marks a system colour.
    EXPECT_EQ(info.hbrBackground, reinterpret_cast<HBRUSH>(6));
    EXPECT_EQ(info.lpszMenuName, nullptr);
    EXPECT_EQ(info.hIcon, LoadIconW(nullptr, IDI_APPLICATION));

    RecordingWindow window;
    window.Create(0, windowClass, L"", WS_POPUP, 0, 0, 10, 10);
    WindowClass read = WindowClass::FromWindow(window.GetHandle());
    EXPECT_STREQ(read.name.c_str(), L"QvWindowTest");
}

TEST(WindowClassTest, SecondRegistrationFailsAndLeavesNameEmpty)
{
    // Makes sure the name is taken even when this test runs alone.
    TestClass();
    WindowClass again;
    try {
        again.Register(L"QvWindowTest", 0, nullptr, 0, 0);
        FAIL() << "registered twice";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    }
    // The name is set only by a successful registration, so a failed object does not pass for a
    // usable class.
    EXPECT_TRUE(again.name.isEmpty());
}

TEST(WindowClassTest, ReadingAGoneWindowRaises)
{
    RecordingWindow window;
    window.Create(0, TestClass(), L"", WS_POPUP, 0, 0, 10, 10);
    HWND handle = window.GetHandle();
    window.Destroy();
    try {
        WindowClass::FromWindow(handle);
        FAIL() << "read a destroyed window";
    } catch (const Exception& e) {
        // The platform's own code (87 under Wine).
        EXPECT_NE(e.code, 0u);
    }
}

// Every message sent to a window of this thread with its result, from a hook.
std::vector<CWPRETSTRUCT> sent;

LRESULT CALLBACK RecordSent(int code, WPARAM wParam, LPARAM lParam)
{
    // The structure belongs to the system and lasts only for this call, so it is copied. The call
    // is passed on to the next hook either way.
    if (code == HC_ACTION) {
        sent.push_back(*reinterpret_cast<CWPRETSTRUCT*>(lParam));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(UserWindowCreateTest, MessagesBeforeCreateGetTheDefaultAnswer)
{
    sent.clear();
    // This kind of hook runs after a window procedure has returned. It is needed because messages
    // before WM_CREATE do not reach the object, so its log cannot show them.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROCRET, RecordSent, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    RecordingWindow window;
    window.Create(0, TestClass(), L"", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150);
    UnhookWindowsHookEx(hook);
    HWND handle = window.GetHandle();

    // What the system sent before WM_CREATE: WM_NCCREATE at least, which only the default
    // procedure can have answered (the window exists, so it was answered TRUE).
    std::vector<UINT> before;
    for (const CWPRETSTRUCT& message : sent) {
        // The handle is known only after creation, so messages sent to other windows of the thread
        // are sorted out here.
        if (message.hwnd != handle) {
            continue;
        }
        if (message.message == WM_CREATE) {
            break;
        }
        before.push_back(message.message);
    }
    EXPECT_NE(std::find(before.begin(), before.end(), static_cast<UINT>(WM_NCCREATE)),
              before.end());
    // None of them reached the object: its first message is WM_CREATE.
    ASSERT_FALSE(window.log.empty());
    EXPECT_EQ(window.log.front().message, static_cast<UINT>(WM_CREATE));
}

TEST_F(UserWindowTest, CreateAttachesTheObject)
{
    ASSERT_FALSE(window.log.empty());
    EXPECT_EQ(window.log.front().message, static_cast<UINT>(WM_CREATE));
    // The creation parameters arrive as null, so a handler cannot use them to find its object.
    EXPECT_EQ(window.createParams, nullptr);
    EXPECT_EQ(window.handleDuringCreate, window.GetHandle());
    // The link from window to object is the address in the user data, read here as 32 bits.
    EXPECT_EQ(reinterpret_cast<RecordingWindow*>(GetWindowLongW(window.GetHandle(), GWL_USERDATA)),
              &window);
}

TEST_F(UserWindowTest, CommandReachesOnCommandThenWindowProc)
{
    window.log.clear();
    // The id is in the low word and the code in the high word, so wParam is 5 * 65536 + 1234 =
    // 328914. One message gives two log entries: OnCommand first, then WindowProc with the message
    // unchanged.
    window.Send(WM_COMMAND, MAKEWPARAM(1234, 5), 0);
    ASSERT_EQ(window.log.size(), 2u);
    EXPECT_EQ(window.log[0].message, 0xFFFFu);
    EXPECT_EQ(window.log[0].wParam, 1234u);
    EXPECT_EQ(window.log[0].lParam, 5);
    EXPECT_EQ(window.log[1].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(window.log[1].wParam, static_cast<WPARAM>(MAKEWPARAM(1234, 5)));
}

TEST_F(UserWindowTest, ExceptionsStopAtTheProcedureAndTheWindowKeepsWorking)
{
    HWND handle = window.GetHandle();
    // System code lies between this call and the handler, so the exception must be caught in the
    // window procedure; the sender just gets 0.
    EXPECT_EQ(SendMessageW(handle, ThrowException, 42, 0), 0);
    EXPECT_EQ(SendMessageW(handle, ThrowStdException, 0, 0), 0);
    ASSERT_EQ(window.exceptions.size(), 1u);
    EXPECT_EQ(window.exceptions[0], 42u);
    EXPECT_EQ(window.stdExceptions, 1);
    // The 7 can only come from the object, so it is still attached after both failures.
    EXPECT_EQ(SendMessageW(handle, Answer, 0, 0), 7);
    window.Show(true);
    EXPECT_TRUE(window.IsVisible());
}

TEST_F(UserWindowTest, MinimumTrackingSizeIs100By100)
{
    MINMAXINFO info = {};
    // Starts below the limit, so that the 100 has to come from the window's answer.
    info.ptMinTrackSize = {1, 1};
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_GETMINMAXINFO, 0,
                           reinterpret_cast<LPARAM>(&info)),
              0);
    EXPECT_EQ(info.ptMinTrackSize.x, 100);
    EXPECT_EQ(info.ptMinTrackSize.y, 100);
}

TEST_F(UserWindowTest, OperationsWorkOnALiveWindow)
{
    window.Move(20, 30, 220, 140);
    RECT rect;
    GetWindowRect(window.GetHandle(), &rect);
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.top, 30);
    EXPECT_EQ(rect.right - rect.left, 220);
    // Only the size changes: the left edge stays at the 20 set by Move.
    window.Resize(Size(250, 160));
    GetWindowRect(window.GetHandle(), &rect);
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.bottom - rect.top, 160);

    // Where the client area starts depends on the frame, so the test checks the round trip rather
    // than fixed numbers.
    Point origin = window.ClientToScreen(Point(0, 0));
    EXPECT_EQ(window.ScreenToClient(origin), Point(0, 0));
    Rect client = window.GetClientRect();
    EXPECT_EQ(client.left, 0);
    EXPECT_GT(client.right, 0);

    window.Show(false);
    EXPECT_FALSE(window.IsVisible());
    window.Post(Answer, 9);
    MSG msg;
    // A posted message waits in the queue instead of reaching the object. The filter takes just
    // this one and leaves the others alone.
    ASSERT_TRUE(PeekMessageW(&msg, window.GetHandle(), Answer, Answer, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 9u);
}

TEST_F(UserWindowTest, EveryOperationOnAGoneWindowRaises1400)
{
    HWND handle = window.GetHandle();
    window.Destroy();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(window.GetHandle(), nullptr);
    EXPECT_TRUE(window.Saw(WM_DESTROY));

    // The handle is null after Destroy, and each operation must raise 1400 for it rather than
    // quietly do nothing. The name beside each one identifies it in a failure.
    std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"AcceptFiles", [&] { window.AcceptFiles(); }},
        {"Move", [&] { window.Move(0, 0, 10, 10); }},
        {"Resize", [&] { window.Resize(Size(10, 10)); }},
        {"SetFocus", [&] { window.SetFocus(); }},
        {"Invalidate", [&] { window.Invalidate(); }},
        {"Show(false)", [&] { window.Show(false); }},
        {"ShowWindow", [&] { window.ShowWindow(SW_SHOWNORMAL); }},
        {"Hide", [&] { window.Hide(); }},
        {"Enable", [&] { window.Enable(true); }},
        {"IsVisible", [&] { window.IsVisible(); }},
        {"Send", [&] { window.Send(Answer, 0, 0); }},
        {"Post", [&] { window.Post(Answer, 0); }},
        {"SetTopMost", [&] { window.SetTopMost(); }},
        {"GetClientRect", [&] { window.GetClientRect(); }},
        {"ScreenToClient", [&] { window.ScreenToClient(Point()); }},
        {"ClientToScreen", [&] { window.ClientToScreen(Point()); }},
    };
    for (auto& operation : operations) {
        try {
            operation.second();
            // Unlike FAIL, this does not leave the test, so one run reports every operation that
            // misses its exception.
            ADD_FAILURE() << operation.first << " did not raise";
        } catch (const Exception& e) {
            EXPECT_EQ(e.code, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << operation.first;
        }
    }
}

TEST_F(UserWindowTest, CreateOnALiveWindowRaises1AndAGoneOneCanBeMadeAgain)
{
    try {
        // An object owns at most one window. Creating a second raises 1, ERROR_INVALID_FUNCTION,
        // and once the first is destroyed the same object can be used again.
        window.Create(0, TestClass(), L"again", WS_POPUP, 0, 0, 10, 10);
        FAIL() << "created twice";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    }
    window.Destroy();
    window.Create(0, TestClass(), L"again", WS_POPUP, 0, 0, 10, 10);
    EXPECT_NE(window.GetHandle(), nullptr);
}

TEST(UserWindowCreateTest, FailedCreationRaises1400)
{
    RecordingWindow window;
    WindowClass unregistered;
    // The name is set without registering it, so the system finds no such class. The failure is
    // reported as 1400 and the object stays without a window.
    unregistered.name = L"QvNoSuchClass";
    try {
        window.Create(0, unregistered, L"", WS_POPUP, 0, 0, 10, 10);
        FAIL() << "created a window of an unknown class";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    }
    EXPECT_EQ(window.GetHandle(), nullptr);
}

TEST_F(UserWindowTest, AHandlerFailingInDestroyStillDetachesTheObject)
{
    HWND handle = window.GetHandle();
    window.throwOnDestroy = true;
    // Destroyed through the system rather than through the object, which therefore learns of it
    // only from its messages.
    DestroyWindow(handle);
    EXPECT_FALSE(IsWindow(handle));
    ASSERT_EQ(window.exceptions.size(), 1u);
    EXPECT_EQ(window.exceptions[0], 5u);
    // The handle is cleared although the handler threw; otherwise the Create below would be
    // refused as a second window.
    EXPECT_EQ(window.GetHandle(), nullptr);
    // The object is free for a new window.
    window.throwOnDestroy = false;
    window.Create(0, TestClass(), L"", WS_POPUP, 0, 0, 10, 10);
    EXPECT_NE(window.GetHandle(), nullptr);
}

TEST(UserWindowLifetimeTest, DestroyingTheObjectDestroysItsWindow)
{
    // Declared outside the block, so the handle can still be tested after the object is gone.
    HWND handle;
    {
        RecordingWindow window;
        window.Create(0, TestClass(), L"", WS_POPUP, 0, 0, 10, 10);
        handle = window.GetHandle();
        ASSERT_TRUE(IsWindow(handle));
    }
    EXPECT_FALSE(IsWindow(handle));
}

}  // namespace
