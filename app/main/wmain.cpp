#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <stdlib.h>
#include <memory>
#include <new>
#include "app/DecodeWorkerMain.h"
#include "app/MyApp.h"
#include "foundation/Check.h"

namespace {

// The common-control classes are wanted by every window of the process, so they are
// registered before the entry point runs; without them the program cannot start.
struct CommonControlsInit {
    CommonControlsInit()
    {
        INITCOMMONCONTROLSEX init = {};
        init.dwSize = sizeof(init);
        init.dwICC = 0xFF;
        if (!InitCommonControlsEx(&init)) {
            ExitProcess(static_cast<UINT>(-1));
        }
    }
} commonControlsInit;

int RunApplication()
{
    std::unique_ptr<MyApp> app(CheckAlloc(new (std::nothrow) MyApp));
    Application::current = app.get();
    int exitCode;
    {
        wstringArray arguments;
        if (__argc > 1) {
            Application::ExpandArguments(__argc - 1, __wargv + 1, arguments);
        }
        exitCode = app->Run(arguments);
    }
    app.reset();
    Application::current = nullptr;
    return exitCode;
}

}  // namespace

// Exit codes: what the run mode returns (0 success, 1 quick-capture failure), -1 when the
// start itself fails.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    if (FAILED(OleInitialize(nullptr))) {
        return -1;
    }
    int exitCode = -1;
    try {
        // A decode worker started by the program itself is not a start of the program.
        if (!RunAsDecodeWorker(__argc - 1, __wargv + 1, exitCode)) {
            exitCode = RunApplication();
        }
    } catch (const Exception&) {
        exitCode = -1;
    } catch (...) {
        exitCode = -1;
    }
    Application::current = nullptr;
    OleUninitialize();
    return exitCode;
}
