// Loaded into the running program by "qvtestwin endurance" to count the program's own GDI and
// USER objects from inside it. GetGuiResources answers where the system keeps the counts;
// where it reads 0 (Wine), every value of the 16-bit handle space is tried instead: Wine takes
// a handle's low word as its index when the high word is 0, and a USER object answers at both
// values of its index pair, so USER values are tried at even values only. Counted there are
// GDI objects of every kind, and of the USER objects the windows and menus.
// "qvtestwin probe" calls the others in the running program, where they read what only the
// program's own process can: the edit menu's marked tool, the view's scroll position.
#include <windows.h>
#include "resources/resource.h"

extern "C" __declspec(dllexport) DWORD WINAPI QvProbeGdiObjects(void*)
{
    DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (count != 0) {
        return count;
    }
    for (UINT_PTR h = 1; h < 0x10000; ++h) {
        count += GetObjectType(reinterpret_cast<HGDIOBJ>(h)) != 0 ? 1 : 0;
    }
    return count;
}

extern "C" __declspec(dllexport) DWORD WINAPI QvProbeUserObjects(void*)
{
    DWORD count = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    if (count != 0) {
        return count;
    }
    const DWORD self = GetCurrentProcessId();
    for (UINT_PTR h = 2; h < 0x10000; h += 2) {
        HWND window = reinterpret_cast<HWND>(h);
        DWORD owner = 0;
        count += IsWindow(window) && GetWindowThreadProcessId(window, &owner) != 0 && owner == self ? 1 : 0;
        count += IsMenu(reinterpret_cast<HMENU>(h)) ? 1 : 0;
    }
    return count;
}

// The command of the tool that carries the radio mark in the main window's menu, read as the
// menu shows it when it opens; 0 for none. The parameter is the main window.
extern "C" __declspec(dllexport) DWORD WINAPI QvProbeMenuTool(void* parameter)
{
    HWND window = static_cast<HWND>(parameter);
    SendMessageW(window, WM_INITMENU, 0, 0);
    HMENU menu = GetMenu(window);
    for (UINT id = ID_TOOL_SELECT; id <= ID_TOOL_LAST; ++id) {
        if (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) {
            return id;
        }
    }
    return 0;
}

// The picture view's scroll position, horizontal in the low word and vertical in the high
// word. The parameter is the main window.
extern "C" __declspec(dllexport) DWORD WINAPI QvProbeViewScroll(void* parameter)
{
    HWND view = GetDlgItem(static_cast<HWND>(parameter), 104);
    return MAKELONG(GetScrollPos(view, SB_HORZ), GetScrollPos(view, SB_VERT));
}
