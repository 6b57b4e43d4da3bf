#pragma once
#include <windows.h>

// One pop-up menu for one display. Items are inserted at the top, so a menu is built from its
// last entry to its first. The menu handed over is destroyed with the object unless Detach
// let go of it first (a borrowed submenu). Failures return false with the system error set.
class PopMenu {
public:
    explicit PopMenu(HMENU menu = nullptr) : menu(menu) {}
    PopMenu(const PopMenu&) = delete;
    PopMenu& operator=(const PopMenu&) = delete;
    virtual ~PopMenu();

    bool AddItem(UINT id, const wchar_t* text);
    bool AddSeparator();
    bool SetDefaultItem(UINT id);
    // TrackPopupMenu with TPM_RIGHTBUTTON at the screen position; the chosen command goes to
    // window as WM_COMMAND.
    bool Track(int x, int y, HWND window);

    HMENU GetHandle() const { return menu; }
    // The pop-up menu below root, at any depth, that holds the command itself; null when none
    // does. Found by the command, so that menus can be added without moving the lookups.
    static HMENU FindHolder(HMENU root, UINT command);
    // The menu that holds that pop-up as an item, and its position there.
    static bool FindPopupItem(HMENU root, HMENU popup, HMENU& parent, int& position);
    // Lets go of the menu without destroying it and returns it.
    HMENU Detach();

private:
    bool Insert(MENUITEMINFOW& item);

    HMENU menu;
};
