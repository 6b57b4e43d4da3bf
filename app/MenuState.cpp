#include "app/MenuState.h"
#include <initializer_list>
#include "framework/PopMenu.h"
#include "resources/resource.h"

namespace {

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

    // The submenus are found by a command they hold, not by their place.
    HMENU effects = PopMenu::FindHolder(menuBar, ID_EFFECT_FLIPH);
    HMENU effectsParent = nullptr;
    int effectsPosition = 0;
    if (PopMenu::FindPopupItem(menuBar, effects, effectsParent, effectsPosition)) {
        Enable(effectsParent, static_cast<UINT>(effectsPosition), MF_BYPOSITION, hasImage);
    }
    CheckMenuRadioItem(PopMenu::FindHolder(menuBar, ID_DELAY_0), ID_DELAY_0, ID_DELAY_5, ID_DELAY_0 + captureDelay,
                       MF_BYCOMMAND);
    CheckMenuRadioItem(PopMenu::FindHolder(menuBar, ID_SIZE_FIRST), ID_SIZE_FIRST, ID_SIZE_LAST,
                       ID_SIZE_FIRST + zoomIndex, MF_BYCOMMAND);
    Enable(menuBar, ID_EDIT_UNDO, MF_BYCOMMAND, canUndo);
    Enable(menuBar, ID_EDIT_REDO, MF_BYCOMMAND, canRedo);
    Enable(menuBar, ID_EDIT_DELETE, MF_BYCOMMAND, hasSelection);
    // One by one: the menu does not list the tools in the order of their commands.
    HMENU toolMenu = PopMenu::FindHolder(menuBar, ID_TOOL_SELECT);
    for (UINT id = ID_TOOL_SELECT; id <= ID_TOOL_LAST; ++id) {
        CheckMenuRadioItem(toolMenu, id, id, ID_TOOL_SELECT + tool, MF_BYCOMMAND);
    }
    CheckMenuRadioItem(PopMenu::FindHolder(menuBar, ID_COLOR_FIRST), ID_COLOR_FIRST, ID_COLOR_LAST, ID_COLOR_FIRST + colorIndex, MF_BYCOMMAND);
    CheckMenuRadioItem(PopMenu::FindHolder(menuBar, ID_WIDTH_FIRST), ID_WIDTH_FIRST, ID_WIDTH_LAST, ID_WIDTH_FIRST + widthIndex, MF_BYCOMMAND);
    CheckMenuRadioItem(PopMenu::FindHolder(menuBar, ID_TEXTSIZE_FIRST), ID_TEXTSIZE_FIRST, ID_TEXTSIZE_LAST, ID_TEXTSIZE_FIRST + textSizeIndex,
                       MF_BYCOMMAND);

    Check(menuBar, ID_VIEW_TOOLBAR, toolbarShown);
    Check(menuBar, ID_VIEW_STATUSBAR, statusBarShown);
    Check(menuBar, ID_VIEW_POINTER, showCursor);
    CheckMenuRadioItem(PopMenu::FindHolder(menuBar, ID_UNIT_PIXELS), ID_UNIT_PIXELS,
                       ID_UNIT_MILLIMETRES, ID_UNIT_PIXELS + unitIndex, MF_BYCOMMAND);
}
