#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "TestParent.h"
#include "../../foundation/ThrowCode.h"
#include "framework/Dialog.h"
#include "framework/NumericEdit.h"

namespace {

const UINT CloseMessage = WM_APP + 5;

// What a dialog saw while it was open.
struct Opened {
    std::wstring face;
    LONG height = 0;
    std::wstring firstText;
    bool hasEdit = false;
    DWORD nestedRunCode = 0;
    HFONT dialogFont = nullptr;
    HFONT numericFont = nullptr;
};

class TestDialog : public Dialog {
public:
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_INITDIALOG: {
            initLParam = lParam;
            HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
            LOGFONTW logFont = {};
            GetObjectW(font, sizeof(logFont), &logFont);
            opened.face = logFont.lfFaceName;
            opened.height = logFont.lfHeight;
            opened.dialogFont = font;
            wchar_t text[40] = {};
            GetDlgItemTextW(window, 11001, text, 40);
            opened.firstText = text;
            opened.hasEdit = GetDlgItem(window, 11002) != nullptr;
            HWND numeric = GetDlgItem(window, 11003);
            if (numeric != nullptr) {
                opened.numericFont = reinterpret_cast<HFONT>(
                    SendMessageW(GetDlgItem(numeric, NumericEdit::EditId), WM_GETFONT, 0, 0));
            }
            if (runAgain) {
                opened.nestedRunCode = throwCode([&] { RunModal(nullptr, templateId, nullptr); });
            }
            PostMessageW(window, CloseMessage, 0, 0);
            return TRUE;
        }
        case CloseMessage:
            if (throwOnClose) {
                throw Exception(5);
            }
            End(42);
            return TRUE;
        case WM_DESTROY:
            ++destroys;
            break;
        }
        return Dialog::WindowProc(window, message, wParam, lParam);
    }
    void OnException(const Exception& exception) override
    {
        exceptions.push_back(exception.code);
        End(43);
    }

    INT_PTR Run()
    {
        NumericEdit::RegisterClass();
        return RunModal(nullptr, templateId, TestParent());
    }

    UINT templateId = TemplateId;
    bool runAgain = false;
    bool throwOnClose = false;
    LPARAM initLParam = -1;
    int destroys = 0;
    Opened opened;
    std::vector<DWORD> exceptions;
};

// The height the dialog manager gives a font of points at the screen's resolution.
LONG HeightOf(int points)
{
    HDC screen = GetDC(nullptr);
    LONG height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return height;
}

const wchar_t* const TemplateFace = L"DejaVu Sans";
const wchar_t* const OtherFace = L"DejaVu Sans Mono";
const wchar_t* const MissingFace = L"Qv Face That Is Not Installed";

struct FontCase {
    const char* name;
    UINT templateId;
    std::vector<std::pair<const wchar_t*, WORD>> fonts;
    const wchar_t* face;
    int points;
    const wchar_t* firstText;
};

class DialogFontTest : public ::testing::TestWithParam<FontCase> {
protected:
    static void SetUpTestSuite() { TestParent(); }
};

TEST_P(DialogFontTest, FirstInstalledFaceWins)
{
    const FontCase& c = GetParam();
    ASSERT_TRUE(Dialog::IsFaceInstalled(TemplateFace));
    ASSERT_TRUE(Dialog::IsFaceInstalled(OtherFace));
    ASSERT_FALSE(Dialog::IsFaceInstalled(MissingFace));
    TestDialog dialog;
    dialog.templateId = c.templateId;
    for (const auto& font : c.fonts) {
        dialog.AddPriorityFont(font.first, font.second);
    }
    EXPECT_EQ(dialog.Run(), 42);
    EXPECT_EQ(dialog.opened.face, c.face);
    EXPECT_EQ(dialog.opened.height, HeightOf(c.points));
    // The items came through the copy intact.
    EXPECT_EQ(dialog.opened.firstText, c.firstText);
    EXPECT_TRUE(dialog.opened.hasEdit);
    EXPECT_EQ(dialog.initLParam, 0);
    EXPECT_EQ(dialog.destroys, 1);
    EXPECT_EQ(dialog.GetHandle(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DialogFontTest,
    ::testing::Values(
        FontCase{"EmptyListKeepsTheTemplate", 10001, {}, TemplateFace, 9, L"first"},
        FontCase{"MissingFaceSkipped", 10001, {{MissingFace, 9}, {OtherFace, 10}}, OtherFace, 10,
                 L"first"},
        FontCase{"OnlyMissingFaces", 10001, {{MissingFace, 12}}, TemplateFace, 9, L"first"},
        FontCase{"SizeZeroKeepsTheTemplateSize", 10001, {{OtherFace, 0}}, OtherFace, 9,
                 L"first"},
        FontCase{"ClassicTemplate", 10002, {{OtherFace, 11}}, OtherFace, 11, L"classic"},
        FontCase{"ClassicTemplateWithoutFont", 10003, {{OtherFace, 10}}, OtherFace, 10,
                 L"plain"}),
    [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

TEST(DialogTest, RunningAnOpenDialogRaises1)
{
    TestDialog dialog;
    dialog.runAgain = true;
    EXPECT_EQ(dialog.Run(), 42);
    EXPECT_EQ(dialog.opened.nestedRunCode, 1u);
    // The NumericEdit in the template took the dialog's font.
    EXPECT_NE(dialog.opened.dialogFont, nullptr);
    EXPECT_EQ(dialog.opened.numericFont, dialog.opened.dialogFont);
}

TEST(DialogTest, FailuresOfTheRun)
{
    TestDialog dialog;
    dialog.templateId = 999;
    EXPECT_EQ(throwCode([&] { dialog.Run(); }), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // A handler's Exception reaches the object; the dialog keeps running until it ends.
    TestDialog throwing;
    throwing.throwOnClose = true;
    EXPECT_EQ(throwing.Run(), 43);
    EXPECT_EQ(throwing.exceptions, std::vector<DWORD>{5});
}

// A template whose strings run past its end is refused.
TEST(DialogTest, TruncatedTemplateIsRefused)
{
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(10002), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const void* data = LockResource(LoadResource(nullptr, found));
    EXPECT_EQ(throwCode([&] { memoryAllocator.free(Dialog::BuildTemplate(data, 20, L"x", 1)); }),
              87u);
    void* built = Dialog::BuildTemplate(data, SizeofResource(nullptr, found), L"x", 1);
    EXPECT_NE(built, nullptr);
    memoryAllocator.free(built);
}

}  // namespace
