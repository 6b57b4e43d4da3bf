#pragma once
#include <windows.h>
#include "app/EditorTools.h"
#include "capture/AnnotationRenderer.h"
#include "framework/Dc2DView.h"
#include "framework/Geometry.h"

// The view between the toolbar and the status bar that shows the document. Besides what the
// 2D view does (zoom, unit scaling, scrolling) it selects a part of the image with Ctrl+Shift
// and the left button and asks the main window to copy it, offers the size menu on the right
// button and the menu key, and forwards every command to the main window.
// The owner of the shapes the view's tools edit: the main window.
class PictureEditor {
public:
    virtual ~PictureEditor() = default;
    // The shapes of the document shown, or null when there is no image or none may change now.
    virtual Annotations* EditedShapes() = 0;
    // The shapes changed; finished when a change is complete (a step for the history).
    virtual void ShapesChanged(bool finished) = 0;
    // Enter (or a double click) with a crop rectangle dragged.
    virtual void ApplyCrop(const Rect& crop) = 0;
    // A tool's letter key was pressed in the view.
    virtual void ChooseTool(int tool) = 0;
    // The typing in a text box is over (Escape, a click outside): a step when it changed.
    virtual void EndTextEdit() = 0;
    // The shapes shown over the image (busy or not), or null when there are none.
    virtual const Annotations* ShownShapes() = 0;
};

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
    // Draws the shown shapes (with a drawing set), then fills the selection in translucent
    // blue, in image pixels.
    void OnDraw(ID2D1DeviceContext* deviceContext) override;
    bool DrawsOverImage(const RECT& part) const override;
    // At rest, where the system draws hard edges: the shapes composed as the outputs are, so
    // that the view at 100 % shows what they hold.
    bool ComposesOverImage(const RECT& part) override;
    void ComposeOverImage(BYTE* pixels, LONG stride, const RECT& part) override;
    // One shape of each kind and the selection's tint, drawn where nothing shows.
    void OnPrepareDraw(ID2D1RenderTarget* hidden) override;

    // The drawing the view draws the editor's shown shapes in, over the image it is given
    // (which then holds none of them); null: the image holds them. Not owned.
    void SetDrawing(const AnnotationRenderer* drawing) { this->drawing = drawing; }
    bool DrawsShapes() const { return drawing != nullptr && editor != nullptr; }
    // Draws again only where the shown shapes differ from those drawn last. False, drawing
    // nothing, when a redaction differs: the image under the shapes has to be composed again.
    bool RedrawShapes();
    // The whole view was just drawn, with the shapes shown now.
    void ShapesDrawn();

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

    // The tools the mouse and the keys drive over the picture, and their shapes' owner.
    void SetEditor(EditorTools* tools, PictureEditor* editor);
    // The client point (x, y) in image pixels, unclamped and not rounded.
    D2D1_POINT_2F ImagePoint(int x, int y);

private:
    bool HasSelection() const;
    // Draws the parts of the view that differ between selection `from` and the current one.
    void RenderChange(const Rect& from);
    bool BeginSelection(HWND window, LPARAM position);
    void DragTo(LPARAM position);
    void EndSelection(HWND window, bool copy);
    void AutoScroll(HWND window);
    void ShowSizeMenu(HWND window, LPARAM position);
    bool BeginEdit(HWND window, LPARAM position);
    bool OnEditKey(WPARAM key);
    // While a text box is typed in, every key and character goes to its text.
    bool OnTextKey(HWND window, WPARAM key);
    void OnTextCharacter(WPARAM character);
    bool OnImeComposition(HWND window, WPARAM wParam, LPARAM lParam);
    void PlaceImeWindow(HWND window);
    // The text changed or its caret moved: the box and the view follow.
    void TextEdited(bool changed);
    void CopyText(HWND window, bool cut);
    // The box being typed in, its selection and caret, over the image in the view.
    void DrawTextEditing(ID2D1DeviceContext* deviceContext);
    void PasteText(HWND window);
    // The crop rectangle waiting for Enter, shown as the selection is.
    void ShowCrop();

    const Annotations* ShownShapes() const;
    // No drag of a tool or of the selection and no typing under way.
    bool AtRest() const;
    // Composes again, once the view is at rest, what Direct2D drew meanwhile.
    void Settle();

    Rect selection;
    const AnnotationRenderer* drawing = nullptr;
    // The shapes as the view last drew them, and where it drew the typing's caret and frame.
    Annotations drawnShapes;
    RECT drawnEditing = {0, 0, 0, 0};
    // Where Direct2D drew the shapes (with its own edges) since the view was last at rest.
    RECT rough = {0, 0, 0, 0};
    // Where DrawTextEditing draws now, in image pixels; empty while no text is typed in.
    RECT EditingBounds();
    EditorTools* tools = nullptr;
    PictureEditor* editor = nullptr;
    bool editing = false;
    Rect lastSelection;
    Point anchor;
    Point dragPoint;
    bool selecting = false;
    // The middle button drags the view, whatever the tool.
    bool middlePan = false;
    // lastSelection waits for the parent's copy.
    bool copyWaiting = false;
};
