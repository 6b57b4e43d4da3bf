/*
 * Runs modal dialogs from resource templates and checks which font they get, how they end and
 * which errors are raised. The test dialog records what it sees during WM_INITDIALOG and posts
 * itself a message that ends it, so no input is needed; the tests compare the record once the run
 * has returned. Priority font lists are tried against the template's own font, and a renamed
 * TrueType copy supplies a face name that is too long for a LOGFONTW. The remaining tests cover
 * nested runs, unusable templates, an exception in a handler and truncated template data.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "TestParent.h"
#include "../../foundation/ThrowCode.h"
#include "framework/Dialog.h"
#include "framework/NumericEdit.h"

namespace {

// In the range Windows leaves to applications, so it cannot collide with a system message.
const UINT CloseMessage = WM_APP + 5;

// What a dialog saw while it was open.
struct Opened {
    std::wstring face;
    LONG height = 0;
    std::wstring firstText;
    bool hasEdit = false;
    // Stays 0 unless a nested run was tried and raised something.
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
                // The font is asked of the edit inside the NumericEdit, which shows whether the
                // control passed the dialog's font on to its child.
                opened.numericFont = reinterpret_cast<HFONT>(
                    SendMessageW(GetDlgItem(numeric, NumericEdit::EditId), WM_GETFONT, 0, 0));
            }
            if (runAgain) {
                // Tried while this dialog's window is open, so the object has to refuse without
                // harming the outer run.
                opened.nestedRunCode = throwCode([&] { RunModal(nullptr, templateId, nullptr); });
            }
            // Posted rather than sent, so that it is handled after initialisation has returned and
            // the dialog is really running.
            PostMessageW(window, CloseMessage, 0, 0);
            return TRUE;
        }
        case CloseMessage:
            if (throwOnClose) {
                // Leaves before End(42), so the dialog can then be ended only from OnException.
                throw Exception(5);
            }
            End(42);
            return TRUE;
        // Counted and passed on, because the base class still has to see the message.
        case WM_DESTROY:
            ++destroys;
            break;
        }
        return Dialog::WindowProc(window, message, wParam, lParam);
    }
    void OnException(const Exception& exception) override
    {
        exceptions.push_back(exception.code);
        // The close message has been used up by now, so without this the dialog would stay open.
        // 43 tells this way out from the normal 42.
        End(43);
    }

    INT_PTR Run()
    {
        // The window class must exist before a template containing the control is instantiated.
        NumericEdit::RegisterClass();
        return RunModal(nullptr, templateId, TestParent());
    }

    UINT templateId = TemplateId;
    bool runAgain = false;
    bool throwOnClose = false;
    // Starts at a value the run does not pass, so a later 0 proves that WM_INITDIALOG arrived.
    LPARAM initLParam = -1;
    int destroys = 0;
    Opened opened;
    std::vector<DWORD> exceptions;
};

// The height the dialog manager gives a font of points at the screen's resolution.
LONG HeightOf(int points)
{
    HDC screen = GetDC(nullptr);
    // Negative because it is a character height, not a cell height. At 96 dpi, 9 points give -12,
    // 10 give -13 and 11 give -15.
    LONG height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return height;
}

const wchar_t* const TemplateFace = L"DejaVu Sans";
const wchar_t* const OtherFace = L"DejaVu Sans Mono";
const wchar_t* const MissingFace = L"Qv Face That Is Not Installed";

// A list of faces with point sizes to offer, followed by the face, size and first item text the
// dialog must end up with.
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
    // The cases mean nothing if these faces are not installed as assumed, so the test stops here
    // in that event.
    ASSERT_TRUE(Dialog::IsFaceInstalled(TemplateFace));
    ASSERT_TRUE(Dialog::IsFaceInstalled(OtherFace));
    ASSERT_FALSE(Dialog::IsFaceInstalled(MissingFace));
    TestDialog dialog;
    dialog.templateId = c.templateId;
    for (const auto& font : c.fonts) {
        // The order of the calls is the order of preference.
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
    // The handle is cleared once the dialog is gone.
    EXPECT_EQ(dialog.GetHandle(), nullptr);
}

// A size belongs to its face: when the missing 9 point entry is skipped the result is 10 points,
// and a list of missing faces at 12 points leaves the template's 9. Size 0 takes the face alone.
// The names become part of the test names, so they hold only letters.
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

// A copy of a TrueType font whose names are replaced by family (regular style), for a face
// with a name longer than the 31 characters a LOGFONTW holds.
class RenamedFont {
public:
    // A failure to open, read or rename leaves added false and path empty, so the destructor has
    // nothing to undo.
    RenamedFont(const wchar_t* sourcePath, const std::wstring& family)
    {
        HANDLE file = CreateFileW(sourcePath, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return;
        }
        std::vector<BYTE> font(GetFileSize(file, nullptr));
        DWORD read = 0;
        ReadFile(file, font.data(), static_cast<DWORD>(font.size()), &read, nullptr);
        CloseHandle(file);
        if (read != font.size() || !Rename(font, family)) {
            return;
        }
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        path = std::wstring(folder) + L"qv-long-face.ttf";
        file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, font.data(), static_cast<DWORD>(font.size()), &written, nullptr);
        CloseHandle(file);
        // Private to this process, so other programs do not see the face and it goes away with the
        // process at the latest.
        added = AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr) > 0;
    }
    ~RenamedFont()
    {
        // The font is removed before its file is deleted, since the file may be in use as long as
        // the font is loaded.
        if (added) {
            RemoveFontResourceExW(path.c_str(), FR_PRIVATE, nullptr);
        }
        if (!path.empty()) {
            DeleteFileW(path.c_str());
        }
    }
    bool added = false;

private:
    // TrueType numbers are big-endian: 0x409 is stored as 04 09.
    static void Put16(std::vector<BYTE>& data, size_t at, unsigned value)
    {
        data[at] = static_cast<BYTE>(value >> 8);
        data[at + 1] = static_cast<BYTE>(value);
    }
    static void Put32(std::vector<BYTE>& data, size_t at, DWORD value)
    {
        Put16(data, at, value >> 16);
        Put16(data, at + 2, value & 0xFFFF);
    }
    // A new name table (Windows platform, US English) appended, and the directory pointed at it.
    static bool Rename(std::vector<BYTE>& font, const std::wstring& family)
    {
        if (font.size() < 12) {
            return false;
        }
        const unsigned tables = font[4] << 8 | font[5];
        size_t entry = 0;
        // Directory entries are 16 bytes each after a 12 byte header; the second condition stops
        // before an entry that would run past the data.
        for (unsigned i = 0; i < tables && 12 + 16 * (i + 1) <= font.size(); ++i) {
            if (memcmp(&font[12 + 16 * i], "name", 4) == 0) {
                entry = 12 + 16 * i;
            }
        }
        // No entry can start at 0, as the header is there, so 0 stands for not found.
        if (entry == 0) {
            return false;
        }
        // Paired by index with the ids below: family, style, full name and PostScript name.
        const std::wstring strings[] = {family, L"Regular", family, L"QvLongFace-Regular"};
        const unsigned ids[] = {1, 2, 4, 6};
        // A 6 byte header and four 12 byte records, so the strings start at 54. The format field
        // at the front stays 0.
        std::vector<BYTE> table(6 + 12 * 4);
        Put16(table, 2, 4);
        Put16(table, 4, static_cast<unsigned>(table.size()));
        unsigned offset = 0;
        for (int i = 0; i < 4; ++i) {
            size_t record = 6 + 12 * i;
            Put16(table, record, 3);
            Put16(table, record + 2, 1);
            Put16(table, record + 4, 0x409);
            Put16(table, record + 6, ids[i]);
            // Lengths and offsets are in bytes, and offsets count from the start of the strings. A
            // family of 48 characters takes 96 bytes, so the style starts at 96 and the full name
            // at 110.
            Put16(table, record + 8, static_cast<unsigned>(strings[i].size() * 2));
            Put16(table, record + 10, offset);
            offset += static_cast<unsigned>(strings[i].size() * 2);
        }
        // Appended in the order of the records, two bytes per character with the high byte first,
        // or the offsets would not match.
        for (const std::wstring& text : strings) {
            for (wchar_t c : text) {
                table.push_back(static_cast<BYTE>(c >> 8));
                table.push_back(static_cast<BYTE>(c));
            }
        }
        // Tables start on a multiple of four: a size of 1001 becomes 1004. This must come before
        // the new offset is stored and the table appended, because the font's size at that point
        // is where the table begins.
        font.resize((font.size() + 3) & ~size_t(3));
        Put32(font, entry + 8, static_cast<DWORD>(font.size()));
        Put32(font, entry + 12, static_cast<DWORD>(table.size()));
        font.insert(font.end(), table.begin(), table.end());
        return true;
    }

    std::wstring path;
};

// A face is looked for by its first 31 characters, so a longer name in the list finds it.
TEST(DialogTest, LongFaceNamesCompareByTheirFirst31Characters)
{
    const std::wstring family = L"Qv Test Face With A Family Name Longer Than That";
    RenamedFont font(L"Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf", family);
    if (!font.added) {
        GTEST_SKIP() << "no TrueType font to copy";
    }
    const std::wstring first31 = family.substr(0, 31);
    EXPECT_TRUE(Dialog::IsFaceInstalled(family.c_str()));
    EXPECT_TRUE(Dialog::IsFaceInstalled((first31 + L" and another tail").c_str()));
    // Thirty characters are a mere prefix of the stored 31, so the comparison must be for equality
    // and not for a common beginning.
    EXPECT_FALSE(Dialog::IsFaceInstalled(family.substr(0, 30).c_str()));

    TestDialog dialog;
    dialog.AddPriorityFont(family.c_str(), 10);
    EXPECT_EQ(dialog.Run(), 42);
    EXPECT_EQ(dialog.opened.face, first31);
    EXPECT_EQ(dialog.opened.height, HeightOf(10));
    EXPECT_EQ(dialog.opened.firstText, L"first");
}

TEST(DialogTest, RunningAnOpenDialogRaises1)
{
    TestDialog dialog;
    dialog.runAgain = true;
    // The usual 42 shows that the refused nested run left the open dialog working.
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
    // A dialog the platform cannot make: 1400, and the object can run again.
    dialog.templateId = 10004;
    EXPECT_EQ(throwCode([&] { dialog.Run(); }), 1400u);
    // The same object is used after two failed runs, so a failure must not leave it marked as
    // open.
    dialog.templateId = 10002;
    EXPECT_EQ(dialog.Run(), 42);
    // A handler's Exception reaches the object; the dialog keeps running until it ends.
    TestDialog throwing;
    throwing.throwOnClose = true;
    // The exception thrown while closing goes to OnException, which records the 5 and ends the
    // dialog with 43; Run itself returns normally.
    EXPECT_EQ(throwing.Run(), 43);
    EXPECT_EQ(throwing.exceptions, std::vector<DWORD>{5});
}

// A template whose strings run past its end is refused.
TEST(DialogTest, TruncatedTemplateIsRefused)
{
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(10002), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    // Resource memory belongs to the module and is not freed here.
    const void* data = LockResource(LoadResource(nullptr, found));
    // Twenty bytes hold the 18 byte header of a classic template and a little more, so reading the
    // strings after it must hit the end. Freeing the result matters only if the call wrongly
    // succeeds.
    EXPECT_EQ(throwCode([&] { memoryAllocator.free(Dialog::BuildTemplate(data, 20, L"x", 1)); }),
              87u);
    // The same data with its full size is accepted, so the refusal above is due to the length
    // alone. The caller owns the block and returns it to memoryAllocator.
    void* built = Dialog::BuildTemplate(data, SizeofResource(nullptr, found), L"x", 1);
    EXPECT_NE(built, nullptr);
    memoryAllocator.free(built);
}

}  // namespace
