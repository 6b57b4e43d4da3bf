#include "capture/CaptureWindow.h"
#include <wrl/client.h>
#include <algorithm>
#include <vector>
#include "capture/LabelFont.h"
#include "capture/WindowBounds.h"
#include "framework/FrameBuffer.h"
#include "foundation/Check.h"
#include "foundation/ComUnknownPtr.h"
#include "foundation/wstring.h"
#include "resources/resource.h"

using Microsoft::WRL::ComPtr;

namespace {

Point CursorPosition()
{
    POINT position = {0, 0};
    CheckWin32(GetCursorPos(&position));
    return Point(position);
}

bool HasLabel(int mode, const RECT& rect)
{
    return mode == 0 && rect.right > rect.left && rect.bottom > rect.top;
}

void AddRect(HRGN region, LONG left, LONG top, LONG right, LONG bottom, int mode)
{
    HRGN part = CheckWin32(CreateRectRgn(left, top, right, bottom));
    CombineRgn(region, region, part, mode);
    DeleteObject(part);
}

// Adds the clear rectangle with the blue line around it.
void AddFrame(HRGN region, const RECT& rect)
{
    AddRect(region, rect.left - 2, rect.top - 2, rect.right + 2, rect.bottom + 2, RGN_OR);
}

// Adds the label's box: centred on the rectangle, and as wide as the text needs, which may
// be wider than the rectangle.
void AddLabel(HRGN region, const RECT& rect)
{
    wchar_t text[40];
    const int length = wsprintfW(text, L"%d x %d", int(rect.right - rect.left),
                                 int(rect.bottom - rect.top));
    // Generous for a 32-pixel face: no glyph of these is wider than 24 pixels.
    const LONG halfWidth = length * 12 + 12;
    const LONG halfHeight = 32;
    const LONG cx = (rect.left + rect.right) / 2;
    const LONG cy = (rect.top + rect.bottom) / 2;
    AddRect(region, cx - halfWidth, cy - halfHeight, cx + halfWidth + 1, cy + halfHeight + 1,
            RGN_OR);
}

// The region's rectangles; its bounding box alone when it falls into many bands, each of
// which would cost a drawing of its own.
std::vector<RECT> RegionRects(HRGN region)
{
    std::vector<RECT> rects;
    const DWORD bytes = GetRegionData(region, 0, nullptr);
    std::vector<BYTE> data(bytes);
    if (bytes < sizeof(RGNDATAHEADER) ||
        GetRegionData(region, bytes, reinterpret_cast<RGNDATA*>(data.data())) == 0) {
        return rects;
    }
    const RGNDATA* header = reinterpret_cast<const RGNDATA*>(data.data());
    if (header->rdh.nCount > 8) {
        rects.push_back(header->rdh.rcBound);
        return rects;
    }
    const RECT* parts = reinterpret_cast<const RECT*>(header->Buffer);
    rects.assign(parts, parts + header->rdh.nCount);
    return rects;
}

}  // namespace

CaptureWindow::CaptureWindow()
    : ownerWindow(nullptr),
      cancelled(false),
      targetWindow(nullptr),
      virtualScreen(VirtualScreenRect),
      rendererAttached(false),
      pictureTaken(false),
      selecting(false),
      mode(0),
      dragging(false),
      drawnValid(false),
      drawnLabel(false),
      textFormat(nullptr)
{
    ComPtr<IDWriteFactory> factory;
    CheckHr(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                reinterpret_cast<IUnknown**>(factory.GetAddressOf())));
    wchar_t locale[101];
    CheckWin32(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SNAME, locale, 101));
    ComPtr<IDWriteFontCollection> fonts;
    CheckHr(factory->GetSystemFontCollection(&fonts, FALSE));
    const wstring family = LabelFamily(fonts.Get(), wstring::loadString(IDS_OVERLAY_FONT));
    ComPtr<IDWriteTextFormat> format;
    CheckHr(factory->CreateTextFormat(family.c_str(), nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                      DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 32.0f,
                                      locale, &format));
    CheckHr(format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER));
    CheckHr(format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER));
    CheckHr(format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP));
    textFormat = format.Detach();
}

CaptureWindow::~CaptureWindow()
{
    ReleaseRef(textFormat);
    // The finder stops its thread as a member; the renderer detaches and the window goes
    // with the bases.
}

void CaptureWindow::OnException(const Exception& exception)
{
    cancelled = true;
    if (IsWindow(hwnd)) {
        PostMessageW(hwnd, FinishMessage, 0, 0);
    }
}

void CaptureWindow::AttachSurface()
{
    const Rect client = GetClientRect();
    Attach(LiveHandle(), client.GetSize(), 1.0f, 1.0f);
    rendererAttached = true;
    attachedSize = client.GetSize();
    drawnValid = false;
}

bool CaptureWindow::FreezesScreen()
{
    return !DComp2d::CompositionAvailable();
}

const DComp2d::FrameBitmap* CaptureWindow::Picture() const
{
    return pictureTaken ? ScreenPicture() : nullptr;
}

void CaptureWindow::AttachScreenSurface()
{
    const Rect screen = virtualScreen();
    const Size size(screen.right - screen.left, screen.bottom - screen.top);
    Attach(LiveHandle(), size, 1.0f, 1.0f);
    rendererAttached = true;
    attachedSize = size;
    drawnValid = false;
}

void CaptureWindow::Prepare()
{
    if (rendererAttached || selecting) {
        return;
    }
    AttachScreenSurface();
    // A frame with a label brings up the drawing target and the text's font; the frame a
    // start expects (the veil alone) is drawn over it.
    const Rect screen = virtualScreen();
    mode = 0;
    captureRect = Rect(screen.left, screen.top, screen.left + 200, screen.top + 60);
    Redraw();
    captureRect = Rect();
    drawnValid = false;
    Redraw();
}

void CaptureWindow::Start(int newMode)
{
    // The surface follows the window, which the owner has just placed over the virtual
    // screen: a monitor added or a resolution changed since the last start gives a new size.
    if (!rendererAttached || GetClientRect().GetSize() != attachedSize) {
        AttachSurface();
    }
    pictureTaken = !IsVisible();
    RECT placed = {0, 0, 0, 0};
    ::GetWindowRect(hwnd, &placed);
    pictureOrigin = Point(placed.left, placed.top);
    mode = newMode;
    if (mode == 1 || mode == 2) {
        finder.SetNotifyWindow(LiveHandle());
    }
    // A search still running for an earlier selection answers nobody now.
    finder.ForgetResults();
    selecting = true;
    cancelled = false;
    targetWindow = nullptr;
    captureRect = Rect();
    Redraw();
}

void CaptureWindow::OnScreenChange()
{
    // What lies below has moved or changed its scale under the selection: it ends as
    // cancelled, and the next start covers the new virtual screen.
    if (selecting && IsVisible()) {
        cancelled = true;
        Finish();
    }
}

void CaptureWindow::Finish()
{
    selecting = false;
    if (dragging) {
        // A selection that ends during a drag lets the mouse go with it.
        dragging = false;
        if (GetCapture() == hwnd) {
            ReleaseCapture();
        }
    }
    if (!IsVisible()) {
        return;  // already ended once
    }
    Hide();
    const Rect screen = virtualScreen();
    Move(screen.left, screen.top, 0, 0);
    PostMessageW(ownerWindow, CaptureMessage, 0, 0);
}

void CaptureWindow::SetRect(const Rect& rect)
{
    if (!EqualRect(&rect, &captureRect)) {
        captureRect = rect;
        Redraw();
    }
}

void CaptureWindow::RegionMove()
{
    pointer = CursorPosition();
    // Both corner pixels belong to the rectangle.
    captureRect = Rect(std::min(dragStart.x, pointer.x), std::min(dragStart.y, pointer.y),
                       std::max(dragStart.x, pointer.x) + 1, std::max(dragStart.y, pointer.y) + 1);
    Redraw();
}

void CaptureWindow::Redraw()
{
    const bool label = HasLabel(mode, captureRect);
    if (!drawnValid) {
        Render();
    } else {
        // The frame changes only where the last one or this one drew anything but the veil,
        // less the inside that both leave clear (the labels are added back).
        HRGN changed = CheckWin32(CreateRectRgn(0, 0, 0, 0));
        struct Free {
            HRGN region;
            ~Free() { DeleteObject(region); }
        } free{changed};
        AddFrame(changed, drawnRect);
        AddFrame(changed, captureRect);
        RECT common;
        if (IntersectRect(&common, &drawnRect, &captureRect) &&
            common.right - common.left > 4 && common.bottom - common.top > 4) {
            AddRect(changed, common.left + 2, common.top + 2, common.right - 2, common.bottom - 2,
                    RGN_DIFF);
        }
        if (drawnLabel) {
            AddLabel(changed, drawnRect);
        }
        if (label) {
            AddLabel(changed, captureRect);
        }
        std::vector<RECT> parts = RegionRects(changed);
        // Frame coordinates start at the virtual screen's origin.
        const Rect screen = virtualScreen();
        const LONG x = screen.left;
        const LONG y = screen.top;
        for (RECT& part : parts) {
            OffsetRect(&part, -x, -y);
        }
        drawnValid = false;
        Render(parts.data(), int(parts.size()));
    }
    drawnRect = captureRect;
    drawnLabel = label;
    drawnValid = true;
}

void CaptureWindow::WindowMove()
{
    HWND window = finder.WindowAtPoint(CursorPosition(), ownerWindow);
    if (window == GetDesktopWindow()) {
        // Nothing the system can see is there (under Wine, a Linux program's window is the
        // desktop too): no frame, and a click takes nothing.
        targetWindow = nullptr;
        SetRect(Rect());
        return;
    }
    Rect bounds;
    try {
        bounds = WindowBounds(window);
    } catch (const Exception&) {
        // Gone since it was found: the next move answers.
        if (IsWindow(window)) {
            throw;
        }
        return;
    }
    targetWindow = window;
    SetRect(IntersectRects(bounds, virtualScreen()));
}

LRESULT CaptureWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CaptureMessage:
        Start(static_cast<int>(wParam));
        return 0;
    case WM_SETCURSOR:
        if (mode == 0) {
            SetCursor(LoadCursorW(nullptr, IDC_CROSS));
            return 0;
        }
        if (mode == 1 || mode == 2) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        if (mode == 0) {
            SetCapture(window);
            dragging = true;
            pointer = CursorPosition();
            dragStart = pointer;
            captureRect = Rect(pointer.x, pointer.y, pointer.x, pointer.y);
            Redraw();
        } else if (mode == 2 || targetWindow != nullptr) {
            // Window mode over nothing it can take ignores the click: the overlay stays.
            CheckWin32(PostMessageW(window, FinishMessage, 0, 0));
        }
        return 0;
    case WM_MOUSEMOVE:
        if (mode == 0) {
            if (dragging) {
                RegionMove();
            }
        } else if (mode == 1) {
            WindowMove();
        } else if (mode == 2) {
            finder.Request(CursorPosition(), ownerWindow);
        }
        return 0;
    case ElementResultMessage: {
        // Only the element selection under way takes a result: one arriving after its end, or
        // in a later selection of another mode, changes nothing.
        if (!selecting || mode != 2) {
            return 0;
        }
        HWND resultWindow = nullptr;
        const Rect result = finder.GetResult(resultWindow);
        if (resultWindow == nullptr) {
            return 0;  // forgotten at the start: of an earlier selection
        }
        targetWindow = resultWindow;
        SetRect(result);
        return 0;
    }
    case WM_DISPLAYCHANGE:
    case WM_DPICHANGED:
        OnScreenChange();
        return 0;
    case WM_LBUTTONUP:
        if (mode == 0 && dragging) {
            releasePoint = CursorPosition();
            ReleaseCapture();
            dragging = false;
            SendMessageW(window, FinishMessage, 0, 0);
        }
        return 0;
    case WM_RBUTTONDOWN:
        if (mode == 0 && dragging) {
            ReleaseCapture();
            dragging = false;
            captureRect = Rect();
            Redraw();
        }
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CANCELMODE:
            if (IsVisible()) {
            cancelled = true;
        }
        Finish();
        return 0;
    case FinishMessage:
        Finish();
        return 0;
    default:
        break;
    }
    return UserWindow::WindowProc(window, message, wParam, lParam);
}

bool CaptureWindow::OnRenderPixels(BYTE* pixels, LONG stride, const RECT& part)
{
    // What OnRender draws besides the veil lies in the box that Redraw counts as changed for
    // the rectangle: the clear inside, the line around it and the label.
    if (captureRect.right > captureRect.left && captureRect.bottom > captureRect.top) {
        HRGN painted = CheckWin32(CreateRectRgn(0, 0, 0, 0));
        AddFrame(painted, captureRect);
        if (HasLabel(mode, captureRect)) {
            AddLabel(painted, captureRect);
        }
        RECT box;
        GetRgnBox(painted, &box);
        DeleteObject(painted);
        const Rect screen = virtualScreen();
        OffsetRect(&box, -screen.left, -screen.top);
        RECT common;
        if (IntersectRect(&common, &box, &part)) {
            return false;
        }
    }
    // White at 0.75, premultiplied, as the drawing device stores it.
    const DWORD veil = 0xBFBFBFBF;
    for (LONG y = 0; y < part.bottom - part.top; ++y) {
        DWORD* row = reinterpret_cast<DWORD*>(pixels + y * stride);
        std::fill(row, row + (part.right - part.left), veil);
    }
    return true;
}

void CaptureWindow::OnRender(ID2D1DeviceContext* context)
{
    // Screen coordinates straight in, whatever monitor lies left of or above the primary.
    D2D1_MATRIX_3X2_F origin;
    context->GetTransform(&origin);
    const Rect screen = virtualScreen();
    context->SetTransform(D2D1::Matrix3x2F::Translation(-float(screen.left), -float(screen.top)) *
                          *D2D1::Matrix3x2F::ReinterpretBaseType(&origin));
    context->Clear(D2D1::ColorF(0, 0, 0, 0));
    context->Clear(D2D1::ColorF(1.0f, 1.0f, 1.0f, 0.75f));
    const D2D1_RECT_F rect = D2D1::RectF(float(captureRect.left), float(captureRect.top),
                                         float(captureRect.right), float(captureRect.bottom));
    context->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    context->Clear(D2D1::ColorF(0, 0, 0, 0));
    context->PopAxisAlignedClip();

    ComPtr<ID2D1SolidColorBrush> blue;
    CheckHr(context->CreateSolidColorBrush(D2D1::ColorF(0, 0, 1.0f, 1.0f), &blue));
    // The line runs on the pixels just outside the rectangle: it never covers a pixel that
    // the capture takes, which a window that cannot repaint would otherwise keep on the screen
    // once the overlay is gone.
    const D2D1_RECT_F frame = D2D1::RectF(rect.left - 0.5f, rect.top - 0.5f, rect.right + 0.5f,
                                          rect.bottom + 0.5f);
    const LONG width = captureRect.right - captureRect.left;
    const LONG height = captureRect.bottom - captureRect.top;
    // Nothing chosen (yet): no frame either.
    if (width > 0 && height > 0) {
        context->DrawRectangle(frame, blue.Get(), 1.0f);
    }
    if (mode == 0 && width > 0 && height > 0) {
        wchar_t text[40];
        const int length = wsprintfW(text, L"%d x %d", int(width), int(height));
        context->DrawText(text, UINT32(length), textFormat, rect, blue.Get());
    }
}
