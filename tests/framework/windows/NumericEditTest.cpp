/*
 * Drives a NumericEdit with focus, key and mouse messages and checks the text, the value and the
 * notifications that result. The fixture creates the control inside a CommandRecorder and finds
 * its inner field and arrows by their ids. Type, Leave, Key and Click act on those children, while
 * Text and Changes read back what happened. Leaving the field is what clamps and reports typed
 * text, so a second edit, sink, is there to take the focus.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "TestParent.h"
#include "../../foundation/ThreadLocale.h"
#include "../../foundation/ThrowCode.h"
#include "framework/NumericEdit.h"

namespace {

const WORD Id = 7;

// A NumericEdit in a recording parent, driven with key and focus messages; a second edit
// takes the focus away.
class NumericEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NumericEdit::RegisterClass();
        SetForegroundWindow(TestParent());
        // The rectangle gives left, top, right and bottom, so the control starts 80 wide and 24
        // high; ChildrenAndDefaults relies on that width.
        ASSERT_NE(control.Create(parent.Handle(), Id, Rect(10, 10, 90, 34), 0, 0), nullptr);
        edit = GetDlgItem(control.GetHandle(), NumericEdit::EditId);
        upDown = GetDlgItem(control.GetHandle(), NumericEdit::UpDownId);
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(upDown, nullptr);
        sink = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 100, 10, 50, 20,
                               parent.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    void TearDown() override
    {
        // Both children go here, while parent is still alive: its window is destroyed only when
        // the fixture's members are.
        control.Destroy();
        DestroyWindow(sink);
    }

    // Focus the field, select all and type text, as the user would.
    void Type(const wchar_t* text)
    {
        // The control passes the focus on to its inner edit, which the assertion confirms. No
        // selection message is sent here; the typed characters replace the old text because taking
        // the focus selects it.
        SetFocus(control.GetHandle());
        ASSERT_EQ(GetFocus(), edit);
        for (const wchar_t* c = text; *c != 0; ++c) {
            SendMessageW(edit, WM_CHAR, *c, 1);
        }
    }
    void Leave()
    {
        SetFocus(sink);
        ASSERT_EQ(GetFocus(), sink);
    }
    void Key(UINT key)
    {
        SendMessageW(edit, WM_KEYDOWN, key, 1);
        // The lParam carries a repeat count of 1 plus the two top bits that mark a key which was
        // down and is now released.
        SendMessageW(edit, WM_KEYUP, key, 0xC0000001);
    }
    // A click on the upper or lower half of the arrows.
    void Click(bool up)
    {
        RECT rect;
        GetClientRect(upDown, &rect);
        // Two pixels below the top lies in the upper arrow, and three above the bottom edge lies
        // in the lower one.
        LPARAM at = MAKELPARAM(rect.right / 2, up ? 2 : rect.bottom - 3);
        SendMessageW(upDown, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(upDown, WM_LBUTTONUP, 0, at);
    }
    std::wstring Text() const
    {
        wchar_t text[100] = {};
        GetWindowTextW(edit, text, 100);
        return text;
    }
    // Counts since the fixture was set up, as nothing clears the record; tests therefore compare
    // with a count taken beforehand.
    int Changes() const { return parent.Count(Id, NumericEdit::ValueChangedNotification); }

    CommandRecorder parent;
    NumericEdit control;
    HWND edit = nullptr;
    HWND upDown = nullptr;
    HWND sink = nullptr;
};

TEST_F(NumericEditTest, ChildrenAndDefaults)
{
    EXPECT_EQ(Text(), L"0");
    // The mask keeps the style bits that belong to the arrows' own class and drops general ones
    // such as WS_CHILD and WS_VISIBLE.
    EXPECT_EQ(GetWindowLongW(upDown, GWL_STYLE) & 0xFFFF, 0xB4);
    // Three characters are just enough for the default maximum of 100.
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 3);
    NumericEdit::Controller* c = control.GetController();
    EXPECT_EQ(c, GetPropW(control.GetHandle(), L"NumericEdit"));
    EXPECT_EQ(c->places, 0);
    EXPECT_EQ(Decimal::Compare(c->maximum, Decimal(100)), VARCMP_EQ);
    EXPECT_EQ(Decimal::Compare(c->minimum, Decimal(0)), VARCMP_EQ);
    // The arrows are the field's buddy and follow the right edge when the control grows.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(upDown, UDM_GETBUDDY, 0, 0)), edit);
    RECT before, after;
    GetWindowRect(upDown, &before);
    // The width goes from 80 to 120, so arrows that stay at the right edge move by 40.
    control.Resize(Size(120, 24));
    GetWindowRect(upDown, &after);
    EXPECT_EQ(after.left - before.left, 40);
    RECT field;
    GetWindowRect(edit, &field);
    EXPECT_EQ(field.bottom - field.top, 24);

    // IsWindowEnabled looks only at the window's own state, so these checks show that the control
    // passes its state on to both children.
    EnableWindow(control.GetHandle(), FALSE);
    EXPECT_FALSE(IsWindowEnabled(edit));
    EXPECT_FALSE(IsWindowEnabled(upDown));
    EnableWindow(control.GetHandle(), TRUE);
    EXPECT_TRUE(IsWindowEnabled(edit));
    EXPECT_TRUE(IsWindowEnabled(upDown));

    HWND button = CreateWindowExW(0, L"Button", L"", WS_CHILD, 0, 0, 1, 1, parent.Handle(),
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    NumericEdit other;
    // 87 is ERROR_INVALID_PARAMETER, for a window of another class. The refused window is not
    // kept, so the next call raises 1400, ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(throwCode([&] { other.Attach(button); }), 87u);
    EXPECT_EQ(throwCode([&] { other.GetController(); }), 1400u);
    DestroyWindow(button);
}

struct TypedCase {
    const wchar_t* typed;
    const wchar_t* shown;
};

TEST_F(NumericEditTest, LeavingTheFieldClamps)
{
    // The cases run in order in one control. The field goes 0, 100, 0, 100, 42, 0, so each case
    // differs from the one before it and owes exactly one change report.
    const TypedCase cases[] = {
        {L"150", L"100"},
        {L"abc", L"0"},
        {L"1234", L"100"},  // at most 3 characters: 123
        {L"42", L"42"},
        {L"-5", L"0"},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "typed " << std::string(c.typed, c.typed + wcslen(c.typed)));
        int before = Changes();
        Type(c.typed);
        Leave();
        EXPECT_EQ(Text(), c.shown);
        EXPECT_EQ(Changes(), before + 1);
    }
    EXPECT_EQ(Decimal::Compare(control.GetController()->value, Decimal(0)), VARCMP_EQ);
}

TEST_F(NumericEditTest, ArrowsStepAndStayInside)
{
    Type(L"100");
    Leave();
    // Typing nothing only brings the focus back, so the Up key meets a field that still holds 100
    // and has to stay at the maximum.
    Type(L"");
    int before = Changes();
    Key(VK_UP);
    EXPECT_EQ(Text(), L"100");
    Type(L"5");
    Key(VK_DOWN);
    EXPECT_EQ(Text(), L"4");
    // Covers everything since before was taken: the Up at the limit, the retyped 5 and the Down
    // give two reports together.
    EXPECT_EQ(Changes(), before + 2);
    Leave();
    // The arrows also work while the focus is elsewhere: 4 goes up to 5, then down to 4 and 3.
    Click(true);
    EXPECT_EQ(Text(), L"5");
    Click(false);
    Click(false);
    EXPECT_EQ(Text(), L"3");
    EXPECT_EQ(Decimal::Compare(control.GetController()->value, Decimal(3)), VARCMP_EQ);
}

TEST_F(NumericEditTest, PlacesAreTruncatedWithTheUsersSeparator)
{
    // German writes a decimal comma, which is why the step and the field's text below are 0,5 and
    // 2,78.
    ThreadLocale german(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
    NumericEdit::Controller* c = control.GetController();
    c->places = 1;
    c->step.Parse(L"0,5");
    SetFocus(edit);
    SetWindowTextW(edit, L"2,78");
    // Text set by SetWindowTextW does not count as the user's edit, so the modify flag is set by
    // hand before the field is left.
    SendMessageW(edit, EM_SETMODIFY, TRUE, 0);
    Leave();
    // One place is kept by cutting: 2,78 becomes 2,7, where rounding would give 2,8. The click
    // then adds 0,5 to make 3,2.
    EXPECT_EQ(Text(), L"2,7");
    Click(true);
    EXPECT_EQ(Text(), L"3,2");
}

TEST_F(NumericEditTest, ParentHearsUnderTheControlsId)
{
    Type(L"7");
    Leave();
    // Only the NumericEdit's own messages: the other field reports too.
    std::vector<CommandRecorder::Command> commands;
    for (const CommandRecorder::Command& command : parent.commands) {
        if (command.from == control.GetHandle()) {
            commands.push_back(command);
        }
    }
    bool change = false, killFocus = false, setFocus = false;
    for (const CommandRecorder::Command& command : commands) {
        // The messages start at the inner edit but must arrive with the outer control's id and
        // handle, so that a parent can treat it like a plain edit.
        EXPECT_EQ(command.id, Id);
        change |= command.code == EN_CHANGE;
        killFocus |= command.code == EN_KILLFOCUS;
        setFocus |= command.code == EN_SETFOCUS;
    }
    EXPECT_TRUE(change);
    EXPECT_TRUE(killFocus);
    EXPECT_TRUE(setFocus);
    // The value is reported before the field's loss of focus.
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands.back().code, EN_KILLFOCUS);
    EXPECT_EQ(commands[commands.size() - 2].code,
              NumericEdit::ValueChangedNotification);
}

}  // namespace
