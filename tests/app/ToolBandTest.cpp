// The edit tools' band of the main window in this process (the exe carries the program's
// resources): a check button per tool in one group, kept in step with the edit menu whichever
// way the tool is chosen, its tips, its images at each DPI, its place in the rebar and the
// window's first width; and the status-bar help of every edit menu item.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "app/MyApp.h"
#include "app/MyMainWindow.h"
#include "app/ToolBand.h"
#include "framework/WindowClass.h"
#include "resources/resource.h"

namespace {

// Every tool of the band with its tip, in the band's order.
const struct {
    int command;
    const wchar_t* tip;
} kTools[] = {
    {ID_TOOL_SELECT, L"選択"},      {ID_TOOL_RECTANGLE, L"矩形"},   {ID_TOOL_ELLIPSE, L"楕円"},
    {ID_TOOL_LINE, L"直線"},        {ID_TOOL_ARROW, L"矢印"},       {ID_TOOL_PEN, L"ペン"},
    {ID_TOOL_MARKER, L"マーカー"},  {ID_TOOL_TEXT, L"テキスト"},    {ID_TOOL_STEP, L"番号"},
    {ID_TOOL_BLACKOUT, L"塗りつぶし"},
    {ID_TOOL_MOSAIC, L"モザイク"},  {ID_TOOL_CROP, L"切り抜き"},
};

class ToolBandWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application::current = &app;
        WNDCLASSEXW registered = {sizeof registered};
        if (!GetClassInfoExW(GetModuleHandleW(nullptr), app.applicationName.c_str(), &registered)) {
            mainClass.Register(app.applicationName.c_str(), IDR_MAINMENU, nullptr, IDI_PROGRAM, IDI_PROGRAM);
        }
        mainClass.name = app.applicationName;
        // The main window's first size at 96 DPI: 12 x 9 cm.
        window.Create(0, mainClass, app.applicationName.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 444, 333);
        ASSERT_NE(window.GetHandle(), nullptr);
        ShowWindow(window.GetHandle(), SW_SHOWNOACTIVATE);
        ASSERT_NE(Band(), nullptr);
    }
    void TearDown() override
    {
        window.Destroy();
        Application::current = nullptr;
    }
    HWND Rebar() { return GetDlgItem(window.GetHandle(), MyMainWindow::RebarId); }
    HWND Band() { return GetDlgItem(Rebar(), ToolBand::ToolBandId); }
    void Command(int id) { SendMessageW(window.GetHandle(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    // The band's pressed buttons.
    std::vector<int> Pressed()
    {
        std::vector<int> pressed;
        for (int id = ID_TOOL_SELECT; id <= ID_TOOL_LAST; ++id) {
            if (SendMessageW(Band(), TB_ISBUTTONCHECKED, id, 0)) {
                pressed.push_back(id);
            }
        }
        return pressed;
    }
    // The tool the edit menu marks when it opens, or 0.
    UINT Marked()
    {
        SendMessageW(window.GetHandle(), WM_INITMENU, 0, 0);
        for (UINT id = ID_TOOL_SELECT; id <= ID_TOOL_LAST; ++id) {
            if (GetMenuState(GetMenu(window.GetHandle()), id, MF_BYCOMMAND) & MF_CHECKED) {
                return id;
            }
        }
        return 0;
    }
    RECT ButtonRect(int command)
    {
        RECT rect = {};
        SendMessageW(Band(), TB_GETRECT, command, reinterpret_cast<LPARAM>(&rect));
        return rect;
    }
    // A click on the button as the mouse gives it.
    void Click(int command)
    {
        const RECT rect = ButtonRect(command);
        const LPARAM middle = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        SendMessageW(Band(), WM_LBUTTONDOWN, MK_LBUTTON, middle);
        SendMessageW(Band(), WM_LBUTTONUP, 0, middle);
    }
    void ChangeDpi(int dpi)
    {
        RECT rect = {};
        GetWindowRect(window.GetHandle(), &rect);
        SendMessageW(window.GetHandle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&rect));
    }
    std::wstring StatusText()
    {
        wchar_t text[256] = {};
        SendMessageW(GetDlgItem(window.GetHandle(), MyMainWindow::StatusbarId), SB_GETTEXTW, 0,
                     reinterpret_cast<LPARAM>(text));
        return text;
    }

    MyApp app;
    WindowClass mainClass;
    MyMainWindow window;
};

TEST_F(ToolBandWindow, EveryToolIsACheckButtonOfOneGroupWithItsTip)
{
    HWND tips = reinterpret_cast<HWND>(SendMessageW(Band(), TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(SendMessageW(Band(), TB_BUTTONCOUNT, 0, 0), static_cast<LRESULT>(std::size(kTools)));
    for (size_t i = 0; i < std::size(kTools); ++i) {
        SCOPED_TRACE(testing::Message() << kTools[i].command);
        EXPECT_EQ(SendMessageW(Band(), TB_COMMANDTOINDEX, kTools[i].command, 0), static_cast<LRESULT>(i));
        TBBUTTON button = {};
        ASSERT_TRUE(SendMessageW(Band(), TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)));
        EXPECT_EQ(button.fsStyle & BTNS_CHECKGROUP, BTNS_CHECKGROUP);
        wchar_t text[64] = {};
        TOOLINFOW tool = {};
        tool.cbSize = sizeof tool;
        tool.hwnd = Band();
        tool.uId = static_cast<UINT_PTR>(kTools[i].command);
        tool.lpszText = text;
        SendMessageW(tips, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
        EXPECT_STREQ(text, kTools[i].tip);
    }
    // The tips go with the window.
    window.Destroy();
    EXPECT_FALSE(IsWindow(tips));
}

TEST_F(ToolBandWindow, TheBandAndTheMenuShowTheToolChosenByMenuKeyOrButton)
{
    EXPECT_EQ(Pressed(), std::vector<int>{ID_TOOL_SELECT});
    EXPECT_EQ(Marked(), static_cast<UINT>(ID_TOOL_SELECT));
    for (const auto& tool : kTools) {
        SCOPED_TRACE(testing::Message() << tool.command);
        // A button click: the menu's mark follows.
        Click(tool.command);
        EXPECT_EQ(Pressed(), std::vector<int>{tool.command});
        EXPECT_EQ(Marked(), static_cast<UINT>(tool.command));
        // The menu (or a key, which sends the same command): the button follows.
        Command(ID_TOOL_SELECT);
        EXPECT_EQ(Pressed(), std::vector<int>{ID_TOOL_SELECT});
        Command(tool.command);
        EXPECT_EQ(Pressed(), std::vector<int>{tool.command});
        EXPECT_EQ(Marked(), static_cast<UINT>(tool.command));
    }
}

TEST_F(ToolBandWindow, TheBandHasARowOfItsOwnAtEveryDpiAndFitsTheFirstWidth)
{
    struct Row {
        int dpi;
        int pixels;
    } rows[] = {{96, 24}, {144, 36}, {192, 48}, {120, 24}, {96, 24}};
    HWND toolbar = GetDlgItem(Rebar(), MyMainWindow::ToolbarId);
    HWND tips = reinterpret_cast<HWND>(SendMessageW(Band(), TB_GETTOOLTIPS, 0, 0));
    for (const Row& row : rows) {
        ChangeDpi(row.dpi);
        SCOPED_TRACE(testing::Message() << row.dpi << " dpi");
        int width = 0;
        int height = 0;
        ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(SendMessageW(Band(), TB_GETIMAGELIST, 0, 0)), &width, &height);
        EXPECT_EQ(width, row.pixels);
        EXPECT_EQ(height, row.pixels);
        // The buttons hold the images, and shrink again with them.
        const LRESULT size = SendMessageW(Band(), TB_GETBUTTONSIZE, 0, 0);
        const int buttonHeight = HIWORD(size);
        EXPECT_GT(buttonHeight, row.pixels);
        EXPECT_LT(buttonHeight, row.pixels + 16);
        EXPECT_GT(LOWORD(size), row.pixels);
        EXPECT_LT(LOWORD(size), row.pixels + 16);
        // Under the toolbar, inside the rebar, above the view.
        RECT bar = {}, band = {}, rebar = {}, view = {};
        GetWindowRect(toolbar, &bar);
        GetWindowRect(Band(), &band);
        GetWindowRect(Rebar(), &rebar);
        GetWindowRect(GetDlgItem(window.GetHandle(), MyMainWindow::ViewId), &view);
        EXPECT_GE(band.top, bar.top + HIWORD(SendMessageW(toolbar, TB_GETBUTTONSIZE, 0, 0)));
        EXPECT_GE(band.bottom - band.top, buttonHeight);
        EXPECT_LE(band.bottom, rebar.bottom);
        EXPECT_GE(view.top, rebar.bottom);
        // The tips follow the buttons.
        for (const auto& tool : kTools) {
            TOOLINFOW info = {};
            info.cbSize = sizeof info;
            info.hwnd = Band();
            info.uId = static_cast<UINT_PTR>(tool.command);
            ASSERT_TRUE(SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)));
            const RECT button = ButtonRect(tool.command);
            EXPECT_TRUE(EqualRect(&info.rect, &button)) << tool.command;
        }
    }
    // At 96 DPI, in the window's first width, the last tool is shown whole.
    RECT client = {};
    GetClientRect(Band(), &client);
    EXPECT_LE(ButtonRect(kTools[std::size(kTools) - 1].command).right, client.right);
}

TEST_F(ToolBandWindow, TheBandIsShownAndHiddenWithTheToolbar)
{
    EXPECT_TRUE(IsWindowVisible(Band()));
    Command(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(IsWindowVisible(Band()));
    Command(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(IsWindowVisible(Band()));
}

// Every command item of the edit menu, its submenus' included.
void EditItems(HMENU menu, std::vector<UINT>& ids)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            EditItems(sub, ids);
        } else if (GetMenuItemID(menu, i) != 0 && GetMenuItemID(menu, i) != static_cast<UINT>(-1)) {
            ids.push_back(GetMenuItemID(menu, i));
        }
    }
}

TEST_F(ToolBandWindow, EveryEditMenuItemShowsItsHelpInTheStatusBar)
{
    HMENU bar = GetMenu(window.GetHandle());
    HMENU edit = GetSubMenu(bar, 1);
    std::vector<UINT> ids;
    EditItems(edit, ids);
    EXPECT_GE(ids.size(), 28u);
    for (UINT id : ids) {
        SCOPED_TRACE(testing::Message() << id);
        wchar_t expected[256] = {};
        EXPECT_GT(LoadStringW(GetModuleHandleW(nullptr), id, expected, 256), 0);
        SendMessageW(window.GetHandle(), WM_MENUSELECT, MAKEWPARAM(id, MF_STRING), reinterpret_cast<LPARAM>(edit));
        EXPECT_EQ(StatusText(), expected);
    }
}

}  // namespace
