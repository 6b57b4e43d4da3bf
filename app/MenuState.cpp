#include "app/MenuState.h"
#include <initializer_list>
#include "resources/resource.h"

namespace {

// Positions in the menu bar and its submenus.
const int imageMenu = 1;
const int viewMenu = 2;
const int delayMenu = 2;
const int sizeMenu = 4;
const int effectsMenu = 5;
const int unitMenu = 5;

void Enable(HMENU menu, UINT item, UINT by, bool enabled)
{
    EnableMenuItem(menu, item, by | (enabled ? MF_ENABLED : MF_GRAYED));
}

void Check(HMENU menu, UINT id, bool checked)
{
    CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

}  // namespace

void MenuState::Apply(HMENU menuBar) const
{
    for (UINT id : {ID_FILE_SAVEAS, ID_FILE_QUICKSAVE, ID_FILE_PRINT, ID_IMAGE_CLEAR, ID_IMAGE_COPY}) {
        Enable(menuBar, id, MF_BYCOMMAND, hasImage);
    }
    Enable(menuBar, ID_IMAGE_PASTE, MF_BYCOMMAND, clipboardHasImage);

    HMENU image = GetSubMenu(menuBar, imageMenu);
    Enable(image, effectsMenu, MF_BYPOSITION, hasImage);
    CheckMenuRadioItem(GetSubMenu(image, delayMenu), ID_DELAY_0, ID_DELAY_5, ID_DELAY_0 + captureDelay,
                       MF_BYCOMMAND);
    CheckMenuRadioItem(GetSubMenu(image, sizeMenu), ID_SIZE_FIRST, ID_SIZE_LAST, ID_SIZE_FIRST + zoomIndex,
                       MF_BYCOMMAND);

    Check(menuBar, ID_VIEW_TOOLBAR, toolbarShown);
    Check(menuBar, ID_VIEW_STATUSBAR, statusBarShown);
    Check(menuBar, ID_VIEW_POINTER, showCursor);
    CheckMenuRadioItem(GetSubMenu(GetSubMenu(menuBar, viewMenu), unitMenu), ID_UNIT_PIXELS,
                       ID_UNIT_MILLIMETRES, ID_UNIT_PIXELS + unitIndex, MF_BYCOMMAND);
}
