#include "app/Application.h"
#include <new>
#include "foundation/Check.h"
#include "foundation/Path.h"

Application* Application::current = nullptr;

// Command 1208 toggles the main window between the tray and the screen.
static const WPARAM kShowHideCommand = 1208;

Application::Application() : versionText(L"1.00")
{
    Path module = Path::ForModule();
    moduleDirectory = module.directory;
    moduleFileName = module.fileName;
    applicationName = module.BaseName();

    wstring mutexName = applicationName + L"Mutex";
    HANDLE handle = CheckWin32(CreateMutexW(nullptr, FALSE, mutexName.c_str()));
    // CreateMutexW succeeds for an existing name too and tells so only through the last error, so
    // this is read before the allocation below can change it.
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    instanceMutex = new (std::nothrow) Mutex(handle);
    if (instanceMutex == nullptr) {
        // No Mutex object exists to take over the handle, so it is closed here.
        CloseHandle(handle);
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    alreadyRunning = existed;
}

Application::~Application()
{
    delete instanceMutex;
}

bool Application::FilterMessage(MSG&)
{
    return false;
}

bool Application::WantsKey(MSG& message)
{
    // A window that asks for the key itself, as a control in a dialog would (a text box being
    // typed in), gets it before the accelerators: Ctrl+Z is then its own undo.
    return message.message == WM_KEYDOWN && message.hwnd != nullptr &&
           (SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&message)) &
            DLGC_WANTMESSAGE) != 0;
}

int Application::RunMessageLoop(HACCEL accelerators)
{
    MSG message = {};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (accelerators != nullptr && !WantsKey(message) &&
            TranslateAcceleratorW(message.hwnd, accelerators, &message)) {
            continue;
        }
        if (FilterMessage(message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

bool Application::ShowError(const Exception& error) const
{
    bool mustFree = false;
    LPWSTR text = error.formatMessage(mustFree);
    if (text == nullptr) {
        return false;
    }
    MessageBoxW(nullptr, text, applicationName.c_str(), MB_ICONWARNING);
    if (mustFree) {
        LocalFree(text);
    }
    return true;
}

void Application::ExpandArguments(int count, const wchar_t* const* arguments, wstringArray& result)
{
    for (int i = 0; i < count; ++i) {
        result.add(wstring::expandEnvironment(wstring(arguments[i]).c_str()));
    }
}

HWND Application::BringRunningCopyForward(const wstring& propertyName)
{
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window != nullptr;
         window = GetWindow(window, GW_HWNDNEXT)) {
        if (GetPropW(window, propertyName.c_str()) != reinterpret_cast<HANDLE>(1)) {
            continue;
        }
        // The command is a toggle: sent to a visible window it would hide it. SendMessageW returns
        // after the command is handled, so the check below sees the new state.
        if (!IsWindowVisible(window)) {
            SendMessageW(window, WM_COMMAND, kShowHideCommand, 0);
        }
        if (IsIconic(window)) {
            ShowWindow(window, SW_RESTORE);
        }
        // An open dialog of the running copy comes forward rather than the window behind it.
        SetForegroundWindow(GetLastActivePopup(window));
        return window;
    }
    return nullptr;
}
