#include "framework/Toolbar.h"
#include "foundation/Check.h"

HWND Toolbar::CreateToolbar(HWND parent, int id, HINSTANCE bitmapInstance, UINT_PTR bitmapId,
                            const TBBUTTON* buttons, int buttonCount, DWORD style)
{
    PrepareCreate(parent);
    // The final size argument tells the toolbar which TBBUTTON layout the caller uses. The zero
    // widths and heights leave button and bitmap sizes to the control's defaults.
    HWND created = KeepCreated(CreateToolbarEx(parent, style | WS_CHILD | WS_VISIBLE,
                                               static_cast<UINT>(id), 0, bitmapInstance, bitmapId,
                                               buttons, buttonCount, 0, 0, 0, 0, sizeof(TBBUTTON)));
    // Or-ed into the style read back from the window, so the bits it already has are kept.
    SetWindowLongW(created, GWL_STYLE,
                   GetWindowLongW(created, GWL_STYLE) | TBSTYLE_FLAT | TBSTYLE_TRANSPARENT);
    return created;
}

HWND Toolbar::Create(HWND parent, int id, const Rect&, DWORD, DWORD style)
{
    return CreateToolbar(parent, id, nullptr, 0, nullptr, 0, style);
}

HWND Toolbar::Attach(HWND window)
{
    return AttachWindow(TOOLBARCLASSNAMEW, window);
}

// The toolbar does not destroy the list it gives back, so the caller still has to deal with it.
HIMAGELIST Toolbar::SetImageList(HIMAGELIST imageList)
{
    return reinterpret_cast<HIMAGELIST>(
        SendMessageW(LiveHandle(), TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(imageList)));
}

HIMAGELIST Toolbar::SetDisabledImageList(HIMAGELIST imageList)
{
    return reinterpret_cast<HIMAGELIST>(SendMessageW(
        LiveHandle(), TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(imageList)));
}

bool Toolbar::AddButtons(const TBBUTTON* buttons, int count)
{
    // count must not exceed the number of entries in buttons, since the toolbar reads that many.
    return SendMessageW(LiveHandle(), TB_ADDBUTTONSW, static_cast<WPARAM>(count),
                        reinterpret_cast<LPARAM>(buttons)) != 0;
}

int Toolbar::GetButtonCount()
{
    return static_cast<int>(SendMessageW(LiveHandle(), TB_BUTTONCOUNT, 0, 0));
}

bool Toolbar::EnableButton(int command, bool enabled)
{
    return SendMessageW(LiveHandle(), TB_ENABLEBUTTON, static_cast<WPARAM>(command),
                        MAKELPARAM(enabled ? TRUE : FALSE, 0)) != 0;
}

bool Toolbar::IsButtonEnabled(int command)
{
    return SendMessageW(LiveHandle(), TB_ISBUTTONENABLED, static_cast<WPARAM>(command), 0) != 0;
}

bool Toolbar::CheckButton(int command, bool checked)
{
    return SendMessageW(LiveHandle(), TB_CHECKBUTTON, static_cast<WPARAM>(command),
                        MAKELPARAM(checked ? TRUE : FALSE, 0)) != 0;
}

bool Toolbar::IsButtonChecked(int command)
{
    return SendMessageW(LiveHandle(), TB_ISBUTTONCHECKED, static_cast<WPARAM>(command), 0) != 0;
}

Rect Toolbar::GetItemRect(int index)
{
    RECT rect = {};
    // The message also fails for a hidden button, so that raises just as a bad index does.
    CheckArg(SendMessageW(LiveHandle(), TB_GETITEMRECT, static_cast<WPARAM>(index),
                          reinterpret_cast<LPARAM>(&rect)) != 0);
    return Rect(rect);
}

void Toolbar::SetToolTips(HWND toolTips)
{
    SendMessageW(LiveHandle(), TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(toolTips), 0);
}

HWND Toolbar::GetToolTips()
{
    return reinterpret_cast<HWND>(SendMessageW(LiveHandle(), TB_GETTOOLTIPS, 0, 0));
}
