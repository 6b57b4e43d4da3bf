#include "framework/FrameBuffer.h"
#include <commctrl.h>
#include <emmintrin.h>
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>
#include "foundation/Check.h"
#include "foundation/ComUnknownPtr.h"
#include "framework/DrawingFactory.h"

namespace DComp2d {

namespace {

const UINT_PTR SubclassId = 0x51564652;  // one frame buffer per window

// x / 255, rounded, for 0 <= x <= 65535.
inline UINT Div255(UINT x)
{
    // Rounds without a division. For 200 * 127 = 25400 the sum is 25528, its upper part is 99, and
    // (25528 + 99) >> 8 gives 100, as 25400 / 255 = 99.6 does when rounded.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Source-over for premultiplied colour: the source is added as it is and the destination keeps the
// share 255 - a. With b = 128 and a = 128 over 200, the result is 128 + 100 = 228. No channel may
// exceed a; under that rule the sums stay within 255 and the casts to BYTE lose nothing.
inline void BlendPixel(BYTE* d, UINT b, UINT g, UINT r, UINT a)
{
    if (a == 255) {
        d[0] = BYTE(b);
        d[1] = BYTE(g);
        d[2] = BYTE(r);
        d[3] = 255;
    } else if ((a | b | g | r) != 0) {
        const UINT keep = 255 - a;
        d[0] = BYTE(b + Div255(d[0] * keep));
        d[1] = BYTE(g + Div255(d[1] * keep));
        d[2] = BYTE(r + Div255(d[2] * keep));
        d[3] = BYTE(a + Div255(d[3] * keep));
    }
}

// BlendPixel over the first pixels of a row, four at a time; the count done (a multiple of 4).
// The same arithmetic exactly: a source alpha of 255 keeps nothing of what lies below
// (Div255(0) is 0) and a clear source keeps all of it (Div255(255 * v) is v), so the two
// shortcuts of BlendPixel need no branch here.
LONG BlendFours(const BYTE* source, BYTE* destination, LONG width)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i all = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    LONG x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x * 4));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + x * 4));
        // Each pixel's alpha in all four of its bytes.
        __m128i alpha = _mm_srli_epi32(s, 24);
        alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
        alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        __m128i kept[2];
        for (int half16 = 0; half16 < 2; ++half16) {
            const __m128i below = half16 == 0 ? _mm_unpacklo_epi8(d, zero) : _mm_unpackhi_epi8(d, zero);
            const __m128i a = half16 == 0 ? _mm_unpacklo_epi8(alpha, zero) : _mm_unpackhi_epi8(alpha, zero);
            __m128i product = _mm_add_epi16(_mm_mullo_epi16(below, _mm_sub_epi16(all, a)), half);
            kept[half16] = _mm_srli_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), 8);
        }
        const __m128i result = _mm_add_epi8(s, _mm_packus_epi16(kept[0], kept[1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + x * 4), result);
    }
    return x;
}

// One axis of a linear interpolation: for each destination position, the two source
// positions and the weight of the second in 1/256.
struct Taps {
    std::vector<LONG> first;
    std::vector<LONG> second;
    std::vector<UINT> weight;
};

// The range starts at from, so a small repainted area samples the same source positions as a full
// repaint and leaves no seam. At scale 2, destination pixel 1 lies at 1.5 / 2 - 0.5 = 0.25, which
// gives source pixels 0 and 1 with a weight of 64.
Taps MakeTaps(LONG from, LONG count, float scale, LONG sourceCount)
{
    Taps taps;
    taps.first.resize(size_t(count));
    taps.second.resize(size_t(count));
    taps.weight.resize(size_t(count));
    for (LONG i = 0; i < count; ++i) {
        // The centre of the destination pixel, in source pixels.
        double u = (double(from + i) + 0.5) / double(scale) - 0.5;
        // Positions outside the source are held at the edge pixel's centre. At scale 2,
        // destination pixel 0 would lie at -0.25 and takes source pixel 0 alone.
        if (u < 0) {
            u = 0;
        }
        if (u > double(sourceCount - 1)) {
            u = double(sourceCount - 1);
        }
        const LONG x0 = LONG(std::floor(u));
        taps.first[size_t(i)] = x0;
        taps.second[size_t(i)] = x0 + 1 < sourceCount ? x0 + 1 : x0;
        // Rounding can give 256, which stands for the second pixel alone; the weights therefore
        // run from 0 to 256 and do not fit a byte.
        taps.weight[size_t(i)] = UINT(std::lround((u - double(x0)) * 256.0));
    }
    return taps;
}

// The part of area that the frame scaled by (scaleX, scaleY) covers.
RECT CoveredArea(const FrameBlend& blend)
{
    const Size scaled = ScaledFrameSize(blend.frameSize, blend.scaleX, blend.scaleY);
    RECT covered = {-blend.origin.x, -blend.origin.y, scaled.cx - blend.origin.x, scaled.cy - blend.origin.y};
    RECT result;
    if (!IntersectRect(&result, &covered, &blend.area)) {
        SetRectEmpty(&result);
    }
    return result;
}

}  // namespace

Size ScaledFrameSize(const Size& frameSize, float scaleX, float scaleY)
{
    if (scaleX == 1.0f && scaleY == 1.0f) {
        return frameSize;
    }
    // A side of one pixel stays visible at any zoom.
    auto side = [](LONG pixels, float scale) {
        const LONG scaled = LONG(float(pixels) * scale);
        return pixels > 0 && scaled < 1 ? 1L : scaled;
    };
    return Size(side(frameSize.cx, scaleX), side(frameSize.cy, scaleY));
}

void FrameBitmap::Create(const Size& wanted)
{
    Destroy();
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = wanted.cx;
    info.bmiHeader.biHeight = -wanted.cy;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CheckWin32(CreateCompatibleDC(nullptr));
    void* pixels = nullptr;
    section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (section == nullptr) {
        // Read before Destroy, whose GDI calls can replace the last error. CreateDIBSection may
        // also fail without setting one, hence the fallback.
        const DWORD error = GetLastError();
        Destroy();
        throw Exception(error != 0 ? error : ERROR_NOT_ENOUGH_MEMORY);
    }
    previous = SelectObject(dc, section);
    bits = static_cast<BYTE*>(pixels);
    size = wanted;
}

void FrameBitmap::Destroy()
{
    // A bitmap cannot be deleted while it is selected into a DC, so the DC gets its original one
    // back first. Each handle is tested, which lets Create call this for a half-built bitmap and
    // allows repeated calls.
    if (dc != nullptr && previous != nullptr) {
        SelectObject(dc, previous);
    }
    if (section != nullptr) {
        DeleteObject(section);
    }
    if (dc != nullptr) {
        DeleteDC(dc);
    }
    dc = nullptr;
    section = nullptr;
    previous = nullptr;
    bits = nullptr;
    size = Size();
}

void BlendFrame(const FrameBlend& blend)
{
    const RECT covered = CoveredArea(blend);
    if (IsRectEmpty(&covered)) {
        return;
    }
    const LONG width = covered.right - covered.left;
    const LONG height = covered.bottom - covered.top;
    BYTE* out = blend.destination + (covered.top - blend.area.top) * blend.destinationStride +
                (covered.left - blend.area.left) * 4;

    // The covered area's top-left corner in scaled frame pixels.
    const LONG left = covered.left + blend.origin.x;
    const LONG top = covered.top + blend.origin.y;
    if (blend.scaleX == 1.0f && blend.scaleY == 1.0f) {
        for (LONG y = 0; y < height; ++y) {
            const BYTE* s = blend.frame + (top + y) * blend.frameStride + left * 4;
            BYTE* d = out + y * blend.destinationStride;
            const LONG fours = BlendFours(s, d, width);
            s += fours * 4;
            d += fours * 4;
            for (LONG x = fours; x < width; ++x, s += 4, d += 4) {
                BlendPixel(d, s[0], s[1], s[2], s[3]);
            }
        }
        return;
    }

    const Taps columns = MakeTaps(left, width, blend.scaleX, blend.frameSize.cx);
    const Taps rows = MakeTaps(top, height, blend.scaleY, blend.frameSize.cy);
    for (LONG y = 0; y < height; ++y) {
        const BYTE* row0 = blend.frame + rows.first[size_t(y)] * blend.frameStride;
        const BYTE* row1 = blend.frame + rows.second[size_t(y)] * blend.frameStride;
        const UINT wy = rows.weight[size_t(y)];
        BYTE* d = out + y * blend.destinationStride;
        for (LONG x = 0; x < width; ++x, d += 4) {
            const LONG x0 = columns.first[size_t(x)] * 4;
            const LONG x1 = columns.second[size_t(x)] * 4;
            const UINT wx = columns.weight[size_t(x)];
            UINT channel[4];
            for (int c = 0; c < 4; ++c) {
                const UINT top = row0[x0 + c] * (256 - wx) + row0[x1 + c] * wx;
                const UINT bottom = row1[x0 + c] * (256 - wx) + row1[x1 + c] * wx;
                channel[c] = (top * (256 - wy) + bottom * wy + 32768) >> 16;
            }
            BlendPixel(d, channel[0], channel[1], channel[2], channel[3]);
        }
    }
}

FrameBuffer::FrameBuffer(HWND window, const Size& size, float scaleX, float scaleY, ID2D1DCRenderTarget* reuse)
    : window(window),
      topLevel((GetWindowLongW(window, GWL_STYLE) & WS_CHILD) == 0),
      subclassed(false),
      scaleX(scaleX),
      scaleY(scaleY),
      target(nullptr),
      context(nullptr),
      bound{0, 0, 0, 0}
{
    if (size.cx <= 0 || size.cy <= 0) {
        throw Exception(static_cast<DWORD>(E_INVALIDARG));
    }
    try {
        frame.Create(size);
        CheckWin32(SetWindowSubclass(window, SubclassProc, SubclassId,
                                     reinterpret_cast<DWORD_PTR>(this)));
        subclassed = true;
        if (reuse != nullptr) {
            CheckHr(reuse->QueryInterface(__uuidof(ID2D1DeviceContext), reinterpret_cast<void**>(&context)));
            target = reuse;
            target->AddRef();
            // Bound to this frame at the first Bind.
            bound = RECT{0, 0, 0, 0};
        }
    } catch (...) {
        Release();
        throw;
    }
}

ID2D1DeviceContext* FrameBuffer::GetDeviceContext()
{
    if (context != nullptr) {
        return context;
    }
    // Made only for a frame that is drawn with Direct2D, on the shared factory: its rendering
    // device is made once while the program holds the factory.
    try {
        DrawingFactory factory;
        const D2D1_RENDER_TARGET_PROPERTIES properties = FrameTargetProperties();
        CheckHr(factory.Get()->CreateDCRenderTarget(&properties, &target));
        bound = Whole();
        CheckHr(target->BindDC(frame.GetDC(), &bound));
        CheckHr(target->QueryInterface(__uuidof(ID2D1DeviceContext),
                                       reinterpret_cast<void**>(&context)));
    } catch (...) {
        ReleaseTarget();
        throw;
    }
    return context;
}

FrameBuffer::~FrameBuffer()
{
    Release();
}

void FrameBuffer::Release()
{
    if (subclassed && IsWindow(window)) {
        RemoveWindowSubclass(window, SubclassProc, SubclassId);
        // What the window shows from here on is no longer this frame.
        InvalidateRect(window, nullptr, TRUE);
    }
    subclassed = false;
    ReleaseTarget();
    frame.Destroy();
    backdrop.Destroy();
    scratch.Destroy();
    hidden.Destroy();
}

void FrameBuffer::ReleaseTarget()
{
    ReleaseRef(context);
    ReleaseRef(target);
    bound = RECT{0, 0, 0, 0};
}

RECT FrameBuffer::Whole() const
{
    return RECT{0, 0, frame.GetSize().cx, frame.GetSize().cy};
}

bool FrameBuffer::Clip(const RECT& part, RECT& clipped) const
{
    const RECT whole = Whole();
    return IntersectRect(&clipped, &part, &whole) != FALSE;
}

BYTE* FrameBuffer::PixelsAt(const RECT& clipped) const
{
    // The rectangle must have gone through Clip, as nothing is checked here. With a stride of 400,
    // left 5 and top 2 give byte 820.
    return frame.GetBits() + clipped.top * frame.GetStride() + clipped.left * 4;
}

ID2D1DeviceContext* FrameBuffer::BindHidden()
{
    ID2D1DeviceContext* drawing = GetDeviceContext();
    if (hidden.GetDC() == nullptr) {
        hidden.Create(Size(1, 1));
    }
    const RECT pixel = {0, 0, 1, 1};
    CheckHr(target->BindDC(hidden.GetDC(), &pixel));
    // The next Bind binds the frame again, whatever part it asks for.
    bound = RECT{0, 0, 0, 0};
    return drawing;
}

ID2D1DeviceContext* FrameBuffer::Bind(const RECT& clipped)
{
    ID2D1DeviceContext* drawing = GetDeviceContext();
    // Rebinds only when the rectangle changes. Direct2D then puts its origin at the top left
    // corner of clipped, not of the frame, so the caller's drawing has to be shifted to match.
    if (!EqualRect(&clipped, &bound)) {
        CheckHr(target->BindDC(frame.GetDC(), &clipped));
        bound = clipped;
    }
    return drawing;
}

void FrameBuffer::Present(const RECT& part)
{
    GdiFlush();
    if (!IsWindow(window)) {
        return;
    }
    // The part as the window shows it, scaled out to whole pixels (linear interpolation
    // reaches one pixel further).
    RECT shown = {LONG(std::floor(double(part.left) * scaleX)) - 1,
                  LONG(std::floor(double(part.top) * scaleY)) - 1,
                  LONG(std::ceil(double(part.right) * scaleX)) + 1,
                  LONG(std::ceil(double(part.bottom) * scaleY)) + 1};
    if (scaleX == 1.0f && scaleY == 1.0f) {
        shown = part;
    }
    OffsetRect(&shown, -origin.x, -origin.y);
    InvalidateRect(window, &shown, FALSE);
}

void FrameBuffer::SetScale(float newScaleX, float newScaleY)
{
    if (newScaleX == scaleX && newScaleY == scaleY) {
        return;
    }
    scaleX = newScaleX;
    scaleY = newScaleY;
    if (IsWindow(window)) {
        InvalidateRect(window, nullptr, FALSE);
    }
}

void FrameBuffer::SetOrigin(const Point& newOrigin)
{
    const LONG dx = origin.x - newOrigin.x;
    const LONG dy = origin.y - newOrigin.y;
    origin = newOrigin;
    if ((dx == 0 && dy == 0) || !IsWindow(window)) {
        return;
    }
    // What stays in view is already on the window: moved, not composed again. The update
    // region moves with it.
    ScrollWindowEx(window, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
}

LRESULT CALLBACK FrameBuffer::SubclassProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam, UINT_PTR id, DWORD_PTR data)
{
    FrameBuffer* self = reinterpret_cast<FrameBuffer*>(data);
    switch (message) {
    case WM_ERASEBKGND:
        // The paint below covers every pixel, backdrop included.
        return 1;
    case WM_PAINT:
        try {
            self->Paint();
        } catch (const Exception&) {
            // Nothing to show this time (no memory for the area); the next paint tries again.
        }
        return 0;
    case WM_WINDOWPOSCHANGING: {
        const WINDOWPOS* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        // The last moment at which the screen still shows what lies behind a hidden window. Once
        // the window is visible, a grab would pick up the window itself.
        if (self->topLevel && (position->flags & SWP_SHOWWINDOW) != 0 && !IsWindowVisible(window)) {
            self->GrabBackdrop(*position);
        }
        break;
    }
    case WM_NCDESTROY:
        // The message still goes on to the remaining procedures below; the cleared flag tells
        // Release that there is nothing left to remove.
        RemoveWindowSubclass(window, SubclassProc, id);
        self->subclassed = false;
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void FrameBuffer::GrabBackdrop(const WINDOWPOS& position)
{
    // The client area where the window is about to appear, in screen coordinates.
    RECT windowRect;
    GetWindowRect(window, &windowRect);
    POINT clientOrigin = {0, 0};
    ClientToScreen(window, &clientOrigin);
    RECT client;
    ::GetClientRect(window, &client);
    LONG x = clientOrigin.x;
    LONG y = clientOrigin.y;
    LONG width = client.right;
    LONG height = client.bottom;
    if ((position.flags & SWP_NOMOVE) == 0) {
        x += position.x - windowRect.left;
        y += position.y - windowRect.top;
    }
    if ((position.flags & SWP_NOSIZE) == 0) {
        width += position.cx - (windowRect.right - windowRect.left);
        height += position.cy - (windowRect.bottom - windowRect.top);
    }
    if (width <= 0 || height <= 0) {
        backdrop.Destroy();
        return;
    }
    try {
        if (backdrop.GetSize() != Size(width, height)) {
            backdrop.Create(Size(width, height));
        }
    } catch (const Exception&) {
        return;  // shown over black
    }
    HDC screen = GetDC(nullptr);
    const BOOL copied = screen != nullptr &&
                        BitBlt(backdrop.GetDC(), 0, 0, width, height, screen, x, y, SRCCOPY | CAPTUREBLT);
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    if (!copied) {
        // Never an earlier screen's picture: shown over black.
        backdrop.Destroy();
    }
}

RECT FrameBuffer::VisibleArea(const RECT& area) const
{
    RECT client;
    ::GetClientRect(window, &client);
    RECT visible;
    if (!IntersectRect(&visible, &area, &client)) {
        SetRectEmpty(&visible);
        return visible;
    }
    HWND child = window;
    // A scaled canvas can be far larger than the control that scrolls it. Cutting the area to each
    // parent's client area limits the work and the scratch bitmap to what can show. The first
    // window that is not a child ends the climb, after its own client area has been applied.
    while ((GetWindowLongW(child, GWL_STYLE) & WS_CHILD) != 0) {
        HWND parent = GetParent(child);
        if (parent == nullptr) {
            break;
        }
        RECT parentClient;
        ::GetClientRect(parent, &parentClient);
        MapWindowPoints(parent, window, reinterpret_cast<POINT*>(&parentClient), 2);
        if (!IntersectRect(&visible, &visible, &parentClient)) {
            SetRectEmpty(&visible);
            break;
        }
        child = parent;
    }
    return visible;
}

void FrameBuffer::Paint()
{
    // The update region's own rectangles: two small changes far apart cost two small areas,
    // not the box around both.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // Has to come before BeginPaint, which validates the window and thereby empties the update
    // region. Without a region, the paint rectangle serves instead.
    if (region != nullptr && GetUpdateRgn(window, region, FALSE) == ERROR) {
        DeleteObject(region);
        region = nullptr;
    }
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    // Ends the paint and frees the region on every way out, including an exception from composing.
    struct End {
        HWND window;
        PAINTSTRUCT* paint;
        HRGN region;
        ~End()
        {
            EndPaint(window, paint);
            if (region != nullptr) {
                DeleteObject(region);
            }
        }
    } end{window, &paint, region};
    if (dc == nullptr) {
        ThrowLastError();
    }
    ComposeRegion(dc, region, paint.rcPaint);
}

void FrameBuffer::ComposeRegion(HDC dc, HRGN region, const RECT& bounds)
{
    std::vector<BYTE> data;
    if (region != nullptr) {
        // The first call only asks for the size, and the second fills the buffer. If either fails,
        // data stays empty and the bounding box is composed.
        const DWORD bytes = GetRegionData(region, 0, nullptr);
        if (bytes >= sizeof(RGNDATAHEADER)) {
            data.resize(bytes);
            if (GetRegionData(region, bytes, reinterpret_cast<RGNDATA*>(data.data())) == 0) {
                data.clear();
            }
        }
    }
    const RGNDATA* rects = data.empty() ? nullptr : reinterpret_cast<const RGNDATA*>(data.data());
    // A region of many small bands is composed as its bounding box.
    if (rects == nullptr || rects->rdh.nCount == 0 || rects->rdh.nCount > 16) {
        const RECT area = VisibleArea(bounds);
        if (!IsRectEmpty(&area)) {
            ComposeArea(dc, area);
        }
        return;
    }
    const RECT* parts = reinterpret_cast<const RECT*>(rects->Buffer);
    for (DWORD i = 0; i < rects->rdh.nCount; ++i) {
        const RECT area = VisibleArea(parts[i]);
        if (!IsRectEmpty(&area)) {
            ComposeArea(dc, area);
        }
    }
}

void FrameBuffer::ComposeArea(HDC dc, const RECT& area)
{
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    if (scratch.GetSize().cx < width || scratch.GetSize().cy < height) {
        scratch.Create(Size(std::max(width, scratch.GetSize().cx),
                            std::max(height, scratch.GetSize().cy)));
    }
    HDC compose = scratch.GetDC();
    if (topLevel) {
        PatBlt(compose, 0, 0, width, height, BLACKNESS);
        if (backdrop.GetBits() != nullptr) {
            BitBlt(compose, 0, 0, width, height, backdrop.GetDC(), area.left, area.top, SRCCOPY);
        }
    } else {
        HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
        const RECT whole = {0, 0, width, height};
        FillRect(compose, &whole, brush != nullptr ? brush : GetSysColorBrush(COLOR_WINDOW));
    }
    GdiFlush();
    FrameBlend blend = {frame.GetBits(), frame.GetSize(), frame.GetStride(), scaleX, scaleY,
                        scratch.GetBits(), scratch.GetStride(), area, origin};
    BlendFrame(blend);
    BitBlt(dc, area.left, area.top, width, height, compose, 0, 0, SRCCOPY);
}

}  // namespace DComp2d
