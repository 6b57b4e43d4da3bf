#pragma once
#include <windows.h>

// What the main window's menu shows each time the menu bar (or the view's size menu) opens:
// which items are grayed and which carry a check or radio mark.
class MenuState {
public:
    virtual ~MenuState() = default;

    // Marks menu bar 1000 (or a copy of it) accordingly. The capture items, exit, hide and
    // About are left enabled.
    void Apply(HMENU menuBar) const;

    // The document holds an image: save, quick save, print, clear, the effects and copy.
    bool hasImage = false;
    // Paste needs a format that it takes on the clipboard ("PNG", a DIB or a file list).
    bool clipboardHasImage = false;
    // Seconds, 0 to 5: the radio mark among 1121-1126.
    int captureDelay = 0;
    // 0 to 14: the radio mark among 1131-1145.
    int zoomIndex = 8;
    // 0 to 3: the radio mark among 1204-1207.
    int unitIndex = 0;
    bool toolbarShown = true;
    bool statusBarShown = true;
    bool showCursor = false;
    // The edit menu: undo and redo grayed without a step, delete without a selected shape,
    // and the radio marks of the tool (0 selection, in the menu's order), the colour, the
    // width and the text size.
    bool canUndo = false;
    bool canRedo = false;
    bool hasSelection = false;
    int tool = 0;
    int colorIndex = 0;
    int widthIndex = 1;
    int textSizeIndex = 1;
};
