/*
 * Wraps the common-controls status bar, creating it through the library's own function and driving
 * it with messages. Both message methods go through LiveHandle first, so they need a live window.
 */
#include "framework/Statusbar.h"
#include <windows.h>
#include <commctrl.h>

HWND Statusbar::Create(HWND parent, int id, DWORD style)
{
    PrepareCreate(parent);
    return KeepCreated(CreateStatusWindowW(static_cast<LONG>(style | WS_CHILD | WS_VISIBLE), L"",
                                           parent, static_cast<UINT>(id)));
}

HWND Statusbar::Create(HWND parent, int id, const Rect&, DWORD, DWORD style)
{
    return Create(parent, id, style);
}

HWND Statusbar::Attach(HWND window)
{
    return AttachWindow(STATUSCLASSNAMEW, window);
}

bool Statusbar::SetParts(const int rightEdges[2])
{
    return SendMessageW(LiveHandle(), SB_SETPARTS, 2, reinterpret_cast<LPARAM>(rightEdges)) != 0;
}

bool Statusbar::SetText(int part, const wchar_t* text, UINT type)
{
    // The part index and the drawing type share wParam: part 1 with SBT_NOBORDERS (0x100) is sent
    // as 0x101.
    return SendMessageW(LiveHandle(), SB_SETTEXTW, static_cast<WPARAM>(part) | type,
                        reinterpret_cast<LPARAM>(text)) != 0;
}
