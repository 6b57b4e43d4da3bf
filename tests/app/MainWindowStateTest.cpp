// The main window's status texts and its menu marks, on the program's own menu resource.
#include <gtest/gtest.h>
#include <windows.h>
#include "app/MenuState.h"
#include "app/StatusText.h"
#include "resources/resource.h"

namespace {

// In unit mode 0 the size is pixels / resolution * 25.4, rounded to one decimal: 800 / 96 * 25.4 =
// 211.67 gives 211.7. Each axis uses its own resolution, so 480 pixels at 120 dpi are 101.6 mm.
// Modes 3, 4 and 5 show plain pixels, and an empty resolution text drops the parentheses too.
TEST(StatusText, SizeInPixelsAndInMillimetresWithTheResolution)
{
    struct Case {
        Size pixels;
        int unitMode;
        SizeF resolution;
        const wchar_t* resolutionText;
        const wchar_t* expected;
    } cases[] = {
        {{800, 500}, 3, {96, 96}, L"96 dpi", L"800 x 500 (96 dpi)"},
        {{800, 500}, 0, {96, 96}, L"96 dpi", L"211.7 x 132.3 mm (96 dpi)"},
        // The ".0" stays.
        {{960, 480}, 0, {96, 96}, L"96 dpi", L"254.0 x 127.0 mm (96 dpi)"},
        {{640, 480}, 4, {96, 120}, L"96 x 120 dpi", L"640 x 480 (96 x 120 dpi)"},
        {{640, 480}, 0, {96, 120}, L"96 x 120 dpi", L"169.3 x 101.6 mm (96 x 120 dpi)"},
        {{1, 1}, 5, {72, 72}, L"", L"1 x 1"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(StatusText::ImageSize(c.pixels, c.unitMode, c.resolution, c.resolutionText).c_str(),
                     c.expected);
    }
}

TEST(StatusText, ZoomIsTruncatedToWholePercent)
{
    // Factors and texts are paired by index, so both lists must keep the same length and order.
    const double factors[] = {0.5, 0.6, 0.7, 0.75, 0.8, 0.85, 0.9, 0.95, 1.0, 1.1, 1.2, 1.5, 2.0, 3.0, 4.0};
    const wchar_t* texts[] = {L"50%", L"60%", L"70%", L"75%", L"80%", L"85%", L"90%", L"95%",
                              L"100%", L"110%", L"120%", L"150%", L"200%", L"300%", L"400%"};
    for (size_t i = 0; i < std::size(factors); ++i) {
        EXPECT_STREQ(StatusText::Zoom(factors[i]).c_str(), texts[i]);
    }
    // This case tells truncation from rounding, which would give 100%.
    EXPECT_STREQ(StatusText::Zoom(0.999).c_str(), L"99%");
}

class Menu : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = LoadLibraryExW(L"Z:" QV_BINARY_DIR L"/quorvane.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
        menu = LoadMenuW(module, MAKEINTRESOURCEW(IDR_MAINMENU));
        ASSERT_NE(menu, nullptr);
    }
    void TearDown() override
    {
        DestroyMenu(menu);
        FreeLibrary(module);
    }
    bool Grayed(UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
    bool Checked(UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
    bool EffectsGrayed()
    {
        return (GetMenuState(GetSubMenu(menu, 2), 5, MF_BYPOSITION) & MF_GRAYED) != 0;
    }
    // The one checked item among first..last, or 0.
    UINT Marked(UINT first, UINT last)
    {
        UINT found = 0;
        for (UINT id = first; id <= last; ++id) {
            if (Checked(id)) {
                EXPECT_EQ(found, 0u) << "two marks, " << found << " and " << id;
                found = id;
            }
        }
        return found;
    }

    HMODULE module = nullptr;
    HMENU menu = nullptr;
};

TEST_F(Menu, AnEmptyDocumentGraysWhatNeedsAnImageAndPasteFollowsTheClipboard)
{
    MenuState state;
    state.Apply(menu);
    for (UINT id : {ID_FILE_SAVEAS, ID_FILE_QUICKSAVE, ID_FILE_PRINT, ID_IMAGE_CLEAR, ID_IMAGE_COPY, ID_IMAGE_PASTE}) {
        EXPECT_TRUE(Grayed(id)) << id;
    }
    EXPECT_TRUE(EffectsGrayed());
    for (UINT id : {ID_CAPTURE_REGION, ID_CAPTURE_TOPWINDOW, ID_CAPTURE_WINDOW, ID_CAPTURE_ELEMENT,
                    ID_CAPTURE_SCREEN, ID_FILE_EXIT, ID_VIEW_HIDE, ID_HELP_ABOUT}) {
        EXPECT_FALSE(Grayed(id)) << id;
    }

    state.hasImage = true;
    state.clipboardHasImage = true;
    state.Apply(menu);
    for (UINT id : {ID_FILE_SAVEAS, ID_FILE_QUICKSAVE, ID_FILE_PRINT, ID_IMAGE_CLEAR, ID_IMAGE_COPY, ID_IMAGE_PASTE}) {
        EXPECT_FALSE(Grayed(id)) << id;
    }
    EXPECT_FALSE(EffectsGrayed());

    state.clipboardHasImage = false;
    state.Apply(menu);
    EXPECT_TRUE(Grayed(ID_IMAGE_PASTE));
    EXPECT_FALSE(Grayed(ID_IMAGE_COPY));
}

TEST_F(Menu, RadioMarksFollowDelayZoomAndUnitAndChecksFollowTheBars)
{
    MenuState state;
    state.Apply(menu);
    // Default marks are the first id of a range plus the index: delay 0 gives 1121, zoom index 8
    // gives 1131 + 8 = 1139, and unit index 0 gives 1204.
    EXPECT_EQ(Marked(ID_DELAY_0, ID_DELAY_5), 1121u);
    EXPECT_EQ(Marked(ID_SIZE_FIRST, ID_SIZE_LAST), 1139u);  // 100 %
    EXPECT_EQ(Marked(ID_UNIT_PIXELS, ID_UNIT_MILLIMETRES), 1204u);
    EXPECT_TRUE(Checked(ID_VIEW_TOOLBAR));
    EXPECT_TRUE(Checked(ID_VIEW_STATUSBAR));
    EXPECT_FALSE(Checked(ID_VIEW_POINTER));

    // The values pick the last item of each range: 1121 + 5 = 1126, 1131 + 14 = 1145 and 1204 + 3
    // = 1207. The old marks must go, or Marked would find two.
    state.captureDelay = 5;
    state.zoomIndex = 14;
    state.unitIndex = 3;
    state.toolbarShown = false;
    state.statusBarShown = false;
    // The pointer check is set while both bar checks are cleared, so the three cannot simply
    // follow one another.
    state.showCursor = true;
    state.Apply(menu);
    EXPECT_EQ(Marked(ID_DELAY_0, ID_DELAY_5), 1126u);
    EXPECT_EQ(Marked(ID_SIZE_FIRST, ID_SIZE_LAST), 1145u);
    EXPECT_EQ(Marked(ID_UNIT_PIXELS, ID_UNIT_MILLIMETRES), 1207u);
    EXPECT_FALSE(Checked(ID_VIEW_TOOLBAR));
    EXPECT_FALSE(Checked(ID_VIEW_STATUSBAR));
    EXPECT_TRUE(Checked(ID_VIEW_POINTER));
}

}  // namespace
