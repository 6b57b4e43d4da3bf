// The start-up spine: names and mutex of the application object, the version text, the
// argument expansion, the message loop, the error box and the single-instance hand-over,
// including two starts of the real quorvane.exe.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <cstdio>
#include <thread>
#include "app/ApplicationInfo.h"
#include "app/MyApp.h"

namespace {

std::wstring ExePath()
{
    return L"Z:" QV_BINARY_DIR L"/quorvane.exe";
}

// Strips the whole run of line ends at the tail, so "text\r\n" becomes "text" while breaks inside
// the text stay. Both sides of a message comparison go through it, because system messages usually
// end in a line break.
std::wstring WithoutLineEnd(std::wstring text)
{
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) {
        text.pop_back();
    }
    return text;
}

// Builds the expected message from the same Exception class that the program uses, so the
// comparisons hold in whatever language the system reports its errors.
std::wstring SystemText(DWORD code)
{
    bool mustFree = false;
    LPWSTR text = Exception(code).formatMessage(mustFree);
    // A std::wstring must not be built from a null pointer, so a code without a text gives an
    // empty string here.
    std::wstring result = text != nullptr ? text : L"";
    LocalFree(text);
    return WithoutLineEnd(result);
}

// The least an Application needs to be created. Its filter swallows WM_USER + 2, which lets the
// message loop test tell a filtered message from a dispatched one.
class TestApp : public Application {
public:
    int Run(const wstringArray&) override { return 0; }
    bool FilterMessage(MSG& message) override { return message.message == WM_USER + 2; }
};

// ---------------------------------------------------------------- version text

TEST(VersionText, JoinsTheSecondAndThirdFieldsAfterOneDot)
{
    // The first field stands before the dot, and the second and third follow it without a
    // separator: "2,10,5" gives "2." plus "10" plus "5", so "2.105". A fourth field is dropped,
    // blanks around a field do not count, and three empty fields still leave the dot.
    const struct {
        const wchar_t* productVersion;
        const wchar_t* versionText;
    } cases[] = {
        {L"3, 0, 0, 0", L"3.00"},
        {L"2,10,5", L"2.105"},
        {L"1, 2, 3, 4", L"1.23"},
        {L" 1 ,2 , 3", L"1.23"},
        {L",,", L"."},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(MyApp::MakeVersionText(c.productVersion).c_str(), c.versionText) << c.productVersion;
    }
}

TEST(VersionText, FewerThanThreeFieldsFailWith87)
{
    // Empty fields are accepted above, but missing ones are not: ",," has three fields, while "1,
    // 2" has two and the empty text fewer still.
    for (const wchar_t* text : {L"1, 2", L"", L"3"}) {
        try {
            MyApp::MakeVersionText(text);
            ADD_FAILURE() << "no exception for \"" << text << "\"";
        } catch (const Exception& e) {
            EXPECT_EQ(e.code, 87u);
        }
    }
}

TEST(VersionText, TheBuiltProgramReadsAsQuorvane300)
{
    ApplicationInfo info(ExePath().c_str());
    EXPECT_STREQ(info.productName.c_str(), L"Quorvane");
    EXPECT_STREQ(MyApp::MakeVersionText(info.productVersion).c_str(), L"3.00");
}

// ---------------------------------------------------------------- window placement

TEST(MainWindowRect, TwelveByNineCentimetresInTheBottomRightCorner)
{
    // The pixels per centimetre are cut to a whole number before they are multiplied: 96 / 2.54 is
    // 37.8, taken as 37, so the window is 12 * 37 = 444 wide and 9 * 37 = 333 high. Rounding at
    // the end would give 454 and 340.
    Rect work(0, 0, 1280, 770);
    Rect at96 = MyApp::MainWindowRect(work, 96.0f, 96.0f);
    EXPECT_EQ(at96.left, 1280 - 444);
    EXPECT_EQ(at96.top, 770 - 333);
    EXPECT_EQ(at96.right, 1280);
    EXPECT_EQ(at96.bottom, 770);
    // Different resolutions for the two axes show up a mix-up between them: 144 / 2.54 gives 56
    // across and 120 / 2.54 gives 47 down. The negative left edge covers a work area that does not
    // start at the origin.
    Rect at144 = MyApp::MainWindowRect(Rect(-100, 50, 900, 1000), 144.0f, 120.0f);
    EXPECT_EQ(at144.right - at144.left, 56 * 12);
    EXPECT_EQ(at144.bottom - at144.top, 47 * 9);
    EXPECT_EQ(at144.right, 900);
    EXPECT_EQ(at144.bottom, 1000);
}

TEST(MainWindowRect, InitialRectSitsInThePrimaryWorkArea)
{
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), &info));
    Rect rect = MyApp::InitialMainWindowRect();
    EXPECT_EQ(rect.right, info.rcWork.right);
    EXPECT_EQ(rect.bottom, info.rcWork.bottom);
    // The size depends on the resolution of the display the test runs on, so only its sign is
    // checked.
    EXPECT_GT(rect.right - rect.left, 0);
    EXPECT_GT(rect.bottom - rect.top, 0);
}

// ---------------------------------------------------------------- names and mutex

TEST(Application, NamesComeFromTheExecutableAndTheMutexMarksASecondObject)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    {
        // The block ends the life of first and second before later is made; the last check depends
        // on that.
        TestApp first;
        EXPECT_STREQ(first.moduleFileName.c_str(), L"test_app_spine.exe");
        EXPECT_STREQ(first.applicationName.c_str(), L"test_app_spine");
        EXPECT_TRUE(first.moduleDirectory.endsWith(L"\\"));
        EXPECT_EQ(lstrcmpiW((first.moduleDirectory + first.moduleFileName).c_str(), path), 0);
        // MyApp reads 3.00 from this same executable in a later test, so 1.00 is what an
        // Application has when nothing replaces it.
        EXPECT_STREQ(first.versionText.c_str(), L"1.00");
        EXPECT_TRUE(first.legalText.isEmpty());
        EXPECT_FALSE(first.alreadyRunning);

        // The mutex is named after the executable without its extension, plus "Mutex". This extra
        // handle has to be closed again: a named mutex exists until its last handle goes, so a
        // leaked one would make later look like a second copy.
        HANDLE seen = OpenMutexW(SYNCHRONIZE, FALSE, L"test_app_spineMutex");
        EXPECT_NE(seen, nullptr);
        CloseHandle(seen);

        // Named mutexes are found by name and not by process, so a second object in this process
        // sees the same thing as a second start of the program.
        TestApp second;
        EXPECT_TRUE(second.alreadyRunning);
    }
    // The mark goes with the objects.
    TestApp later;
    EXPECT_FALSE(later.alreadyRunning);
}

// ---------------------------------------------------------------- arguments

TEST(Arguments, EnvironmentReferencesArriveExpanded)
{
    SetEnvironmentVariableW(L"QV_SPINE_DIR", L"C:\\shots");
    // A null value removes the variable, in case the environment of the test run happens to define
    // it.
    SetEnvironmentVariableW(L"QV_SPINE_UNSET", nullptr);
    // Besides a plain switch and a real reference, the list has three texts that must come through
    // unchanged: a reference to an unknown variable, an empty argument, which must keep its place
    // in the list, and a lone percent sign.
    const wchar_t* argv[] = {L"/s", L"%QV_SPINE_DIR%\\a.png", L"%QV_SPINE_UNSET%", L"", L"100%"};
    wstringArray arguments;
    Application::ExpandArguments(5, argv, arguments);
    ASSERT_EQ(arguments.count(), 5);
    EXPECT_STREQ(arguments.get(0).c_str(), L"/s");
    EXPECT_STREQ(arguments.get(1).c_str(), L"C:\\shots\\a.png");
    EXPECT_STREQ(arguments.get(2).c_str(), L"%QV_SPINE_UNSET%");
    EXPECT_STREQ(arguments.get(3).c_str(), L"");
    EXPECT_STREQ(arguments.get(4).c_str(), L"100%");

    wstringArray none;
    // With a count of zero the argument array is not needed and may be null.
    Application::ExpandArguments(0, nullptr, none);
    EXPECT_EQ(none.count(), 0);
}

// ---------------------------------------------------------------- test windows

struct Probe {
    HWND window = nullptr;
    int commands = 0;
    WPARAM lastCommand = 0;
    // Starts at a value that the hand-over does not send, so the later check for 0 proves that a
    // parameter arrived.
    LPARAM lastCommandParam = -1;
    int userMessages = 0;
    // Counts the WM_USER + 2 messages that reach the window in spite of the filter, so it stays at
    // 0 when the filter works.
    int filteredMessages = 0;
    // What the window looked like from inside the message loop, at its first timer.
    bool timerSeen = false;
    bool visible = false;
    bool topmost = false;
    HANDLE property = nullptr;
};
// Global because the window procedure gets no pointer to the fixture. SetUp resets it, so no
// counts carry over from one test to the next.
Probe probe;

// Records what reaches the window instead of acting on it. The timer branch also ends the message
// loop, which makes it the way out for a test whose loop would otherwise run on.
LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        ++probe.commands;
        probe.lastCommand = wParam;
        probe.lastCommandParam = lParam;
        return 0;
    case WM_USER + 1:
        ++probe.userMessages;
        return 0;
    case WM_USER + 2:
        ++probe.filteredMessages;
        return 0;
    case WM_TIMER:
        // A timer repeats until it is killed, and one look at the window is enough.
        KillTimer(window, wParam);
        probe.timerSeen = true;
        probe.visible = IsWindowVisible(window) != FALSE;
        probe.topmost = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        probe.property = GetPropW(window, L"Quorvane");
        // The state above is read before the loop is told to end. The 5 travels through the quit
        // message and comes back as the result of RunMainWindow.
        PostQuitMessage(5);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Gives each test a real top-level window whose procedure writes to probe. The window starts
// hidden, since its style lacks WS_VISIBLE; the hand-over tests and the check that the main window
// gets shown build on this.
class ProbeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        probe = Probe();
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = ProbeProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QvSpineProbe";
        // The result is not checked, because the class stays registered after the first test and
        // registering it again fails. A real failure shows up when the window is created.
        RegisterClassW(&windowClass);
        probe.window = CreateWindowExW(0, L"QvSpineProbe", L"spine probe", WS_OVERLAPPEDWINDOW,
                                       10, 10, 200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(probe.window, nullptr);
    }
    void TearDown() override
    {
        // A test that destroys the window itself sets probe.window to null, and the clean-up is
        // then skipped.
        if (probe.window != nullptr) {
            RemovePropW(probe.window, L"Quorvane");
            RemovePropW(probe.window, property.c_str());
            DestroyWindow(probe.window);
        }
        probe.window = nullptr;
    }

    // A property name of this process only, so that no other window can match.
    const std::wstring property = L"QvSpineTest" + std::to_wstring(GetCurrentProcessId());
};

// ---------------------------------------------------------------- message loop and errors

// A Ctrl key held down for this thread while it lives.
class ControlDown {
public:
    // The high bit of a key's state byte means that the key is down. An accelerator with FCONTROL
    // needs this state, as a posted key-down message says nothing about Ctrl.
    ControlDown() { Set(0x80); }
    ~ControlDown() { Set(0); }

private:
    static void Set(BYTE state)
    {
        BYTE keys[256] = {};
        // SetKeyboardState replaces the whole table, so the present one is read first and the
        // other keys keep their state.
        GetKeyboardState(keys);
        keys[VK_CONTROL] = state;
        SetKeyboardState(keys);
    }
};


TEST_F(ProbeWindow, MessageLoopTranslatesAcceleratorsFiltersAndReturnsTheQuitCode)
{
    ACCEL entry = {FVIRTKEY | FCONTROL, 'S', 1001};
    HACCEL accelerators = CreateAcceleratorTableW(&entry, 1);
    ASSERT_NE(accelerators, nullptr);
    TestApp app;
    {
        ControlDown control;
        PostMessageW(probe.window, WM_USER + 1, 0, 0);
        PostMessageW(probe.window, WM_USER + 2, 0, 0);
        PostMessageW(probe.window, WM_KEYDOWN, 'S', 1);
        // The quit message is handed out only after the posted messages are used up, so the three
        // above are all handled before the loop returns 7.
        PostQuitMessage(7);
        EXPECT_EQ(app.RunMessageLoop(accelerators), 7);
        EXPECT_EQ(probe.userMessages, 1);
        EXPECT_EQ(probe.filteredMessages, 0);
        EXPECT_EQ(probe.commands, 1);
        // The high word is 1 for a command that comes from an accelerator; a menu would give 0.
        // The key-down message has thus become Ctrl+S, command 1001.
        EXPECT_EQ(probe.lastCommand, MAKEWPARAM(1001, 1));
    }
    PostMessageW(probe.window, WM_USER + 1, 0, 0);
    PostQuitMessage(0);
    // The loop also has to run without an accelerator table. The count of user messages goes on
    // from the first run, hence 2.
    EXPECT_EQ(app.RunMessageLoop(nullptr), 0);
    EXPECT_EQ(probe.userMessages, 2);
    DestroyAcceleratorTable(accelerators);
}

TEST(ShowError, WarnsWithTheSystemTextUnderTheApplicationName)
{
    TestApp app;
    // A code without a system text gives false and no box. No thread is there yet to close one, so
    // a box at this point would block the test.
    EXPECT_FALSE(app.ShowError(Exception(0x2000FFFF)));

    // Close the box from another thread once its text is in place, and read what it said. A
    // box that never shows would block this thread for good, so the closer ends the process.
    std::wstring text;
    // The closer has to run before ShowError is called, because the box keeps this thread busy
    // until it is answered. It tries 2000 times with 10 ms pauses, so it gives up after 20 seconds
    // at the earliest.
    std::thread closer([&] {
        for (int i = 0; i < 2000; ++i) {
            HWND box = FindWindowW(L"#32770", L"test_app_spine");
            wchar_t buffer[512] = {};
            if (box != nullptr && GetDlgItemTextW(box, 0xFFFF, buffer, 512) > 0) {
                text = buffer;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(10);
        }
        fprintf(stderr, "the warning box did not show\n");
        ExitProcess(3);
    });
    EXPECT_TRUE(app.ShowError(Exception(ERROR_INVALID_PARAMETER)));
    // The join also makes it certain that the closer has finished writing text before this thread
    // reads it.
    closer.join();
    EXPECT_EQ(WithoutLineEnd(text), SystemText(ERROR_INVALID_PARAMETER));
}

// ---------------------------------------------------------------- interactive run

TEST_F(ProbeWindow, MainWindowIsMarkedShownTopmostAndDrivenWithTheProgramsAccelerators)
{
    // This exe carries the program's resources, so MyApp reads the program's version block.
    MyApp app;
    EXPECT_STREQ(app.applicationName.c_str(), L"Quorvane");
    EXPECT_STREQ(app.versionText.c_str(), L"3.00");
    EXPECT_STREQ(app.legalText.c_str(), L"Copyright (C) 2026 The Quorvane Project");

    ControlDown control;
    // The key and the timer are set up beforehand, because RunMainWindow returns only when its
    // loop ends. Timer messages come after posted ones, so Ctrl+P has become command 1003 before
    // the timer stops the loop.
    PostMessageW(probe.window, WM_KEYDOWN, 'P', 1);
    SetTimer(probe.window, 1, 10, nullptr);
    EXPECT_EQ(app.RunMainWindow(probe.window), 5);
    EXPECT_TRUE(probe.timerSeen);
    EXPECT_TRUE(probe.visible);
    EXPECT_TRUE(probe.topmost);
    // The value 1 under the product name is the mark that a later start searches for; the
    // hand-over tests show that another value is not accepted.
    EXPECT_EQ(probe.property, reinterpret_cast<HANDLE>(1));
    EXPECT_EQ(probe.commands, 1);
    EXPECT_EQ(probe.lastCommand, MAKEWPARAM(1003, 1));
}

TEST_F(ProbeWindow, MainWindowThatIsGoneRaises1400)
{
    MyApp app;
    DestroyWindow(probe.window);
    HWND gone = probe.window;
    // Keeps TearDown away from the window that is already destroyed; gone still holds the stale
    // handle for the call.
    probe.window = nullptr;
    try {
        app.RunMainWindow(gone);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, 1400u);
    }
}

TEST_F(ProbeWindow, SecondInteractiveRunRegistersTheMainClassAndHandsOver)
{
    // Must be made before second, which then finds the mutex taken. MyApp calls itself Quorvane,
    // yet the two still meet, because the mutex takes its name from the executable file.
    TestApp first;                    // holds this exe's mutex
    MyApp second;
    ASSERT_TRUE(second.alreadyRunning);
    ASSERT_TRUE(SetPropW(probe.window, L"Quorvane", reinterpret_cast<HANDLE>(1)));
    wstringArray none;
    EXPECT_EQ(second.Run(none), 0);
    EXPECT_EQ(probe.lastCommand, 1208u);

    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    // The window class is registered even though this run only hands over and shows no main window
    // of its own.
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"Quorvane", &info));
    EXPECT_EQ(info.lpszMenuName, MAKEINTRESOURCEW(1000));
    EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_NE(info.hIcon, nullptr);
    EXPECT_NE(info.hIconSm, nullptr);
}

// ---------------------------------------------------------------- hand-over

TEST_F(ProbeWindow, HandOverShowsAHiddenCopyThroughCommand1208)
{
    ASSERT_TRUE(SetPropW(probe.window, property.c_str(), reinterpret_cast<HANDLE>(1)));
    EXPECT_EQ(Application::BringRunningCopyForward(property.c_str()), probe.window);
    // This test runs no message loop, so the command must have been handled by the time the call
    // returns.
    EXPECT_EQ(probe.commands, 1);
    EXPECT_EQ(probe.lastCommand, 1208u);
    EXPECT_EQ(probe.lastCommandParam, 0);
}

TEST_F(ProbeWindow, HandOverRestoresAMinimisedCopyWithoutTheCommand)
{
    ASSERT_TRUE(SetPropW(probe.window, property.c_str(), reinterpret_cast<HANDLE>(1)));
    // Minimises the window without activating it. A minimised window counts as visible for
    // Windows, which separates this case from the hidden one above.
    ShowWindow(probe.window, SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(IsIconic(probe.window));
    EXPECT_EQ(Application::BringRunningCopyForward(property.c_str()), probe.window);
    EXPECT_FALSE(IsIconic(probe.window));
    EXPECT_EQ(probe.commands, 0);
}

TEST_F(ProbeWindow, HandOverIgnoresOtherPropertyValues)
{
    ASSERT_TRUE(SetPropW(probe.window, property.c_str(), reinterpret_cast<HANDLE>(2)));
    EXPECT_EQ(Application::BringRunningCopyForward(property.c_str()), nullptr);
    RemovePropW(probe.window, property.c_str());
    EXPECT_EQ(Application::BringRunningCopyForward(property.c_str()), nullptr);
    EXPECT_EQ(probe.commands, 0);
}

// ---------------------------------------------------------------- the real program

// A warning box that a started program showed: its caption and text.
struct Box {
    bool shown = false;
    std::wstring caption;
    std::wstring text;
};

struct BoxSearch {
    DWORD processId;
    HWND found;
};

// Stops at the first dialog that belongs to the process. EnumWindows returns FALSE both for an
// early stop and for an error, so the caller looks at found instead.
BOOL CALLBACK FindBox(HWND window, LPARAM param)
{
    BoxSearch* search = reinterpret_cast<BoxSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (owner == search->processId && lstrcmpW(className, L"#32770") == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Starts quorvane.exe (or a copy) with a command line and waits for it, answering the
// messages it sends to the probe window meanwhile. A message box it shows is read into box
// and closed; a box that was not expected (box null) is a failure. Returns its exit code.
// The visible main window of the process, or null.
HWND FindMainWindow(DWORD processId)
{
    HWND window = nullptr;
    // Each search goes on behind the window found last, starting from the top with null. Other
    // processes may have windows of the same class, hence the check of the owner.
    while ((window = FindWindowExW(nullptr, window, L"Quorvane", nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId && IsWindowVisible(window)) {
            return window;
        }
    }
    return nullptr;
}

DWORD RunProgram(const std::wstring& exe, const std::wstring& arguments, Box* box = nullptr,
                 bool* mainWindowShown = nullptr)
{
    // The started program keeps its settings in a folder of this test run's own.
    static const bool isolated = [] {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        std::wstring folder = std::wstring(temp) + L"qv_spine_appdata_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder.c_str(), nullptr);
        return SetEnvironmentVariableW(L"APPDATA", folder.c_str()) != 0;
    }();
    (void)isolated;
    std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
        return 0xDEAD;
    }
    CloseHandle(process.hThread);
    const DWORD limit = 30000;
    DWORD start = GetTickCount();
    bool ended = false;
    while (!ended && GetTickCount() - start < limit) {
        DWORD wait = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT);
        ended = wait == WAIT_OBJECT_0;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        if (!ended && mainWindowShown != nullptr && !*mainWindowShown) {
            // An interactive start that shows its own window is closed as a user would.
            if (HWND main = FindMainWindow(process.dwProcessId)) {
                *mainWindowShown = true;
                PostMessageW(main, WM_CLOSE, 0, 0);
            }
        }
        BoxSearch search = {process.dwProcessId, nullptr};
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
        wchar_t text[512] = {};
        // The box is read once its text is in place.
        if (!ended && search.found != nullptr && GetDlgItemTextW(search.found, 0xFFFF, text, 512) > 0) {
            if (box != nullptr) {
                wchar_t caption[256] = {};
                GetWindowTextW(search.found, caption, 256);
                box->shown = true;
                box->caption = caption;
                box->text = text;
            } else {
                ADD_FAILURE() << "unexpected message box";
            }
            PostMessageW(search.found, WM_COMMAND, IDOK, 0);
        }
    }
    DWORD code = 0xDEAD;
    if (ended) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        ADD_FAILURE() << "the program did not end";
        TerminateProcess(process.hProcess, 0xDEAD);
        WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hProcess);
    return code;
}

// Keeps the first language reported and ends the enumeration with FALSE. The parameter carries the
// address of a WORD.
BOOL CALLBACK FirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param)
{
    *reinterpret_cast<WORD*>(param) = language;
    return FALSE;
}

// A copy of quorvane.exe in the temporary folder, deleted with the object.
class ProgramCopy {
public:
    explicit ProgramCopy(const wchar_t* name)
    {
        wchar_t directory[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, directory);
        path = std::wstring(directory) + name;
        // FALSE allows overwriting, so a file left by an aborted run does no harm. A constructor
        // cannot return a failure, so tests check copied before they use the file.
        copied = CopyFileW(ExePath().c_str(), path.c_str(), FALSE) != FALSE;
    }
    ~ProgramCopy() { DeleteFileW(path.c_str()); }

    // Replaces the version block with data.
    bool SetVersionBlock(const void* data, DWORD size)
    {
        // The block keeps the language it was compiled with.
        WORD language = 0;
        HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (module == nullptr) {
            return false;
        }
        // The language is part of a resource's identity. Under another language the new block
        // would be added next to the old one instead of replacing it.
        EnumResourceLanguagesW(module, RT_VERSION, MAKEINTRESOURCEW(1), FirstLanguage,
                               reinterpret_cast<LONG_PTR>(&language));
        // The file has to be unmapped before it can be rewritten.
        FreeLibrary(module);
        // FALSE keeps the other resources, which the program still needs to start.
        HANDLE update = BeginUpdateResourceW(path.c_str(), FALSE);
        if (update == nullptr) {
            ADD_FAILURE() << "BeginUpdateResourceW: " << GetLastError();
            return false;
        }
        bool ok = UpdateResourceW(update, RT_VERSION, MAKEINTRESOURCEW(1), language,
                                  const_cast<void*>(data), size) != FALSE;
        if (!ok) {
            ADD_FAILURE() << "UpdateResourceW language " << language << ": " << GetLastError();
        }
        // This call writes the changes or, when the update failed, discards them; it ends the
        // update either way.
        if (!EndUpdateResourceW(update, !ok)) {
            ADD_FAILURE() << "EndUpdateResourceW: " << GetLastError();
            return false;
        }
        return ok;
    }

    std::wstring path;
    bool copied = false;
};

TEST(FailedStart, TwoFieldProductVersionWarnsWithTheProductNameAndExitsMinusOne)
{
    HMODULE source = LoadLibraryExW((L"Z:" QV_BINARY_DIR L"/tests/app/qv_test_shortversion.dll"), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(source, nullptr);
    HRSRC found = FindResourceW(source, MAKEINTRESOURCEW(1), RT_VERSION);
    ASSERT_NE(found, nullptr);
    // The bytes are copied into a string because the locked pointer refers to the loaded file and
    // ends with FreeLibrary.
    std::string block(static_cast<const char*>(LockResource(LoadResource(source, found))),
                      SizeofResource(source, found));
    FreeLibrary(source);

    ProgramCopy copy(L"qvspine-shortversion.exe");
    ASSERT_TRUE(copy.copied);
    ASSERT_TRUE(copy.SetVersionBlock(block.data(), static_cast<DWORD>(block.size())));
    ApplicationInfo info(copy.path.c_str());
    // Makes sure that the new block is in place and has only two fields, the case that fails with
    // code 87.
    ASSERT_STREQ(info.productVersion.c_str(), L"1, 2");

    Box box;
    // With arguments too: the start fails before any run mode is chosen.
    EXPECT_EQ(RunProgram(copy.path, L"/s x.png", &box), 0xFFFFFFFFu);
    EXPECT_TRUE(box.shown);
    // The file has another name, so this caption can only come from the product name in the
    // version block.
    EXPECT_EQ(box.caption, L"Quorvane");
    EXPECT_EQ(WithoutLineEnd(box.text), SystemText(87));
}

// This process plays the running copy: it holds quorvane.exe's mutex and has a hidden window
// with the product name as property.
class RunningCopy : public ProbeWindow {
protected:
    void SetUp() override
    {
        ProbeWindow::SetUp();
        mutex = CreateMutexW(nullptr, FALSE, L"quorvaneMutex");
        ASSERT_NE(mutex, nullptr);
        // CreateMutexW also succeeds when the mutex exists already; only the last error tells the
        // two apart. With a real copy running, the counts in these tests would mean nothing.
        ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "a copy is running";
        ASSERT_TRUE(SetPropW(probe.window, L"Quorvane", reinterpret_cast<HANDLE>(1)));
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when there may be no mutex.
        if (mutex != nullptr) {
            CloseHandle(mutex);
        }
        ProbeWindow::TearDown();
    }

    HANDLE mutex = nullptr;
};

TEST_F(RunningCopy, SecondInteractiveStartHandsOverAndExitsZero)
{
    // RunProgram answers the command for the probe window while it waits, so the counts are
    // complete when it returns.
    EXPECT_EQ(RunProgram(ExePath(), L""), 0u);
    EXPECT_EQ(probe.commands, 1);
    EXPECT_EQ(probe.lastCommand, 1208u);
}

TEST_F(RunningCopy, MutexWithoutAWindowEndsTheStartQuietlyWithZero)
{
    // A quick capture holds the mutex but has no window.
    RemovePropW(probe.window, L"Quorvane");
    EXPECT_EQ(RunProgram(ExePath(), L""), 0u);
    EXPECT_EQ(probe.commands, 0);
}

TEST_F(RunningCopy, StartWithArgumentsNeverLooksForTheCopy)
{
    // A quick capture ends with 0 or 1 (1 until the quick capture lands), never with the
    // interactive hand-over's command.
    DWORD code = RunProgram(ExePath(), L"/s %TEMP%\\qv-spine.png");
    EXPECT_TRUE(code == 0 || code == 1) << code;
    EXPECT_EQ(probe.commands, 0);
    wchar_t written[MAX_PATH] = {};
    ExpandEnvironmentStringsW(L"%TEMP%\\qv-spine.png", written, MAX_PATH);
    DeleteFileW(written);
}

TEST_F(RunningCopy, ACopyUnderAnotherNameDoesNotSeeTheMutex)
{
    // The mutex name follows the file name, so this copy uses "qvspine-renamedMutex" and starts as
    // if nothing else were running.
    ProgramCopy renamed(L"qvspine-renamed.exe");
    ASSERT_TRUE(renamed.copied);
    // It shows a main window of its own, which is closed again.
    bool shown = false;
    EXPECT_EQ(RunProgram(renamed.path, L"", nullptr, &shown), 0u);
    EXPECT_TRUE(shown);
    EXPECT_EQ(probe.commands, 0);
}

}  // namespace
