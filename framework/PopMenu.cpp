#include "framework/PopMenu.h"

PopMenu::~PopMenu()
{
    if (menu != nullptr) {
        DestroyMenu(menu);
    }
}

bool PopMenu::Insert(MENUITEMINFOW& item)
{
    item.cbSize = sizeof(MENUITEMINFOW);
    return InsertMenuItemW(menu, 0, TRUE, &item) != FALSE;
}

bool PopMenu::AddItem(UINT id, const wchar_t* text)
{
    MENUITEMINFOW item = {};
    item.fMask = MIIM_ID | MIIM_TYPE;
    item.fType = MFT_STRING;
    item.wID = id;
    item.dwTypeData = const_cast<wchar_t*>(text);
    return Insert(item);
}

bool PopMenu::AddSeparator()
{
    MENUITEMINFOW item = {};
    item.fMask = MIIM_TYPE;
    item.fType = MFT_SEPARATOR;
    return Insert(item);
}

bool PopMenu::SetDefaultItem(UINT id)
{
    return SetMenuDefaultItem(menu, id, FALSE) != FALSE;
}

bool PopMenu::Track(int x, int y, HWND window)
{
    // Without TPM_RETURNCMD the result tells whether the call succeeded, not which item was
    // chosen.
    return TrackPopupMenu(menu, TPM_RIGHTBUTTON, x, y, 0, window, nullptr) != FALSE;
}

HMENU PopMenu::Detach()
{
    HMENU detached = menu;
    menu = nullptr;
    return detached;
}

HMENU PopMenu::FindHolder(HMENU root, UINT command)
{
    const int count = GetMenuItemCount(root);
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(root, i);
        if (sub == nullptr) {
            if (GetMenuItemID(root, i) == command) {
                return root;
            }
        } else if (HMENU found = FindHolder(sub, command)) {
            return found;
        }
    }
    return nullptr;
}

bool PopMenu::FindPopupItem(HMENU root, HMENU popup, HMENU& parent, int& position)
{
    const int count = GetMenuItemCount(root);
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(root, i);
        if (sub == nullptr) {
            continue;
        }
        if (sub == popup) {
            parent = root;
            position = i;
            return true;
        }
        if (FindPopupItem(sub, popup, parent, position)) {
            return true;
        }
    }
    return false;
}
