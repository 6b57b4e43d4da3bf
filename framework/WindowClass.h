#pragma once
#include <windows.h>
#include "foundation/wstring.h"

// A window class of the program. A registered class stays for the life of the process: the
// object never unregisters it.
class WindowClass {
public:
    WindowClass() = default;
    virtual ~WindowClass() = default;

    // The class of an existing window, read with GetClassNameW and GetClassLongW; either
    // failing raises Exception with the system error.
    static WindowClass FromWindow(HWND window);

    // Registers a class whose windows run the shared window procedure. icon and smallIcon are
    // resource ids in module (the program's own when module is null); 0 gives the standard
    // application icon. menu is a menu resource id of the program, 0 for none. On failure
    // (a name registered twice, for one) name stays empty and Exception with the system error
    // is raised.
    ATOM Register(const wchar_t* className, UINT menu, HMODULE module, UINT icon, UINT smallIcon);

    // The class name; empty until a registration succeeds or the class is read from a window.
    wstring name;
};

// The class of a family of UserWindows.
class UserWindowClass {
public:
    virtual ~UserWindowClass() = default;

    ATOM Register(const wchar_t* className, UINT menu, HMODULE module, UINT icon, UINT smallIcon)
    {
        return windowClass.Register(className, menu, module, icon, smallIcon);
    }
    const wstring& GetName() const { return windowClass.name; }

    WindowClass windowClass;
};
