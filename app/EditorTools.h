#pragma once
#include <windows.h>
#include <vector>
#include "capture/AnnotationRenderer.h"
#include "capture/Annotations.h"
#include "capture/TextEdit.h"
#include "framework/Geometry.h"

// What the edit menu's tools do with the mouse and the keys over the picture, on the
// document's shapes, in image pixels. The view feeds it the pointer; the main window owns the
// shapes and records a history step whenever a call here reports a finished change.
class EditorTools {
public:
    // The command of each is ID_TOOL_SELECT + its value (the text tool came last, so the
    // others kept their commands; the menu shows it after the marker).
    enum Tool { Select, RectangleTool, EllipseTool, LineTool, ArrowTool, PenTool, MarkerTool, StepTool,
                BlackoutTool, MosaicTool, CropTool, TextTool, ToolCount };

    static const ShapeColor colors[8];
    static const float widths[3];
    static const float textSizes[3];

    // The tool of a letter key (V, R, O, L, A, P, H, N, B, M, C, T); -1 for other keys.
    static int ToolOfKey(WPARAM key);

    // A press at point with the current tool: true when the tool takes the drag (with the
    // selection tool, only on a shape or a handle; elsewhere the view pans as before).
    // tolerance is 4 screen pixels in image pixels.
    bool Begin(Annotations& shapes, D2D1_POINT_2F point, float tolerance);
    // The drag moved: the shape being drawn, moved or resized follows. shift: squares, circles
    // and 45-degree lines.
    void Drag(Annotations& shapes, D2D1_POINT_2F point, bool shift);
    // The button is up: true when the shapes changed (a step for the history). A shape of no
    // size is dropped again.
    bool End(Annotations& shapes);
    // Escape or a lost capture: the shape being drawn goes, a move returns to where it began.
    void Cancel(Annotations& shapes);
    bool IsDragging() const { return dragging; }

    // Delete and the arrow keys on the selected shape: true when it changed.
    bool DeleteSelected(Annotations& shapes);
    bool MoveSelected(Annotations& shapes, float dx, float dy);
    // A colour, width or text size chosen: the next shapes take it, and the selected one now
    // (true when it changed).
    bool SetColor(Annotations& shapes, int index);
    bool SetWidth(Annotations& shapes, int index);
    bool SetTextSize(Annotations& shapes, int index);
    void SetTool(int index);
    // The document's shapes were replaced as a whole (undo, a capture): no selection is left.
    void Forget();

    // Text boxes. The layout measures texts so that a box fits its text (estimated without
    // one); it outlives the tools.
    void SetTextLayout(const AnnotationRenderer* layout) { textLayout = layout; }
    // The text tool's click: an empty box there, typed in from now on.
    void PlaceText(Annotations& shapes, D2D1_POINT_2F point);
    // A double click with the selection tool, or the text tool's click, on a text shape:
    // typing in it again, the caret at point; false when point hits no text.
    bool EditTextAt(Annotations& shapes, D2D1_POINT_2F point, float tolerance);
    bool IsEditingText() const { return editedText != Annotations::NoShape; }
    int EditedText() const { return editedText; }
    // Whether point lies in the box being typed in.
    bool InEditedText(const Annotations& shapes, D2D1_POINT_2F point) const;
    // After a call on text: the edited shape takes its text, its box fitted to it.
    void TextChanged(Annotations& shapes);
    // The caret put at the text position nearest point.
    void PutCaret(const Annotations& shapes, D2D1_POINT_2F point, bool extend);
    // Typing is over: true when the document changed since it was last recorded (a step
    // for the history). An empty box goes and adds nothing.
    bool EndText(Annotations& shapes);
    // The document was recorded with the text as it is now.
    void TextRecorded();
    // Where the caret and the selected part of the edited text lie, in image pixels.
    D2D1_RECT_F TextCaret(const Annotations& shapes) const;
    std::vector<D2D1_RECT_F> TextSelection(const Annotations& shapes) const;
    // The box of a text shape fitted to its text and size.
    void FitText(Shape& shape) const;

    // The text being typed in.
    TextEdit text;

    // The crop rectangle dragged and waiting for Enter, in whole image pixels, clipped to
    // size; false when there is none.
    bool PendingCrop(Size size, Rect& crop) const;
    void ClearCrop() { hasCrop = false; }

    Tool tool = Select;
    int colorIndex = 0;
    int widthIndex = 1;
    int textSizeIndex = 1;
    int selected = Annotations::NoShape;

private:
    Shape NewShape(D2D1_POINT_2F point) const;
    void StartText(Annotations& shapes, int index, bool recorded);

    const AnnotationRenderer* textLayout = nullptr;
    int editedText = Annotations::NoShape;
    // The edited box as the history last recorded it: whether it was there, and its text.
    bool textWasRecorded = false;
    wstring recordedText;

    bool dragging = false;
    // Drawing a new shape (its index is the last), or moving or resizing the selected one.
    bool drawing = false;
    int handle = Annotations::NoShape;
    D2D1_POINT_2F start = {0, 0};
    D2D1_POINT_2F last = {0, 0};
    Shape before;
    bool hasCrop = false;
    D2D1_POINT_2F cropFrom = {0, 0}, cropTo = {0, 0};
};
