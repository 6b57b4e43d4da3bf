#pragma once
#include <windows.h>
#include "framework/Rebar.h"
#include "framework/Toolbar.h"
#include "imaging/ImageList.h"

// The rebar's second band: one check button per edit tool, all in one group, so that the
// pressed one is the current tool, each with its tool tip. A click sends the owner the tool's
// command (ID_TOOL_SELECT + the tool), as the edit menu does. Its images follow the toolbar's
// size at three quarters of it, so that all the tools fit the window's first width; each size
// is drawn for itself.
class ToolBand {
public:
    static const int ToolBandId = 105;

    ToolBand() = default;
    ToolBand(const ToolBand&) = delete;
    ToolBand& operator=(const ToolBand&) = delete;
    virtual ~ToolBand();

    // The buttons, as the owner's child on a row of their own at the end of the rebar, with the
    // images that go with the toolbar's images of toolbarPixels, and the tool pressed.
    void Create(HWND owner, Rebar& rebar, int toolbarPixels, int tool);
    // The images that go with the toolbar's of toolbarPixels (32, 48, 64): three quarters of
    // that, drawn at that size. The band and the tips follow the buttons' new size.
    void SetImageSize(int toolbarPixels);
    // The side of the images shown.
    int ImageSize() const { return imageSize; }
    // The tool's button pressed, every other one released.
    void ShowTool(int tool);
    // While the owner is destroyed: the tips' window goes, and the toolbar lets go of the
    // images.
    void Destroy();

    Toolbar& Bar() { return toolbar; }
    HWND ToolTips() const { return tips; }

private:
    void Fit();

    Rebar* rebar = nullptr;
    Toolbar toolbar;
    ImageList images;
    ImageList disabledImages;
    int imageSize = 0;
    // Not owned by the owner window (see the toolbar's tips): destroyed here.
    HWND tips = nullptr;
};
