#pragma once
#include <windows.h>
#include "framework/Dc2DView.h"
#include "framework/Geometry.h"

// The view between the toolbar and the status bar that shows the document. Besides what the
// 2D view does (zoom, unit scaling, scrolling) it selects a part of the image with Ctrl+Shift
// and the left button and asks the main window to copy it, offers the size menu on the right
// button and the menu key, and forwards every command to the main window.
class MyPictureView : public Dc2DView {
public:
    static const UINT_PTR ScrollTimer = 1;
    // Pixels the view scrolls every 50 ms while a selection is dragged past its edge.
    static const int ScrollStep = 16;
    // Posted to the parent, without parameters, when a selection is to be copied: the parent
    // asks the view for it with TakeSelectionToCopy. The message carries nothing, since any
    // process can post it.
    static const UINT CopySelectionMessage = 0x8070;

    ~MyPictureView() override;

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Fills the selection in translucent blue, in image pixels.
    void OnDraw(ID2D1DeviceContext* deviceContext) override;
    bool DrawsOverImage(const RECT& part) const override;

    // The image pixel under client point (x, y): scrolled, divided by the scale, clamped to
    // the image.
    Point ImagePixel(int x, int y);

    // The selection being dragged (all 0 when none) and the one last completed with the left
    // button, in image pixels, right and bottom exclusive.
    const Rect& Selection() const { return selection; }
    const Rect& LastSelection() const { return lastSelection; }
    bool IsSelecting() const { return selecting; }
    // The selection whose copy was last asked for, cut to the image shown now, and forgotten:
    // every request copies at most once. Empty when nothing is waiting.
    Rect TakeSelectionToCopy();

private:
    bool HasSelection() const;
    // Draws the parts of the view that differ between selection `from` and the current one.
    void RenderChange(const Rect& from);
    bool BeginSelection(HWND window, LPARAM position);
    void DragTo(LPARAM position);
    void EndSelection(HWND window, bool copy);
    void AutoScroll(HWND window);
    void ShowSizeMenu(HWND window, LPARAM position);

    Rect selection;
    Rect lastSelection;
    Point anchor;
    Point dragPoint;
    bool selecting = false;
    // lastSelection waits for the parent's copy.
    bool copyWaiting = false;
};
