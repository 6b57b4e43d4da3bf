#pragma once
#include <windows.h>
#include <d2dbasetypes.h>

// The small value types passed around the program. Each derives from the platform structure
// that carries its fields, so it can be handed to any call expecting that structure.
// Coordinates are physical pixels of the virtual screen.

class Point : public POINT {
public:
    Point() : POINT{0, 0} {}
    Point(LONG x, LONG y) : POINT{x, y} {}
    Point(const POINT& p) : POINT(p) {}
    virtual ~Point() = default;

    // The position packed into a mouse message. Both halves are sign-extended: a position
    // left of or above the window (on another monitor) is negative.
    static Point FromMessage(LPARAM lParam);
    // FromMessage, then converted to screen coordinates when window is a live window;
    // otherwise the point stays in client coordinates.
    static Point FromMessageToScreen(HWND window, LPARAM lParam);

    Point Offset(LONG dx, LONG dy) const { return Point(x + dx, y + dy); }

    bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
    bool operator!=(const POINT& o) const { return !(*this == o); }
};

class Size : public SIZE {
public:
    Size() : SIZE{0, 0} {}
    Size(LONG cx, LONG cy) : SIZE{cx, cy} {}
    Size(const SIZE& s) : SIZE(s) {}
    virtual ~Size() = default;

    bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const SIZE& o) const { return !(*this == o); }
};

// A size in single precision, or a resolution: width = horizontal, height = vertical dpi.
class SizeF : public D2D_SIZE_F {
public:
    SizeF() : D2D_SIZE_F{0.0f, 0.0f} {}
    SizeF(FLOAT width, FLOAT height) : D2D_SIZE_F{width, height} {}
    SizeF(const D2D_SIZE_F& s) : D2D_SIZE_F(s) {}
    virtual ~SizeF() = default;

    bool operator==(const D2D_SIZE_F& o) const { return width == o.width && height == o.height; }
    bool operator!=(const D2D_SIZE_F& o) const { return !(*this == o); }
};

// Right and bottom are exclusive.
class Rect : public RECT {
public:
    Rect() : RECT{0, 0, 0, 0} {}
    Rect(LONG left, LONG top, LONG right, LONG bottom) : RECT{left, top, right, bottom} {}
    Rect(const RECT& r) : RECT(r) {}
    virtual ~Rect() = default;

    Size GetSize() const { return Size(right - left, bottom - top); }
    // Left and top inclusive, right and bottom exclusive.
    bool Contains(const POINT& p) const { return PtInRect(this, p) != FALSE; }

    bool operator==(const RECT& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const RECT& o) const { return !(*this == o); }
};
