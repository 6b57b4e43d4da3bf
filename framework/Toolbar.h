#pragma once
#include <windows.h>
#include <commctrl.h>
#include "framework/Control.h"

// The toolbar ("ToolbarWindow32"), always flat and transparent.
class Toolbar : public Control {
public:
    // CreateToolbarEx with no bitmaps of its own from the call, then TBSTYLE_FLAT and
    // TBSTYLE_TRANSPARENT added to the window's style.
    HWND CreateToolbar(HWND parent, int id, HINSTANCE bitmapInstance, UINT_PTR bitmapId,
                       const TBBUTTON* buttons, int buttonCount, DWORD style);
    // CreateToolbar with no bitmap and no buttons; the toolbar places itself, so rect and
    // exStyle are not used.
    HWND Create(HWND parent, int id, const Rect& rect, DWORD exStyle, DWORD style) override;
    HWND Attach(HWND window) override;

    // Each returns the image list the toolbar had before.
    HIMAGELIST SetImageList(HIMAGELIST imageList);
    HIMAGELIST SetDisabledImageList(HIMAGELIST imageList);

    bool AddButtons(const TBBUTTON* buttons, int count);
    int GetButtonCount();
    bool EnableButton(int command, bool enabled);
    bool IsButtonEnabled(int command);
    // The pressed state of a check button (TB_CHECKBUTTON); in a check group the others let go.
    bool CheckButton(int command, bool checked);
    bool IsButtonChecked(int command);
    // The rectangle of the button at index (separators count), in the toolbar's client
    // coordinates; Exception 87 for an index without a button.
    Rect GetItemRect(int index);
    // Hands the toolbar a tool-tip window (TB_SETTOOLTIPS).
    void SetToolTips(HWND toolTips);
    HWND GetToolTips();
};
