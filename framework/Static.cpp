/*
 * Passes the system class name \"Static\" to the shared creation and attachment helpers.
 */
#include "framework/Static.h"

HWND Static::Create(HWND parent, int id, const Rect& rect, DWORD exStyle, DWORD style)
{
    return CreateChild(L"Static", parent, id, rect, exStyle, style);
}

HWND Static::Attach(HWND window)
{
    return AttachWindow(L"Static", window);
}
