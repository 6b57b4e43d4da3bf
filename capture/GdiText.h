#pragma once
#include <windows.h>
#include <d2d1.h>
#include <vector>
#include "foundation/wstring.h"

// Texts measured and drawn through GDI, for where DirectWrite cannot be had (its library or
// its factory missing): lines left-aligned from the top, each the font's height, in a face
// GDI's font mapper resolves. Positions are UTF-16 offsets; coordinates are image pixels from
// the text's top-left corner. Exception when GDI fails.
class GdiText {
public:
    explicit GdiText(const wstring& face);
    ~GdiText();
    GdiText(const GdiText&) = delete;
    GdiText& operator=(const GdiText&) = delete;

    // The widest line (trailing spaces included) by the lines' height; one line when empty.
    D2D1_SIZE_F Extent(const wstring& text, float size, bool bold = false) const;
    // The caret before position: its x, its line's top and height.
    void Position(const wstring& text, float size, int position, float& x, float& top, float& height) const;
    // The position nearest point.
    int PositionAt(const wstring& text, float size, D2D1_POINT_2F point) const;
    // One rectangle per line the range touches.
    std::vector<D2D1_RECT_F> Range(const wstring& text, float size, int from, int to) const;
    // The text drawn in colour, anti-aliased, its top-left corner at origin.
    void Draw(ID2D1RenderTarget* target, const wstring& text, float size, D2D1_POINT_2F origin,
              const D2D1_COLOR_F& colour, bool bold = false) const;

private:
    struct Line {
        int start = 0;
        int length = 0;
        // The width of the line's first 1, 2, ... units.
        std::vector<int> ends;
        int Width() const { return ends.empty() ? 0 : ends.back(); }
    };
    // The lines under a font of that size, and their height.
    std::vector<Line> Lines(const wstring& text, float size, bool bold, int& height) const;
    HFONT MakeFont(float size, bool bold) const;

    HDC dc = nullptr;
    wstring face;
};
