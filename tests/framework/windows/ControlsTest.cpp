/*
 * Drives the control wrappers, menus, the tray icon and the wait cursor against real windows, and
 * reads the result back through the Windows API. CountingControl sits on top of a window class
 * whose own procedure writes to destroyLog, so both sides of subclassing can be compared: what the
 * object saw and what the original procedure saw. The menu test feeds keys from a timer, since
 * tracking a menu blocks the caller. Failures are compared by the code of the thrown Exception or
 * by the last error.
 */
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include "TestParent.h"
#include "../../foundation/ThrowCode.h"
#include "framework/Control.h"
#include "framework/PopMenu.h"
#include "framework/Rebar.h"
#include "framework/Static.h"
#include "framework/Statusbar.h"
#include "framework/Toolbar.h"
#include "framework/TrayIcon.h"
#include "framework/WaitCursor.h"

namespace {

// A child control whose own procedure counts the WM_DESTROY it sees and records, when the
// window is finally gone, which procedure and user data it had then.
struct DestroyLog {
    int destroys = 0;
    WNDPROC procAtNcDestroy = nullptr;
    // Starts at -1 so that the 0 a test expects can come only from a WM_NCDESTROY that was really
    // seen.
    LONG userDataAtNcDestroy = -1;
};
// Shared by the windows of the counting class, so a test assigns a fresh log just before the
// destruction it measures.
DestroyLog destroyLog;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        ++destroyLog.destroys;
    } else if (message == WM_NCDESTROY) {
        // WM_NCDESTROY is the last message a window gets, so this records what the object left
        // behind on the window.
        destroyLog.procAtNcDestroy =
            reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC));
        destroyLog.userDataAtNcDestroy = GetWindowLongW(window, GWL_USERDATA);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t* CountingClass()
{
    // The static makes registration happen on the first call alone; later calls reuse the name.
    static const wchar_t* name = RegisterTestClass(L"QvCountingControl", CountingProc);
    return name;
}

// What CountingControl does with WM_DESTROY: hand it to the base class, return without doing so,
// or throw.
enum class OnDestroy { Forward, Swallow, Raise };

// Records the messages, commands and exceptions that reach the object, and can mishandle
// WM_DESTROY on request.
class CountingControl : public Control {
public:
    HWND Create(HWND parent, int id, const Rect& rect, DWORD exStyle, DWORD style) override
    {
        return CreateChild(CountingClass(), parent, id, rect, exStyle, style);
    }
    HWND Attach(HWND window) override { return AttachWindow(CountingClass(), window); }

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Recorded before the cases below, so a swallowed or raised WM_DESTROY is counted too.
        messages.push_back(message);
        if (message == WM_DESTROY && onDestroy == OnDestroy::Swallow) {
            return 0;
        }
        if (message == WM_DESTROY && onDestroy == OnDestroy::Raise) {
            throw Exception(5);
        }
        return Control::WindowProc(window, message, wParam, lParam);
    }
    void OnCommand(HWND, int id, int notifyCode) override
    {
        // The number of messages so far is also the index that WM_COMMAND will get in messages if
        // OnCommand runs before WindowProc.
        commands.push_back({static_cast<UINT>(id), messages.size()});
        (void)notifyCode;
    }
    void OnException(const Exception& exception) override { exceptions.push_back(exception.code); }

    int Count(UINT message) const
    {
        int n = 0;
        for (UINT m : messages) {
            n += m == message ? 1 : 0;
        }
        return n;
    }

    OnDestroy onDestroy = OnDestroy::Forward;
    std::vector<UINT> messages;
    // The command id and how many messages WindowProc had seen when OnCommand ran.
    std::vector<std::pair<UINT, size_t>> commands;
    std::vector<DWORD> exceptions;
};

TEST(ControlTest, CreationChecksParentAndLiveWindow)
{
    // The codes expected here are Windows error numbers: 87 for an invalid parameter, 1 for an
    // invalid function and 1400 for an invalid window handle.
    Static control;
    EXPECT_EQ(throwCode([&] { control.Create(nullptr, 1, Rect(0, 0, 10, 10), 0, 0); }), 87u);
    HWND window = control.Create(TestParent(), 7, Rect(5, 6, 25, 36), 0, SS_LEFT);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetDlgCtrlID(window), 7);
    LONG style = GetWindowLongW(window, GWL_STYLE);
    // The caller passed no more than SS_LEFT, so the child and visible bits were added by Create.
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.right - rect.left, 20);
    EXPECT_EQ(rect.bottom - rect.top, 30);
    // The object still has a live window, so a second Create is refused and the first window
    // stays.
    EXPECT_EQ(throwCode([&] { control.Create(TestParent(), 8, Rect(), 0, 0); }), 1u);
    control.Destroy();
    EXPECT_EQ(throwCode([&] { control.Show(true); }), 1400u);
    // A destroyed window no longer blocks a new one.
    EXPECT_NE(control.Create(TestParent(), 9, Rect(), 0, 0), nullptr);
    control.Destroy();
}

TEST(ControlTest, AttachChecksTheClass)
{
    HWND button = CreateWindowExW(0, L"Button", L"b", WS_CHILD, 0, 0, 10, 10, TestParent(),
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    Static other;
    other.Create(TestParent(), 1, Rect(), 0, 0);
    Statusbar statusbar;
    EXPECT_EQ(throwCode([&] { statusbar.Attach(button); }), 87u);
    EXPECT_EQ(statusbar.GetHandle(), nullptr);

    Static control;
    // The null answer is no failure here: GetHandle shows that the window was attached.
    EXPECT_EQ(control.Attach(other.GetHandle()), nullptr);
    EXPECT_EQ(control.GetHandle(), other.GetHandle());
    // A window of another class leaves the object without any window.
    EXPECT_EQ(throwCode([&] { control.Attach(button); }), 87u);
    EXPECT_EQ(control.GetHandle(), nullptr);
    // Destroyed through the object that created it; control has already let go of the window.
    other.Destroy();
    DestroyWindow(button);
}

struct DestroyCase {
    OnDestroy onDestroy;
    const char* name;
};

class SubclassDestroyTest : public ::testing::TestWithParam<DestroyCase> {};

// Destroying the parent of a subclassed control gives the control its own procedure back
// during WM_DESTROY; its own procedure sees WM_DESTROY exactly once, whatever the object's
// handler did with it.
TEST_P(SubclassDestroyTest, ParentDestroyedRestoresTheProcedure)
{
    // The control is a child of this window, so the system destroys it along with the parent and
    // its own Destroy is not involved.
    Static parent;
    parent.Create(TestParent(), 1, Rect(0, 0, 100, 100), 0, 0);
    CountingControl control;
    control.onDestroy = GetParam().onDestroy;
    control.Create(parent.GetHandle(), 2, Rect(0, 0, 50, 50), 0, 0);
    control.Subclass();
    control.Subclass();  // a second call changes nothing
    HWND window = control.GetHandle();
    // Window procedure and user data are read as LONG, which holds a pointer in 32-bit builds, the
    // ones for which the Windows headers define GWL_WNDPROC and GWL_USERDATA.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC)),
              &Control::ControlProc);
    EXPECT_EQ(GetWindowLongW(window, GWL_USERDATA), reinterpret_cast<LONG>(&control));

    destroyLog = DestroyLog();
    parent.Destroy();
    EXPECT_FALSE(IsWindow(window));
    // Forwarding must not deliver WM_DESTROY to the original procedure twice, and swallowing or
    // raising must not keep it away.
    EXPECT_EQ(destroyLog.destroys, 1);
    // By the time of WM_NCDESTROY, the original procedure was installed again and the pointer to
    // the object was cleared.
    EXPECT_EQ(destroyLog.procAtNcDestroy, &CountingProc);
    EXPECT_EQ(destroyLog.userDataAtNcDestroy, 0);
    EXPECT_EQ(control.Count(WM_DESTROY), 1);
    EXPECT_EQ(control.GetHandle(), nullptr);
    // The exception thrown inside the window procedure ended up in OnException and did not travel
    // through the system's message call.
    if (GetParam().onDestroy == OnDestroy::Raise) {
        EXPECT_EQ(control.exceptions, std::vector<DWORD>{5});
    }
    // Messages after WM_DESTROY no longer reach the object.
    EXPECT_EQ(control.Count(WM_NCDESTROY), 0);
}

INSTANTIATE_TEST_SUITE_P(Handlers, SubclassDestroyTest,
                         ::testing::Values(DestroyCase{OnDestroy::Forward, "Forward"},
                                           DestroyCase{OnDestroy::Swallow, "Swallow"},
                                           DestroyCase{OnDestroy::Raise, "Raise"}),
                         [](const ::testing::TestParamInfo<DestroyCase>& info) {
                             // The name becomes the end of the test's name, so a failure tells
                             // which handler was in use.
                             return std::string(info.param.name);
                         });

TEST(ControlTest, CommandsReachOnCommandFirstAndTheObjectLetsGo)
{
    // Declared outside the block because the window is meant to outlive the object.
    HWND window;
    {
        CountingControl control;
        window = control.Create(TestParent(), 3, Rect(), 0, 0);
        control.Subclass();
        // SendMessageW returns after the message has been handled, so the records can be read at
        // once. The low word is the command id 42, the high word the notification code 0.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(42, 0), 0);
        ASSERT_EQ(control.commands.size(), 1u);
        EXPECT_EQ(control.commands[0].first, 42u);
        // OnCommand ran before WindowProc saw the message.
        size_t seen = control.commands[0].second;
        // Guards the index below: had WindowProc not seen the command after OnCommand, seen would
        // equal the size.
        ASSERT_LT(seen, control.messages.size());
        EXPECT_EQ(control.messages[seen], static_cast<UINT>(WM_COMMAND));
    }
    // The destroyed object gave the window back its procedure and did not destroy it.
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC)), &CountingProc);
    EXPECT_EQ(GetWindowLongW(window, GWL_USERDATA), 0);
    destroyLog = DestroyLog();
    DestroyWindow(window);
    EXPECT_EQ(destroyLog.destroys, 1);
}

TEST(ToolbarTest, ButtonsImagesEnableStateAndToolTips)
{
    Toolbar toolbar;
    HWND window = toolbar.CreateToolbar(TestParent(), 102, nullptr, 0, nullptr, 0, CCS_NODIVIDER);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetDlgCtrlID(window), 102);
    LONG style = GetWindowLongW(window, GWL_STYLE);
    // Only CCS_NODIVIDER was passed in, so these bits, like the child and visible ones, come from
    // CreateToolbar.
    EXPECT_EQ(style & 0x8800, 0x8800);
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | CCS_NODIVIDER),
              WS_CHILD | WS_VISIBLE | CCS_NODIVIDER);

    HIMAGELIST images = ImageList_Create(32, 32, ILC_COLOR32, 3, 0);
    HIMAGELIST disabled = ImageList_Create(32, 32, ILC_COLOR32, 3, 0);
    // 96 x 32 makes three 32 x 32 images. ImageList_Add copies the bitmap, so the strip can be
    // deleted right after; its pixels do not matter to the checks.
    HBITMAP strip = CreateBitmap(96, 32, 1, 32, nullptr);
    ImageList_Add(images, strip, nullptr);
    ImageList_Add(disabled, strip, nullptr);
    DeleteObject(strip);
    // Each call answers with the list set before it. The first answer is kept and put back before
    // the lists are destroyed.
    HIMAGELIST previous = toolbar.SetImageList(images);
    EXPECT_EQ(toolbar.SetImageList(images), images);
    toolbar.SetDisabledImageList(disabled);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(window, TB_GETIMAGELIST, 0, 0)), images);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(window, TB_GETDISABLEDIMAGELIST, 0, 0)),
              disabled);

    // The separator takes index 2 of its own, so command 1111 sits at index 3. Command 1003 starts
    // without TBSTATE_ENABLED and is therefore disabled.
    TBBUTTON buttons[] = {
        {0, 1001, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0},
        {1, 1003, 0, BTNS_BUTTON, {}, 0, 0},
        {0, 0, 0, BTNS_SEP, {}, 0, 0},
        {2, 1111, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0},
    };
    ASSERT_TRUE(toolbar.AddButtons(buttons, 4));
    EXPECT_EQ(toolbar.GetButtonCount(), 4);
    EXPECT_TRUE(toolbar.IsButtonEnabled(1001));
    EXPECT_FALSE(toolbar.IsButtonEnabled(1003));
    EXPECT_TRUE(toolbar.EnableButton(1003, true));
    EXPECT_TRUE(toolbar.EnableButton(1001, false));
    EXPECT_TRUE(toolbar.IsButtonEnabled(1003));
    EXPECT_FALSE(toolbar.IsButtonEnabled(1001));

    Rect first = toolbar.GetItemRect(0);
    Rect last = toolbar.GetItemRect(3);
    EXPECT_GT(first.right, first.left);
    EXPECT_GE(last.left, first.right);
    // Four buttons have the indices 0 to 3, so 4 is the first one out of range.
    EXPECT_EQ(throwCode([&] { toolbar.GetItemRect(4); }), 87u);

    // One tool per button, as the main window makes them.
    HWND tips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, TestParent(),
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(tips, nullptr);
    // The null entry stands at the separator's index, which gets no tool. That leaves three tools
    // for four buttons.
    const wchar_t* texts[] = {L"save", L"print", nullptr, L"capture"};
    for (int i = 0; i < 4; ++i) {
        if (texts[i] == nullptr) {
            continue;
        }
        TOOLINFOW tool = {};
        tool.cbSize = 48;
        // With TTF_SUBCLASS the tooltip control watches the toolbar's mouse messages itself, so
        // nobody has to relay them.
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = window;
        // Window and id together identify a tool. The query below finds "print" by the same window
        // and the command id 1003.
        tool.uId = buttons[i].idCommand;
        tool.rect = toolbar.GetItemRect(i);
        tool.lpszText = const_cast<wchar_t*>(texts[i]);
        EXPECT_TRUE(SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
    }
    toolbar.SetToolTips(tips);
    EXPECT_EQ(toolbar.GetToolTips(), tips);
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 3);
    wchar_t text[80] = {};
    TOOLINFOW query = {};
    query.cbSize = 48;
    query.hwnd = window;
    query.uId = 1003;
    query.lpszText = text;
    SendMessageW(tips, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&query));
    EXPECT_STREQ(text, L"print");

    toolbar.SetImageList(previous);
    toolbar.Destroy();
    // The toolbar goes first, since it still refers to the tooltip window and to the disabled
    // image list.
    DestroyWindow(tips);
    ImageList_Destroy(images);
    ImageList_Destroy(disabled);
}

TEST(StatusbarTest, PartsAndBorderlessText)
{
    Statusbar statusbar;
    HWND window = statusbar.Create(TestParent(), 103, SBARS_SIZEGRIP | CCS_BOTTOM);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetDlgCtrlID(window), 103);
    EXPECT_EQ(throwCode([&] { statusbar.Create(TestParent(), 103, 0); }), 1u);

    // These are the right edges of the parts, not their widths: the second part runs from 540 to
    // 640.
    const int edges[2] = {540, 640};
    EXPECT_TRUE(statusbar.SetParts(edges));
    int read[4] = {};
    // The array has room for four, and the answer is the number of parts the bar really has.
    EXPECT_EQ(SendMessageW(window, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(read)), 2);
    EXPECT_EQ(read[0], 540);
    EXPECT_EQ(read[1], 640);

    EXPECT_TRUE(statusbar.SetText(0, L"", SBT_NOBORDERS));
    EXPECT_TRUE(statusbar.SetText(1, L"100%"));
    // Starts with an x so that the empty text is known to have been written by the status bar.
    wchar_t text[40] = {L'x'};
    LRESULT answer = SendMessageW(window, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"");
    // The low word is the length of the text and the high word its drawing style. "100%" has
    // length 4, and its style is 0 because SetText was called without one.
    EXPECT_EQ(LOWORD(answer), 0);
    EXPECT_EQ(HIWORD(answer), SBT_NOBORDERS);
    answer = SendMessageW(window, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"100%");
    EXPECT_EQ(LOWORD(answer), 4);
    EXPECT_EQ(HIWORD(answer), 0);

    statusbar.Destroy();
    EXPECT_EQ(throwCode([&] { statusbar.SetParts(edges); }), 1400u);
}

TEST(RebarTest, ToolbarBand)
{
    // cbSize tells the rebar which version of the structure it is given, so a build with another
    // size should not compile.
    static_assert(sizeof(REBARBANDINFOW) == 100, "the band structure of the full size");
    Rebar rebar;
    HWND window = rebar.Create(TestParent(), 101, Rect(), 0, 0x06000040);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetDlgCtrlID(window), 101);
    Toolbar toolbar;
    toolbar.CreateToolbar(TestParent(), 102, nullptr, 0, nullptr, 0, CCS_NODIVIDER);
    TBBUTTON button = {0, 1001, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
    toolbar.AddButtons(&button, 1);

    REBARBANDINFOW band = {};
    band.cbSize = sizeof(band);
    // fMask names the fields that the rebar takes from the structure; fields without their flag
    // are ignored.
    band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID;
    band.hwndChild = toolbar.GetHandle();
    band.cxMinChild = 0;
    band.cyMinChild = toolbar.GetClientRect().GetSize().cy;
    band.cx = 640;
    band.wID = 102;
    ASSERT_TRUE(rebar.InsertBand(band));
    EXPECT_EQ(rebar.GetBandCount(), 1);
    // The toolbar was created under the test parent; inserting the band made it a child of the
    // rebar.
    EXPECT_EQ(GetParent(toolbar.GetHandle()), window);

    // Just the size flag is set, so the zeros in the other fields do no harm. The values read back
    // below show that child, id and minimum height stayed.
    REBARBANDINFOW resize = {};
    resize.cbSize = sizeof(resize);
    resize.fMask = RBBIM_SIZE;
    resize.cx = 500;
    EXPECT_TRUE(rebar.SetBandInfo(resize));

    REBARBANDINFOW read = {};
    read.cbSize = sizeof(read);
    read.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID;
    ASSERT_TRUE(rebar.GetBandInfo(0, read));
    EXPECT_EQ(read.hwndChild, toolbar.GetHandle());
    EXPECT_EQ(read.wID, 102u);
    EXPECT_EQ(read.cyMinChild, band.cyMinChild);
    EXPECT_EQ(read.cx, 500u);
    rebar.Destroy();
    // As a child of the rebar, the toolbar window was destroyed with it.
    EXPECT_FALSE(IsWindow(toolbar.GetHandle()));
}

TEST(PopMenuTest, ItemsGoOnTop)
{
    HMENU handle = CreatePopupMenu();
    {
        PopMenu menu(handle);
        // Each addition goes to position 0, so A, separator, B reads B, separator, A from the top.
        EXPECT_TRUE(menu.AddItem(1, L"A"));
        EXPECT_TRUE(menu.AddSeparator());
        EXPECT_TRUE(menu.AddItem(2, L"B"));
        EXPECT_TRUE(menu.SetDefaultItem(2));
        ASSERT_EQ(GetMenuItemCount(handle), 3);
        wchar_t text[8];
        GetMenuStringW(handle, 0, text, 8, MF_BYPOSITION);
        EXPECT_STREQ(text, L"B");
        EXPECT_EQ(GetMenuItemID(handle, 0), 2u);
        EXPECT_TRUE(GetMenuState(handle, 1, MF_BYPOSITION) & MF_SEPARATOR);
        GetMenuStringW(handle, 2, text, 8, MF_BYPOSITION);
        EXPECT_STREQ(text, L"A");
        EXPECT_EQ(GetMenuItemID(handle, 2), 1u);
        EXPECT_EQ(GetMenuDefaultItem(handle, FALSE, 0), 2u);
    }
    // An owned menu goes with the object.
    EXPECT_FALSE(IsMenu(handle));

    // Without a menu handle there is nothing to add to, and the call answers false.
    PopMenu empty;
    EXPECT_FALSE(empty.AddItem(1, L"A"));
}

TEST(PopMenuTest, BorrowedSubmenuSurvives)
{
    HMENU bar = CreateMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 1, L"size");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"view");
    {
        PopMenu menu(GetSubMenu(bar, 0));
        // The submenu belongs to the bar. Detach takes it out of the object, whose destructor
        // would otherwise destroy it.
        EXPECT_EQ(menu.Detach(), sub);
        EXPECT_EQ(menu.GetHandle(), nullptr);
    }
    EXPECT_TRUE(IsMenu(sub));
    EXPECT_EQ(GetSubMenu(bar, 0), sub);
    DestroyMenu(bar);
}

// Keys for the menu loop: the loop takes key messages whatever window they were posted to.
HWND keyTarget;
// A timer procedure gets no argument of the caller's own, so the test hands over the keys and the
// target window in variables.
std::vector<UINT> keysToPress;

// Kept so that the test can cancel the fallback timer once Track has returned.
UINT_PTR closeTimer;

VOID CALLBACK CloseMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    // A timer set with SetTimer repeats until it is killed, so each procedure here ends its own
    // timer first.
    KillTimer(nullptr, timer);
    EndMenu();
}

VOID CALLBACK PressKeys(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    // Should the keys be lost, the test still ends.
    closeTimer = SetTimer(nullptr, 0, 10000, CloseMenu);
    for (UINT key : keysToPress) {
        PostMessageW(keyTarget, WM_KEYDOWN, key, 1);
        PostMessageW(keyTarget, WM_KEYUP, key, 0xC0000001);
    }
}

struct TrackCase {
    std::vector<UINT> keys;
    int expectedCommands;
};

TEST(PopMenuTest, TrackSendsTheChosenCommandToTheOwner)
{
    // B was added last and is on top, so one step down selects it and Return sends command 2.
    // Escape closes the menu without a command.
    const TrackCase cases[] = {
        {{VK_DOWN, VK_RETURN}, 1},  // the top item, B
        {{VK_ESCAPE}, 0},
    };
    for (const TrackCase& c : cases) {
        CommandRecorder owner;
        PopMenu menu(CreatePopupMenu());
        menu.AddItem(1, L"A");
        menu.AddItem(2, L"B");
        keyTarget = owner.Handle();
        keysToPress = c.keys;
        // Set before Track, which does not return while the menu is open; the menu's own message
        // loop then runs the timer procedure.
        SetTimer(nullptr, 0, 300, PressKeys);
        SetForegroundWindow(TestParent());
        EXPECT_TRUE(menu.Track(100, 100, owner.Handle()));
        KillTimer(nullptr, closeTimer);
        // A command posted to the owner waits in the queue until it is pumped, so the counts are
        // read afterwards.
        PumpMessages();
        EXPECT_EQ(owner.Count(2, 0), c.expectedCommands);
        EXPECT_EQ(owner.Count(1, 0), 0);
    }
}

TEST(TrayIconTest, AddCutsTheTipAndDeletes)
{
    HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    std::wstring tip;
    for (int i = 0; i < 200; ++i) {
        tip += static_cast<wchar_t>(L'a' + i % 26);
    }
    {
        TrayIcon tray;
        EXPECT_EQ(tray.Data().cbSize, 956u);
        ASSERT_TRUE(tray.Add(TestParent(), icon, tip.c_str()));
        // The tip field holds 128 characters with the terminating null, so 127 of the 200 remain.
        EXPECT_EQ(std::wstring(tray.Data().szTip), tip.substr(0, 127));
        EXPECT_EQ(tray.Data().uID, 1u);
        EXPECT_EQ(tray.Data().uCallbackMessage, 0x8001u);
        EXPECT_EQ(tray.Data().uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
        // A second Add replaces the icon.
        ASSERT_TRUE(tray.Add(TestParent(), icon, nullptr));
        // Without a tip, NIF_TIP is left out of the flags.
        EXPECT_EQ(tray.Data().uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON));
        EXPECT_TRUE(tray.Remove());
        EXPECT_EQ(tray.Data().hWnd, nullptr);
        // Remove clears the window but keeps the structure size, so the object can be used for
        // another Add.
        EXPECT_EQ(tray.Data().cbSize, 956u);
        EXPECT_FALSE(tray.Remove());

        // Cleared so that the 87 checked after the next call does not stem from an earlier one.
        SetLastError(0);
        EXPECT_FALSE(tray.Add(nullptr, icon, L"tip"));
        EXPECT_EQ(GetLastError(), 87u);
        EXPECT_FALSE(tray.Add(TestParent(), nullptr, L"tip"));
        EXPECT_EQ(GetLastError(), 87u);
        // Added once more so that the destructor has an icon to delete.
        ASSERT_TRUE(tray.Add(TestParent(), icon, L"tip"));
    }
    // The destructor deleted it: there is nothing left to delete.
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(data);
    data.hWnd = TestParent();
    // Window and id identify a tray icon, so this is the one the object used, and deleting it must
    // now fail.
    data.uID = 1;
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
}

TEST(WaitCursorTest, ArrowFollowsWhateverWasShown)
{
    // A cross, not an arrow, is shown beforehand, so the last check can tell setting the arrow
    // from restoring the old cursor.
    SetCursor(LoadCursorW(nullptr, IDC_CROSS));
    {
        WaitCursor wait;
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    }
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace
