#include <windows.h>
#include <stdlib.h>
#include <memory>
#include <new>
#include "app/DecodeWorkerMain.h"
#include "app/MyApp.h"
#include "foundation/Check.h"

namespace {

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
// start itself fails. OLE and the common controls are started by the run modes that use them
// (OleSession), so that a start with nothing to do loads neither.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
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
    return exitCode;
}
