// Save As through the system's real dialog, answered by a helper thread the way a user would.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincodec.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "app/Saving.h"
#include "app/Warning.h"
#include "foundation/Exception.h"

namespace {

const int fileNameBox = 0x47c;  // the dialog's file-name combo box (cmb13)

// Carries the request into FindDialog and the answer out; window stays null when no dialog
// matches.
struct Found {
    bool wantFileDialog;
    HWND window;
};

// Called for each window of the dialog's thread until it returns FALSE, which ends the search with
// the match stored.
BOOL CALLBACK FindDialog(HWND window, LPARAM param)
{
    auto* found = reinterpret_cast<Found*>(param);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    // #32770 is the system's window class for dialogs, message boxes included. Skipping disabled
    // windows matters when a message box stands over the save dialog: the dialog beneath cannot be
    // used until the box is answered.
    if (lstrcmpW(className, L"#32770") != 0 || !IsWindowVisible(window) || !IsWindowEnabled(window)) {
        return TRUE;
    }
    // Both kinds of dialog share the class, so the file-name box decides which one this is.
    bool isFileDialog = GetDlgItem(window, fileNameBox) != nullptr;
    if (isFileDialog == found->wantFileDialog) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindEdit(HWND window, LPARAM param)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    // Checks the class as well as the id, because the combo box itself is looked up under the same
    // id.
    if (lstrcmpW(className, L"Edit") == 0 && GetDlgCtrlID(window) == fileNameBox) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}

std::wstring TextOf(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// Answers the dialogs that one call on this thread shows, step by step. Each step waits at
// most ten seconds for its dialog; after a miss every dialog is cancelled, so the call
// returns and the test fails instead of hanging.
class DialogScript {
public:
    struct Step {
        bool fileDialog;                 // the save dialog, else a message box
        std::wstring fileName;           // typed into the save dialog; empty: cancel
        int button;                      // pressed in a message box
    };

    // Must be created on the thread that will show the dialogs, and before the call that blocks
    // it, since that thread's id tells the helper whose windows to search.
    explicit DialogScript(std::vector<Step> steps)
        : steps(std::move(steps)), owner(GetCurrentThreadId()), helper([this] { Run(); })
    {
    }
    ~DialogScript()
    {
        // A failed ASSERT can leave a test before Finish; destroying a thread that is still
        // joinable would end the whole program.
        if (helper.joinable()) {
            helper.join();
        }
    }

    // Waits for the helper; true when every step found its dialog.
    bool Finish()
    {
        // After the join nothing writes to seen any more, so the test may read it. Call this once,
        // as a second join would throw.
        helper.join();
        return !missed;
    }

    std::vector<std::wstring> seen;  // the suggested name, or the message box text

private:
    HWND WaitFor(bool fileDialog)
    {
        // 200 tries of 50 ms make up the ten seconds.
        for (int i = 0; i < 200; ++i) {
            Found found = {fileDialog, nullptr};
            EnumThreadWindows(owner, FindDialog, reinterpret_cast<LPARAM>(&found));
            if (found.window != nullptr) {
                return found.window;
            }
            Sleep(50);
        }
        return nullptr;
    }

    void Run()
    {
        for (const Step& step : steps) {
            HWND dialog = WaitFor(step.fileDialog);
            if (dialog == nullptr) {
                missed = true;
                break;
            }
            if (!step.fileDialog) {
                HWND text = GetDlgItem(dialog, 0xFFFF);
                seen.push_back(text != nullptr ? TextOf(text) : L"");
                // Posted rather than sent, so the helper does not wait while the dialog handles
                // its answer.
                PostMessageW(dialog, WM_COMMAND, step.button, 0);
                // Gives the answered dialog time to go away, so that the next step does not find
                // it again.
                Sleep(200);
                continue;
            }
            HWND edit = nullptr;
            EnumChildWindows(dialog, FindEdit, reinterpret_cast<LPARAM>(&edit));
            // The question mark records that no edit box was found; the dialog is then cancelled.
            seen.push_back(edit != nullptr ? TextOf(edit) : L"?");
            if (step.fileName.empty() || edit == nullptr) {
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            } else {
                // Sent rather than posted: the name has to be in the box before the OK below is
                // handled.
                SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(step.fileName.c_str()));
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
            }
            Sleep(200);
        }
        if (missed) {
            CancelAll();
        }
    }

    // Goes on for about two seconds (40 rounds of 50 ms) because closing one dialog can uncover or
    // open another. Message boxes are looked for first, as they may block a save dialog beneath
    // them.
    void CancelAll()
    {
        for (int i = 0; i < 40; ++i) {
            for (bool fileDialog : {false, true}) {
                Found found = {fileDialog, nullptr};
                EnumThreadWindows(owner, FindDialog, reinterpret_cast<LPARAM>(&found));
                if (found.window != nullptr) {
                    PostMessageW(found.window, WM_COMMAND, IDCANCEL, 0);
                }
            }
            Sleep(50);
        }
    }

    std::vector<Step> steps;
    DWORD owner;
    std::atomic<bool> missed{false};
    // Declared last, so that the steps, the thread id and the flag are ready before the helper
    // starts to use them.
    std::thread helper;
};

class SaveAsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id and tick count keep the folder names of separate runs apart.
        folder = std::wstring(temp) + L"qv-saveas-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetTickCount());
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
        GetCurrentDirectoryW(MAX_PATH, saved);
        ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
        dialog.SetFilter(L"PNG ファイル (*.png)|*.png|JPEG ファイル (*.jpg;*jpeg)|*.jpg;*jpeg");
        dialog.SetDefaultExtension(L"png");
    }
    void TearDown() override
    {
        // Leaves the folder first, because Windows does not remove a directory that is some
        // process's current one.
        SetCurrentDirectoryW(saved);
        // The recorder creates no files, so for most of these names there is nothing to delete.
        // The deletion matters for a file a test made itself, since the folder must be empty to be
        // removed.
        for (const std::wstring& name : written) {
            DeleteFileW(name.c_str());
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring InFolder(const wchar_t* name) const { return folder + L"\\" + name; }

    // Stands in for the encoder and only notes the path and format. It captures the fixture, so it
    // must not be used after the test.
    ImageFileWriter Recorder()
    {
        return [this](const wstring& path, const GUID& format) {
            written.push_back(path.c_str());
            formats.push_back(format);
        };
    }

    SimpleFileDialog dialog;
    wstring defaultExtension = L"png";
    std::wstring folder;
    wchar_t saved[MAX_PATH] = {};
    std::vector<std::wstring> written;
    std::vector<GUID> formats;
};

}  // namespace

TEST_F(SaveAsDialog, ChosenFileIsWrittenByItsExtension)
{
    DialogScript script({{true, InFolder(L"shot.jpg"), 0}});
    // Blocks here until the helper has answered the dialog; Finish is therefore called afterwards.
    EXPECT_TRUE(SaveAs(dialog, L"a window title", defaultExtension, Recorder(), nullptr, L"test"));
    ASSERT_TRUE(script.Finish());
    EXPECT_EQ(script.seen, std::vector<std::wstring>{L"a window title"});
    EXPECT_EQ(written, std::vector<std::wstring>{InFolder(L"shot.jpg")});
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_TRUE(IsEqualGUID(formats[0], GUID_ContainerFormatJpeg));
    EXPECT_STREQ(defaultExtension.c_str(), L"jpg");
    // The dialog's own default extension stays.
    EXPECT_STREQ(dialog.DialogData().lpstrDefExt, L"png");
}

TEST_F(SaveAsDialog, NameWithoutExtensionGetsTheDefaultOne)
{
    // Differs from the dialog's own png, so the result shows which of the two is added: shot
    // becomes shot.png, and the variable then follows to png.
    defaultExtension = L"jpg";
    DialogScript script({{true, InFolder(L"shot"), 0}});
    EXPECT_TRUE(SaveAs(dialog, L"", defaultExtension, Recorder(), nullptr, L"test"));
    ASSERT_TRUE(script.Finish());
    EXPECT_EQ(script.seen, std::vector<std::wstring>{L""});
    EXPECT_EQ(written, std::vector<std::wstring>{InFolder(L"shot.png")});
    EXPECT_STREQ(defaultExtension.c_str(), L"png");
}

TEST_F(SaveAsDialog, CancelWritesNothing)
{
    defaultExtension = L"bmp";
    DialogScript script({{true, L"", 0}});
    EXPECT_FALSE(SaveAs(dialog, L"title", defaultExtension, Recorder(), nullptr, L"test"));
    ASSERT_TRUE(script.Finish());
    EXPECT_TRUE(written.empty());
    EXPECT_STREQ(defaultExtension.c_str(), L"bmp");
}

TEST_F(SaveAsDialog, ExistingFileAsksBeforeOverwriting)
{
    std::wstring existing = InFolder(L"old.png");
    // The file has to exist on disk, or the system would not ask and the second step would wait in
    // vain.
    HANDLE file = CreateFileW(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    DialogScript script({{true, existing, 0}, {false, L"", IDYES}});
    EXPECT_TRUE(SaveAs(dialog, L"", defaultExtension, Recorder(), nullptr, L"test"));
    ASSERT_TRUE(script.Finish());
    ASSERT_EQ(script.seen.size(), 2u);
    EXPECT_FALSE(script.seen[1].empty());  // the system's overwrite question
    EXPECT_EQ(written, std::vector<std::wstring>{existing});
}

TEST_F(SaveAsDialog, FailedWriteIsShownAndReported)
{
    ImageFileWriter failing = [](const wstring&, const GUID&) { throw Exception(ERROR_ACCESS_DENIED); };
    DialogScript script({{true, InFolder(L"denied.tif"), 0}, {false, L"", IDOK}});
    EXPECT_FALSE(SaveAs(dialog, L"", defaultExtension, failing, nullptr, L"test"));
    ASSERT_TRUE(script.Finish());
    ASSERT_EQ(script.seen.size(), 2u);
    // The warning's text for the code.
    EXPECT_EQ(script.seen[1], std::wstring(WarningText(Exception(ERROR_ACCESS_DENIED)).c_str()));
    // A type is taken up for quick save only once a file of it was written.
    EXPECT_STREQ(defaultExtension.c_str(), L"png");
}
