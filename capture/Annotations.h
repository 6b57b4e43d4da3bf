#pragma once
#include <windows.h>
#include <d2d1.h>
#include <vector>
#include "foundation/wstring.h"
#include "imaging/Redaction.h"

// The marks a user draws over the picture: an ordered list of shapes, bottom first, in image
// pixel coordinates (floating point, so that a shape keeps its place at every zoom). Nothing
// here knows a window: the tools, the view and the outputs all work through this list.
// Blackout and Mosaic are redactions: they change the image's pixels under them (before any
// other shape is drawn) rather than being drawn over it.
enum class ShapeKind { Rectangle, Ellipse, Line, Arrow, Pen, Marker, Text, Step, Blackout, Mosaic };

struct ShapeColor {
    BYTE r, g, b;
    bool operator==(const ShapeColor& o) const { return r == o.r && g == o.g && b == o.b; }
};

struct Shape {
    ShapeKind kind = ShapeKind::Rectangle;
    // Rectangle, Ellipse, Text, Blackout, Mosaic: two opposite corners of the box. Line, Arrow: start and end.
    // Pen, Marker: the path. Step: the centre.
    std::vector<D2D1_POINT_2F> points;
    ShapeColor color = {255, 0, 0};
    // The stroke width in image pixels (the step's circle and the arrow's head grow with it).
    float width = 4.0f;
    // The text's height in image pixels.
    float textSize = 24.0f;
    // Text: its lines, separated by '\n'.
    wstring text;
    // Step: 1, 2, 3 ...
    int number = 0;

    // The box of a Rectangle, Ellipse or Text shape, with left <= right and top <= bottom; for
    // the others the box around their points.
    D2D1_RECT_F Box() const;
    // The step's circle radius in image pixels.
    float StepRadius() const;
    // Everything the shape paints, its stroke, arrow head and anti-aliasing fringe included,
    // in whole image pixels (right and bottom exclusive).
    RECT PaintedBounds() const;

    bool operator==(const Shape& o) const;
    bool operator!=(const Shape& o) const { return !(*this == o); }
};

class Annotations {
public:
    static constexpr int NoShape = -1;

    // Adds the shape on top and returns its index. A Step gets the number one more than the
    // highest there is.
    int Add(Shape shape);
    // Removes the shape; the steps numbered after a removed step move down by one.
    void Remove(int index);
    void Clear() { shapes.clear(); }

    int Count() const { return static_cast<int>(shapes.size()); }
    bool IsEmpty() const { return shapes.empty(); }
    const Shape& At(int index) const;
    Shape& At(int index);

    // The topmost shape that point (image pixels) hits: within tolerance of its outline (half
    // its width added), or inside a filled one (a step, a text box). NoShape when none.
    int HitTest(D2D1_POINT_2F point, float tolerance) const;

    // The points a selected shape can be resized by: a box's four corners (top-left,
    // top-right, bottom-right, bottom-left), a line's or an arrow's two ends; none for the
    // others, texts among them (their box fits their text).
    std::vector<D2D1_POINT_2F> Handles(int index) const;
    // The handle of the shape within tolerance of point, or NoShape.
    int HandleAt(int index, D2D1_POINT_2F point, float tolerance) const;
    // Drags handle to point: the opposite corner (or end) stays where it is.
    void MoveHandle(int index, int handle, D2D1_POINT_2F point);
    void Move(int index, float dx, float dy);
    // Every shape moved by (dx, dy): after a crop, by minus its origin.
    void MoveAll(float dx, float dy);

    // The redactions in their order, their boxes in whole image pixels (a part pixel counts
    // whole, so nothing at a box's edge stays visible).
    std::vector<Redaction::Area> Redactions() const;
    bool HasRedactions() const;
    // Whether a shape is drawn over the image (not a redaction).
    bool HasDrawings() const;

    // The highest step number, 0 when there is no step.
    int HighestStep() const;

    bool operator==(const Annotations& o) const;

private:
    std::vector<Shape> shapes;
};

// Where a drag from start to end ends when Shift is held: boxes become squares (ellipses
// circles), lines and arrows turn in 45-degree steps; other kinds keep end.
D2D1_POINT_2F ConstrainedEnd(ShapeKind kind, D2D1_POINT_2F start, D2D1_POINT_2F end);
