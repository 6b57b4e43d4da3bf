#include "app/EditorTools.h"
#include <algorithm>
#include <cmath>

const ShapeColor EditorTools::colors[8] = {{255, 0, 0},   {255, 128, 0}, {255, 220, 0}, {0, 176, 80},
                                           {0, 112, 192}, {112, 48, 160}, {0, 0, 0},    {255, 255, 255}};
const float EditorTools::widths[3] = {2.0f, 4.0f, 8.0f};
const float EditorTools::textSizes[3] = {16.0f, 24.0f, 36.0f};

namespace {

const ShapeKind kindOfTool[EditorTools::ToolCount] = {
    ShapeKind::Rectangle, ShapeKind::Rectangle, ShapeKind::Ellipse, ShapeKind::Line,    ShapeKind::Arrow,
    ShapeKind::Pen,       ShapeKind::Marker,    ShapeKind::Step,    ShapeKind::Blackout, ShapeKind::Mosaic,
    ShapeKind::Rectangle, ShapeKind::Text};

bool HasSize(const Shape& shape)
{
    if (shape.kind == ShapeKind::Step || shape.kind == ShapeKind::Pen || shape.kind == ShapeKind::Marker) {
        return true;
    }
    const D2D1_RECT_F box = shape.Box();
    if (shape.kind == ShapeKind::Line || shape.kind == ShapeKind::Arrow) {
        return box.right - box.left >= 1 || box.bottom - box.top >= 1;
    }
    return box.right - box.left >= 1 && box.bottom - box.top >= 1;
}

}  // namespace

int EditorTools::ToolOfKey(WPARAM key)
{
    const char keys[] = "VROLAPHNBMCT";
    for (int i = 0; i < ToolCount; ++i) {
        if (key == static_cast<WPARAM>(keys[i])) {
            return i;
        }
    }
    return -1;
}

Shape EditorTools::NewShape(D2D1_POINT_2F point) const
{
    Shape shape;
    shape.kind = kindOfTool[tool];
    shape.color = colors[colorIndex];
    shape.width = widths[widthIndex];
    shape.textSize = textSizes[textSizeIndex];
    shape.points = {point};
    if (shape.kind != ShapeKind::Step && shape.kind != ShapeKind::Pen && shape.kind != ShapeKind::Marker) {
        shape.points.push_back(point);
    }
    return shape;
}

bool EditorTools::Begin(Annotations& shapes, D2D1_POINT_2F point, float tolerance)
{
    start = last = point;
    handle = Annotations::NoShape;
    if (tool == CropTool) {
        hasCrop = true;
        cropFrom = cropTo = point;
        dragging = true;
        drawing = false;
        return true;
    }
    if (tool == TextTool) {
        // A click places a box (PlaceText): there is nothing to drag.
        return false;
    }
    if (tool == Select) {
        if (selected != Annotations::NoShape && selected < shapes.Count()) {
            handle = shapes.HandleAt(selected, point, tolerance);
        }
        if (handle == Annotations::NoShape) {
            selected = shapes.HitTest(point, tolerance);
        }
        if (selected == Annotations::NoShape) {
            return false;
        }
        before = shapes.At(selected);
        dragging = true;
        drawing = false;
        return true;
    }
    selected = shapes.Add(NewShape(point));
    dragging = true;
    drawing = true;
    return true;
}

void EditorTools::Drag(Annotations& shapes, D2D1_POINT_2F point, bool shift)
{
    if (!dragging) {
        return;
    }
    if (tool == CropTool) {
        cropTo = point;
        return;
    }
    Shape& shape = shapes.At(selected);
    if (drawing) {
        if (shape.kind == ShapeKind::Pen || shape.kind == ShapeKind::Marker) {
            shape.points.push_back(point);
        } else if (shape.kind == ShapeKind::Step) {
            shape.points[0] = point;
        } else {
            shape.points.back() = shift ? ConstrainedEnd(shape.kind, shape.points.front(), point) : point;
        }
    } else if (handle != Annotations::NoShape) {
        shapes.MoveHandle(selected, handle, point);
    } else {
        shapes.Move(selected, point.x - last.x, point.y - last.y);
    }
    last = point;
}

bool EditorTools::End(Annotations& shapes)
{
    if (!dragging) {
        return false;
    }
    dragging = false;
    if (tool == CropTool) {
        return false;
    }
    if (drawing) {
        if (!HasSize(shapes.At(selected))) {
            shapes.Remove(selected);
            selected = Annotations::NoShape;
            return false;
        }
        return true;
    }
    // A click on a shape selects it without changing it.
    return last.x != start.x || last.y != start.y;
}

void EditorTools::Cancel(Annotations& shapes)
{
    if (!dragging) {
        if (tool == CropTool) {
            hasCrop = false;
        } else {
            selected = Annotations::NoShape;
        }
        return;
    }
    dragging = false;
    if (tool == CropTool) {
        hasCrop = false;
    } else if (drawing) {
        shapes.Remove(selected);
        selected = Annotations::NoShape;
    } else if (selected != Annotations::NoShape) {
        shapes.At(selected) = before;
    }
}

bool EditorTools::DeleteSelected(Annotations& shapes)
{
    if (selected == Annotations::NoShape || selected >= shapes.Count() || dragging) {
        return false;
    }
    shapes.Remove(selected);
    selected = Annotations::NoShape;
    return true;
}

bool EditorTools::MoveSelected(Annotations& shapes, float dx, float dy)
{
    if (selected == Annotations::NoShape || selected >= shapes.Count() || dragging) {
        return false;
    }
    shapes.Move(selected, dx, dy);
    return true;
}

bool EditorTools::SetColor(Annotations& shapes, int index)
{
    colorIndex = std::clamp(index, 0, 7);
    if (selected == Annotations::NoShape || selected >= shapes.Count()) {
        return false;
    }
    shapes.At(selected).color = colors[colorIndex];
    return true;
}

bool EditorTools::SetWidth(Annotations& shapes, int index)
{
    widthIndex = std::clamp(index, 0, 2);
    if (selected == Annotations::NoShape || selected >= shapes.Count()) {
        return false;
    }
    shapes.At(selected).width = widths[widthIndex];
    return true;
}

bool EditorTools::SetTextSize(Annotations& shapes, int index)
{
    textSizeIndex = std::clamp(index, 0, 2);
    if (selected == Annotations::NoShape || selected >= shapes.Count() ||
        shapes.At(selected).kind != ShapeKind::Text) {
        return false;
    }
    shapes.At(selected).textSize = textSizes[textSizeIndex];
    FitText(shapes.At(selected));
    return true;
}

void EditorTools::SetTool(int index)
{
    // Whoever changes the tool ends the typing first.
    editedText = Annotations::NoShape;
    tool = static_cast<Tool>(std::clamp(index, 0, static_cast<int>(ToolCount) - 1));
    hasCrop = false;
    dragging = false;
    if (tool != Select) {
        selected = Annotations::NoShape;
    }
}

void EditorTools::Forget()
{
    editedText = Annotations::NoShape;
    selected = Annotations::NoShape;
    dragging = false;
    hasCrop = false;
}

bool EditorTools::PendingCrop(Size size, Rect& crop) const
{
    if (!hasCrop) {
        return false;
    }
    const LONG left = std::max(0L, static_cast<LONG>(std::floor(std::min(cropFrom.x, cropTo.x))));
    const LONG top = std::max(0L, static_cast<LONG>(std::floor(std::min(cropFrom.y, cropTo.y))));
    const LONG right = std::min(size.cx, static_cast<LONG>(std::ceil(std::max(cropFrom.x, cropTo.x))));
    const LONG bottom = std::min(size.cy, static_cast<LONG>(std::ceil(std::max(cropFrom.y, cropTo.y))));
    if (right <= left || bottom <= top) {
        return false;
    }
    crop = Rect(left, top, right, bottom);
    return true;
}

// ---------------------------------------------------------------- text boxes

void EditorTools::FitText(Shape& shape) const
{
    if (shape.kind != ShapeKind::Text || shape.points.empty()) {
        return;
    }
    D2D1_SIZE_F extent = {0, 0};
    const D2D1_POINT_2F corner = {shape.Box().left, shape.Box().top};
    if (textLayout != nullptr) {
        extent = textLayout->TextExtent(shape);
    } else {
        // Without a layout: the widest line at about half the size a unit, 1.25 a line.
        int lines = 1, column = 0, widest = 0;
        for (int i = 0; i < shape.text.length(); ++i) {
            if (shape.text.at(i) == L'\n') {
                ++lines;
                column = 0;
            } else {
                widest = std::max(widest, ++column);
            }
        }
        extent = D2D1_SIZE_F{std::ceil(widest * shape.textSize * 0.6f + shape.textSize / 4),
                             std::ceil(lines * shape.textSize * 1.25f)};
    }
    shape.points = {corner, D2D1_POINT_2F{corner.x + extent.width, corner.y + extent.height}};
}

void EditorTools::StartText(Annotations& shapes, int index, bool recorded)
{
    editedText = selected = index;
    textWasRecorded = recorded;
    recordedText = shapes.At(index).text;
    text.Start(recordedText);
    FitText(shapes.At(index));
}

void EditorTools::PlaceText(Annotations& shapes, D2D1_POINT_2F point)
{
    dragging = false;
    Shape shape = NewShape(point);
    shape.kind = ShapeKind::Text;
    StartText(shapes, shapes.Add(shape), false);
}

bool EditorTools::EditTextAt(Annotations& shapes, D2D1_POINT_2F point, float tolerance)
{
    const int index = shapes.HitTest(point, tolerance);
    if (index == Annotations::NoShape || shapes.At(index).kind != ShapeKind::Text) {
        return false;
    }
    dragging = false;
    StartText(shapes, index, true);
    PutCaret(shapes, point, false);
    return true;
}

bool EditorTools::InEditedText(const Annotations& shapes, D2D1_POINT_2F point) const
{
    if (!IsEditingText() || editedText >= shapes.Count()) {
        return false;
    }
    const D2D1_RECT_F box = shapes.At(editedText).Box();
    return point.x >= box.left && point.x <= box.right && point.y >= box.top && point.y <= box.bottom;
}

void EditorTools::TextChanged(Annotations& shapes)
{
    if (!IsEditingText() || editedText >= shapes.Count()) {
        return;
    }
    Shape& shape = shapes.At(editedText);
    shape.text = text.Text();
    FitText(shape);
}

void EditorTools::PutCaret(const Annotations& shapes, D2D1_POINT_2F point, bool extend)
{
    if (!IsEditingText() || editedText >= shapes.Count()) {
        return;
    }
    if (textLayout != nullptr) {
        text.SetCaret(textLayout->TextPositionAt(shapes.At(editedText), point), extend);
    }
}

bool EditorTools::EndText(Annotations& shapes)
{
    if (!IsEditingText()) {
        return false;
    }
    const int index = editedText;
    editedText = Annotations::NoShape;
    if (index >= shapes.Count()) {
        return false;
    }
    if (shapes.At(index).text.isEmpty()) {
        shapes.Remove(index);
        selected = Annotations::NoShape;
        return textWasRecorded;
    }
    return !textWasRecorded || !shapes.At(index).text.equals(recordedText);
}

void EditorTools::TextRecorded()
{
    if (IsEditingText()) {
        textWasRecorded = true;
        recordedText = text.Text();
    }
}

D2D1_RECT_F EditorTools::TextCaret(const Annotations& shapes) const
{
    if (!IsEditingText() || editedText >= shapes.Count()) {
        return D2D1_RECT_F{0, 0, 0, 0};
    }
    const Shape& shape = shapes.At(editedText);
    if (textLayout != nullptr) {
        return textLayout->CaretRect(shape, text.Caret());
    }
    const D2D1_RECT_F box = shape.Box();
    return D2D1_RECT_F{box.right - 1, box.top, box.right, box.top + shape.textSize * 1.25f};
}

std::vector<D2D1_RECT_F> EditorTools::TextSelection(const Annotations& shapes) const
{
    if (!IsEditingText() || editedText >= shapes.Count() || !text.HasSelection() || textLayout == nullptr) {
        return {};
    }
    return textLayout->RangeRects(shapes.At(editedText), text.SelectionStart(), text.SelectionEnd());
}
