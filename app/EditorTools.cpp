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
    ShapeKind::Rectangle};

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
    const char keys[] = "VROLAPHNBMC";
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
    return true;
}

void EditorTools::SetTool(int index)
{
    tool = static_cast<Tool>(std::clamp(index, 0, static_cast<int>(ToolCount) - 1));
    hasCrop = false;
    dragging = false;
    if (tool != Select) {
        selected = Annotations::NoShape;
    }
}

void EditorTools::Forget()
{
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
