#pragma once
#include <windows.h>
#include "foundation/Exception.h"
#include "foundation/Mutex.h"
#include "foundation/wstring.h"
#include "foundation/wstringArray.h"

// The application object: the program's names, its single-instance mutex and the message
// loop. The one instance (MyApp) is reachable as Application::current.
class Application {
public:
    // Reads the executable's path and creates the instance mutex "<base name>Mutex";
    // raises Exception when either cannot be had.
    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    virtual ~Application();

    // The process exit code for the arguments after the program name.
    virtual int Run(const wstringArray& arguments) = 0;
    // True when the message was consumed before translation and dispatch.
    virtual bool FilterMessage(MSG& message);

    // Runs until WM_QUIT and returns its wParam. accelerators may be null.
    int RunMessageLoop(HACCEL accelerators);
    // Whether the key message's window takes the key before the accelerators do.
    static bool WantsKey(MSG& message);
    // Shows the exception's system text in a warning box captioned applicationName; false
    // (and nothing shown) when the system has no text for its code.
    bool ShowError(const Exception& error) const;

    // Each argument with its %NAME% references expanded from the environment, in order.
    static void ExpandArguments(int count, const wchar_t* const* arguments, wstringArray& result);
    // Finds the top-level window that carries the property propertyName with the value 1 and
    // brings it forward: shown through command 1208 when hidden, restored when minimised,
    // its last active pop-up made the foreground window. Returns that window, or null.
    static HWND BringRunningCopyForward(const wstring& propertyName);

    static Application* current;

    wstring moduleDirectory;    // ends in "\"
    wstring moduleFileName;
    wstring applicationName;
    wstring versionText;
    wstring legalText;
    Mutex* instanceMutex = nullptr;
    bool alreadyRunning = false;
};
