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
    // Lets go of the menu without destroying it and returns it.
    HMENU Detach();

private:
    bool Insert(MENUITEMINFOW& item);

    HMENU menu;
};
