#pragma once
#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <vector>

// The hit tests of a text layout worked out from its line and cluster metrics, for layouts
// that do not do them themselves (their hit tests answer E_NOTIMPL). For the text boxes'
// layouts: left-aligned, unwrapped, left to right, lines stacked from the top. Positions are
// UTF-16 offsets; coordinates are relative to the layout's origin. Exception with the HRESULT
// when the metrics cannot be read.
class LayoutHitTest {
public:
    explicit LayoutHitTest(IDWriteTextLayout* layout);

    // The caret before position: its x, its line's top and height.
    void Position(UINT32 position, FLOAT& x, FLOAT& top, FLOAT& height) const;
    // The position nearest the point: on the line under it (the first above, the last below),
    // before the cluster whose middle lies right of x.
    UINT32 PositionAt(FLOAT x, FLOAT y) const;
    // One rectangle per line the range touches.
    std::vector<D2D1_RECT_F> Range(UINT32 from, UINT32 to) const;

private:
    struct Line {
        UINT32 start, length;
        FLOAT top, height;
    };
    struct Cluster {
        UINT32 start, length;
        FLOAT width;
        bool newline;
    };
    const Line& LineOf(UINT32 position) const;
    FLOAT XOf(const Line& line, UINT32 position) const;

    std::vector<Line> lines;
    std::vector<Cluster> clusters;
};
