#include "capture/GdiText.h"
#include <wrl/client.h>
#include <algorithm>
#include <cmath>
#include "foundation/Check.h"

using Microsoft::WRL::ComPtr;

namespace {

// Selects a GDI object into a DC for a scope, and deletes it after.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : dc(dc), object(object), old(SelectObject(dc, object)) {}
    ~Selected()
    {
        SelectObject(dc, old);
        DeleteObject(object);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc;
    HGDIOBJ object;
    HGDIOBJ old;
};

}  // namespace

GdiText::GdiText(const wstring& face) : face(face)
{
    dc = CheckWin32(CreateCompatibleDC(nullptr));
}

GdiText::~GdiText()
{
    DeleteDC(dc);
}

HFONT GdiText::MakeFont(float size, bool bold) const
{
    // The em height in pixels, as DirectWrite's font size is.
    return CheckWin32(CreateFontW(-std::max(1, static_cast<int>(std::lround(size))), 0, 0, 0,
                                  bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                  DEFAULT_PITCH | FF_SWISS, face.c_str()));
}

std::vector<GdiText::Line> GdiText::Lines(const wstring& text, float size, bool bold, int& height) const
{
    Selected font(dc, MakeFont(size, bold));
    TEXTMETRICW metrics = {};
    CheckWin32(GetTextMetricsW(dc, &metrics));
    height = metrics.tmHeight;
    std::vector<Line> lines;
    const wchar_t* units = text.c_str();
    const int length = text.length();
    int start = 0;
    for (;;) {
        int end = start;
        while (end < length && units[end] != L'\n') {
            ++end;
        }
        Line line;
        line.start = start;
        line.length = end - start;
        if (line.length > 0) {
            line.ends.resize(static_cast<size_t>(line.length));
            SIZE extent = {};
            CheckWin32(GetTextExtentExPointW(dc, units + start, line.length, 0, nullptr, line.ends.data(), &extent));
        }
        lines.push_back(line);
        if (end >= length) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

D2D1_SIZE_F GdiText::Extent(const wstring& text, float size, bool bold) const
{
    int height = 0;
    const std::vector<Line> lines = Lines(text, size, bold, height);
    int widest = 0;
    for (const Line& line : lines) {
        widest = std::max(widest, line.Width());
    }
    return D2D1_SIZE_F{static_cast<float>(widest), static_cast<float>(height * static_cast<int>(lines.size()))};
}

void GdiText::Position(const wstring& text, float size, int position, float& x, float& top, float& height) const
{
    int lineHeight = 0;
    const std::vector<Line> lines = Lines(text, size, false, lineHeight);
    size_t index = 0;
    while (index + 1 < lines.size() && lines[index + 1].start <= position) {
        ++index;
    }
    const Line& line = lines[index];
    const int inLine = std::clamp(position - line.start, 0, line.length);
    x = inLine == 0 ? 0.0f : static_cast<float>(line.ends[static_cast<size_t>(inLine - 1)]);
    top = static_cast<float>(lineHeight * static_cast<int>(index));
    height = static_cast<float>(lineHeight);
}

int GdiText::PositionAt(const wstring& text, float size, D2D1_POINT_2F point) const
{
    int lineHeight = 0;
    const std::vector<Line> lines = Lines(text, size, false, lineHeight);
    const int row = point.y < 0 ? 0 : static_cast<int>(point.y) / std::max(1, lineHeight);
    const Line& line = lines[static_cast<size_t>(std::min(row, static_cast<int>(lines.size()) - 1))];
    int left = 0;
    for (int i = 0; i < line.length; ++i) {
        const int right = line.ends[static_cast<size_t>(i)];
        if (point.x < (left + right) / 2.0f) {
            return line.start + i;
        }
        left = right;
    }
    return line.start + line.length;
}

std::vector<D2D1_RECT_F> GdiText::Range(const wstring& text, float size, int from, int to) const
{
    int lineHeight = 0;
    const std::vector<Line> lines = Lines(text, size, false, lineHeight);
    std::vector<D2D1_RECT_F> rects;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // A line's break belongs to it.
        const int first = std::max(from, line.start);
        const int last = std::min(to, line.start + line.length + 1);
        if (first >= last) {
            continue;
        }
        auto xOf = [&](int position) {
            const int inLine = std::clamp(position - line.start, 0, line.length);
            return inLine == 0 ? 0.0f : static_cast<float>(line.ends[static_cast<size_t>(inLine - 1)]);
        };
        const float top = static_cast<float>(lineHeight * static_cast<int>(i));
        rects.push_back(D2D1_RECT_F{xOf(first), top, xOf(last), top + static_cast<float>(lineHeight)});
    }
    return rects;
}

void GdiText::Draw(ID2D1RenderTarget* target, const wstring& text, float size, D2D1_POINT_2F origin,
                   const D2D1_COLOR_F& colour, bool bold) const
{
    int lineHeight = 0;
    const std::vector<Line> lines = Lines(text, size, bold, lineHeight);
    int widest = 0;
    for (const Line& line : lines) {
        widest = std::max(widest, line.Width());
    }
    // Room for glyphs that reach past their advance at either side.
    const int margin = static_cast<int>(std::ceil(size / 4));
    const int width = widest + 2 * margin;
    const int height = lineHeight * static_cast<int>(lines.size());
    if (widest == 0 || height == 0) {
        return;
    }
    // White glyphs on black in a DIB of our own: their grey level is the coverage.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CheckWin32(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    {
        Selected bitmap(dc, dib);
        ZeroMemory(bits, static_cast<size_t>(width) * height * 4);
        Selected font(dc, MakeFont(size, bold));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].length > 0) {
                TextOutW(dc, margin, lineHeight * static_cast<int>(i), text.c_str() + lines[i].start, lines[i].length);
            }
        }
        GdiFlush();
        BYTE* pixel = static_cast<BYTE*>(bits);
        for (int n = 0; n < width * height; ++n, pixel += 4) {
            const float coverage = std::max({pixel[0], pixel[1], pixel[2]}) / 255.0f;
            pixel[0] = static_cast<BYTE>(std::lround(colour.b * coverage * 255));
            pixel[1] = static_cast<BYTE>(std::lround(colour.g * coverage * 255));
            pixel[2] = static_cast<BYTE>(std::lround(colour.r * coverage * 255));
            pixel[3] = static_cast<BYTE>(std::lround(coverage * 255));
        }
        ComPtr<ID2D1Bitmap> glyphs;
        const D2D1_BITMAP_PROPERTIES properties = {
            D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96.0f, 96.0f};
        CheckHr(target->CreateBitmap(D2D1_SIZE_U{static_cast<UINT32>(width), static_cast<UINT32>(height)}, bits,
                                     static_cast<UINT32>(width) * 4, properties, &glyphs));
        target->DrawBitmap(glyphs.Get(),
                           D2D1_RECT_F{origin.x - margin, origin.y, origin.x - margin + width, origin.y + height}, 1.0f,
                           D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
}
