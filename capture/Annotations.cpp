#include "capture/Annotations.h"
#include <algorithm>
#include <cmath>
#include "foundation/Check.h"

namespace {

float Distance(D2D1_POINT_2F a, D2D1_POINT_2F b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The distance from p to the segment a-b.
float SegmentDistance(D2D1_POINT_2F p, D2D1_POINT_2F a, D2D1_POINT_2F b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    if (length2 == 0.0f) {
        return Distance(p, a);
    }
    const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0f, 1.0f);
    return Distance(p, D2D1_POINT_2F{a.x + t * dx, a.y + t * dy});
}

float PathDistance(D2D1_POINT_2F p, const std::vector<D2D1_POINT_2F>& path, bool closed)
{
    if (path.empty()) {
        return INFINITY;
    }
    float best = Distance(p, path[0]);
    for (size_t i = 1; i < path.size(); ++i) {
        best = std::min(best, SegmentDistance(p, path[i - 1], path[i]));
    }
    if (closed && path.size() > 2) {
        best = std::min(best, SegmentDistance(p, path.back(), path[0]));
    }
    return best;
}

bool Inside(D2D1_POINT_2F p, const D2D1_RECT_F& box)
{
    return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
}

// An ellipse as a closed polygon fine enough that its distance errs by far less than a pixel
// for the sizes of a screen.
std::vector<D2D1_POINT_2F> EllipseOutline(const D2D1_RECT_F& box)
{
    const float cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    const float rx = (box.right - box.left) / 2, ry = (box.bottom - box.top) / 2;
    const int steps = 128;
    std::vector<D2D1_POINT_2F> outline;
    outline.reserve(steps);
    for (int i = 0; i < steps; ++i) {
        const double angle = 2 * 3.14159265358979323846 * i / steps;
        outline.push_back(D2D1_POINT_2F{cx + rx * static_cast<float>(std::cos(angle)),
                                        cy + ry * static_cast<float>(std::sin(angle))});
    }
    return outline;
}

std::vector<D2D1_POINT_2F> BoxOutline(const D2D1_RECT_F& box)
{
    return {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
}

bool IsRedaction(ShapeKind kind)
{
    return kind == ShapeKind::Blackout || kind == ShapeKind::Mosaic;
}

bool IsBox(ShapeKind kind)
{
    return kind == ShapeKind::Rectangle || kind == ShapeKind::Ellipse || kind == ShapeKind::Text || IsRedaction(kind);
}

}  // namespace

// ---------------------------------------------------------------- Shape

D2D1_RECT_F Shape::Box() const
{
    if (points.empty()) {
        return D2D1_RECT_F{0, 0, 0, 0};
    }
    D2D1_RECT_F box = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const D2D1_POINT_2F& p : points) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

float Shape::StepRadius() const
{
    // Large enough for two digits at the stroke widths offered.
    return 10.0f + 2.0f * width;
}

RECT Shape::PaintedBounds() const
{
    D2D1_RECT_F box = Box();
    float margin = width / 2;
    switch (kind) {
    case ShapeKind::Arrow:
        // The head reaches out to either side of the shaft.
        margin = 3.0f * width + 2.0f;
        break;
    case ShapeKind::Step: {
        const float r = StepRadius();
        box = D2D1_RECT_F{points[0].x - r, points[0].y - r, points[0].x + r, points[0].y + r};
        margin = 0;
        break;
    }
    case ShapeKind::Marker:
        // Drawn three times as wide as the pen, to cover a line of text.
        margin = 1.5f * width;
        break;
    case ShapeKind::Text:
    case ShapeKind::Blackout:
    case ShapeKind::Mosaic:
        margin = 0;
        break;
    default:
        break;
    }
    // One more pixel for the anti-aliased edge.
    margin += 1.0f;
    return RECT{static_cast<LONG>(std::floor(box.left - margin)), static_cast<LONG>(std::floor(box.top - margin)),
                static_cast<LONG>(std::ceil(box.right + margin)), static_cast<LONG>(std::ceil(box.bottom + margin))};
}

// ---------------------------------------------------------------- Annotations

int Annotations::Add(Shape shape)
{
    CheckArg(!shape.points.empty());
    if (shape.kind == ShapeKind::Step) {
        shape.number = HighestStep() + 1;
    }
    shapes.push_back(std::move(shape));
    return Count() - 1;
}

void Annotations::Remove(int index)
{
    CheckArg(index >= 0 && index < Count());
    const Shape removed = shapes[static_cast<size_t>(index)];
    shapes.erase(shapes.begin() + index);
    if (removed.kind == ShapeKind::Step) {
        for (Shape& shape : shapes) {
            if (shape.kind == ShapeKind::Step && shape.number > removed.number) {
                --shape.number;
            }
        }
    }
}

const Shape& Annotations::At(int index) const
{
    CheckArg(index >= 0 && index < Count());
    return shapes[static_cast<size_t>(index)];
}

Shape& Annotations::At(int index)
{
    CheckArg(index >= 0 && index < Count());
    return shapes[static_cast<size_t>(index)];
}

int Annotations::HitTest(D2D1_POINT_2F point, float tolerance) const
{
    for (int i = Count() - 1; i >= 0; --i) {
        const Shape& shape = shapes[static_cast<size_t>(i)];
        const float reach = tolerance + shape.width / 2;
        bool hit = false;
        switch (shape.kind) {
        case ShapeKind::Rectangle:
            hit = PathDistance(point, BoxOutline(shape.Box()), true) <= reach;
            break;
        case ShapeKind::Ellipse:
            hit = PathDistance(point, EllipseOutline(shape.Box()), true) <= reach;
            break;
        case ShapeKind::Line:
        case ShapeKind::Arrow:
        case ShapeKind::Pen:
            hit = PathDistance(point, shape.points, false) <= reach;
            break;
        case ShapeKind::Marker:
            hit = PathDistance(point, shape.points, false) <= tolerance + 1.5f * shape.width;
            break;
        case ShapeKind::Blackout:
        case ShapeKind::Mosaic:
        case ShapeKind::Text: {
            const D2D1_RECT_F box = shape.Box();
            hit = Inside(point, D2D1_RECT_F{box.left - tolerance, box.top - tolerance, box.right + tolerance,
                                            box.bottom + tolerance});
            break;
        }
        case ShapeKind::Step:
            hit = Distance(point, shape.points[0]) <= shape.StepRadius() + tolerance;
            break;
        }
        if (hit) {
            return i;
        }
    }
    return NoShape;
}

std::vector<D2D1_POINT_2F> Annotations::Handles(int index) const
{
    const Shape& shape = At(index);
    // A text's box follows its text: it is not resized by hand.
    if (IsBox(shape.kind) && shape.kind != ShapeKind::Text) {
        return BoxOutline(shape.Box());
    }
    if (shape.kind == ShapeKind::Line || shape.kind == ShapeKind::Arrow) {
        return {shape.points.front(), shape.points.back()};
    }
    return {};
}

int Annotations::HandleAt(int index, D2D1_POINT_2F point, float tolerance) const
{
    const std::vector<D2D1_POINT_2F> handles = Handles(index);
    for (size_t i = 0; i < handles.size(); ++i) {
        if (std::fabs(point.x - handles[i].x) <= tolerance && std::fabs(point.y - handles[i].y) <= tolerance) {
            return static_cast<int>(i);
        }
    }
    return NoShape;
}

void Annotations::MoveHandle(int index, int handle, D2D1_POINT_2F point)
{
    Shape& shape = At(index);
    const std::vector<D2D1_POINT_2F> handles = Handles(index);
    CheckArg(handle >= 0 && handle < static_cast<int>(handles.size()));
    if (IsBox(shape.kind)) {
        // The corner across the box stays.
        const D2D1_POINT_2F opposite = handles[static_cast<size_t>((handle + 2) % 4)];
        shape.points = {opposite, point};
    } else if (handle == 0) {
        shape.points.front() = point;
    } else {
        shape.points.back() = point;
    }
}

void Annotations::Move(int index, float dx, float dy)
{
    for (D2D1_POINT_2F& p : At(index).points) {
        p.x += dx;
        p.y += dy;
    }
}

void Annotations::MoveAll(float dx, float dy)
{
    for (int i = 0; i < Count(); ++i) {
        Move(i, dx, dy);
    }
}

std::vector<Redaction::Area> Annotations::Redactions() const
{
    std::vector<Redaction::Area> areas;
    for (const Shape& shape : shapes) {
        if (IsRedaction(shape.kind)) {
            const D2D1_RECT_F box = shape.Box();
            areas.push_back(Redaction::Area{
                shape.kind == ShapeKind::Blackout ? Redaction::Kind::Blackout : Redaction::Kind::Mosaic,
                RECT{static_cast<LONG>(std::floor(box.left)), static_cast<LONG>(std::floor(box.top)),
                     static_cast<LONG>(std::ceil(box.right)), static_cast<LONG>(std::ceil(box.bottom))}});
        }
    }
    return areas;
}

bool Annotations::HasRedactions() const
{
    return std::any_of(shapes.begin(), shapes.end(), [](const Shape& s) { return IsRedaction(s.kind); });
}

bool Annotations::HasDrawings() const
{
    return std::any_of(shapes.begin(), shapes.end(), [](const Shape& s) { return !IsRedaction(s.kind); });
}

int Annotations::HighestStep() const
{
    int highest = 0;
    for (const Shape& shape : shapes) {
        if (shape.kind == ShapeKind::Step) {
            highest = std::max(highest, shape.number);
        }
    }
    return highest;
}

bool Shape::operator==(const Shape& b) const
{
    const Shape& a = *this;
    if (a.kind != b.kind || !(a.color == b.color) || a.width != b.width || a.textSize != b.textSize ||
        a.number != b.number || !(a.text == b.text) || a.points.size() != b.points.size()) {
        return false;
    }
    for (size_t j = 0; j < a.points.size(); ++j) {
        if (a.points[j].x != b.points[j].x || a.points[j].y != b.points[j].y) {
            return false;
        }
    }
    return true;
}

bool Annotations::operator==(const Annotations& o) const
{
    if (shapes.size() != o.shapes.size()) {
        return false;
    }
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (shapes[i] != o.shapes[i]) {
            return false;
        }
    }
    return true;
}

D2D1_POINT_2F ConstrainedEnd(ShapeKind kind, D2D1_POINT_2F start, D2D1_POINT_2F end)
{
    const float dx = end.x - start.x, dy = end.y - start.y;
    if (kind == ShapeKind::Rectangle || kind == ShapeKind::Ellipse) {
        const float side = std::max(std::fabs(dx), std::fabs(dy));
        return D2D1_POINT_2F{start.x + std::copysign(side, dx), start.y + std::copysign(side, dy)};
    }
    if (kind == ShapeKind::Line || kind == ShapeKind::Arrow) {
        const double step = 3.14159265358979323846 / 4;
        const double angle = std::round(std::atan2(dy, dx) / step) * step;
        const double length = std::hypot(dx, dy);
        // Whole pixels where the direction is axis-parallel or diagonal, as a user expects.
        return D2D1_POINT_2F{start.x + static_cast<float>(std::round(length * std::cos(angle))),
                             start.y + static_cast<float>(std::round(length * std::sin(angle)))};
    }
    return end;
}
