#include "framework/ScrollableControl.h"
#include <algorithm>
#include <new>
#include "foundation/Check.h"

namespace {

const wchar_t ClassName[] = L"ScrollableControl";

// Null before WM_CREATE has stored the property and after WM_DESTROY has removed it, so handlers
// test the result.
ScrollableControl::Controller* ControllerOf(HWND window)
{
    return static_cast<ScrollableControl::Controller*>(GetPropW(window, ClassName));
}

void Reposition(HWND window)
{
    SendMessageW(window, ScrollableControl::RepositionMessage, 0, 0);
}

// info must be a bar of this window's own Controller, because RepositionMessage reads the
// positions from there.
void ScrollAndApply(HWND window, ScrollInfo& info, int code)
{
    info.Scroll(window, code);
    info.Apply(window);
    Reposition(window);
}

// Which bars the content needs, and the visible extents they leave.
void Layout(ScrollableControl::Controller& c)
{
    HWND content = c.content != nullptr ? c.content->GetHandle() : nullptr;
    if (content == nullptr) {
        c.horizontal.SetRange(0, 0);
        c.vertical.SetRange(0, 0);
        return;
    }
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
    const int barHeight = GetSystemMetrics(SM_CYHSCROLL);
    RECT client = {};
    GetClientRect(c.window, &client);
    int w = client.right - client.left;
    int h = client.bottom - client.top;
    // The client size without the bars shown now. The test is the platform's own: a bar that
    // overflows by a single pixel is shown too, and leaving it out would add the other bar on
    // the next layout.
    if (c.vertical.IsShown()) {
        w += barWidth;
    }
    if (c.horizontal.IsShown()) {
        h += barHeight;
    }
    RECT contentClient = {};
    if (c.virtualOwner != nullptr) {
        contentClient = RECT{0, 0, c.virtualExtent.cx, c.virtualExtent.cy};
    } else {
        GetClientRect(content, &contentClient);
    }
    const int maxX = contentClient.right - contentClient.left - 1;
    const int maxY = contentClient.bottom - contentClient.top - 1;
    if (h > maxY) {
        if (w <= maxX) {
            h -= barHeight;
            if (h <= maxY) {
                w -= barWidth;
            }
        }
    } else {
        w -= barWidth;
        if (w <= maxX) {
            h -= barHeight;
        }
    }
    c.horizontal.SetRange(maxX, w);
    c.vertical.SetRange(maxY, h);
}

}  // namespace

ScrollableControl::Controller::Controller(HWND window)
    : window(window), content(nullptr), inSize(false), vertical(SB_VERT), horizontal(SB_HORZ)
{
}

void ScrollableControl::Controller::SetContent(Control* newContent, const Size& size,
                                               DWORD exStyle)
{
    if (content != nullptr) {
        content->Destroy();
        content = nullptr;
    }
    if (newContent != nullptr) {
        newContent->Create(window, ContentId, Rect(0, 0, size.cx, size.cy), exStyle, 0);
        // Stored only once Create has returned: if it raises, content stays null and the old child
        // is already gone.
        content = newContent;
    }
    SendMessageW(window, WM_SIZE, 0, 0);
}

void ScrollableControl::Controller::SetVirtualContent(VirtualContent* owner, const Size& extent)
{
    virtualOwner = owner;
    virtualExtent = owner != nullptr ? extent : Size();
    SendMessageW(window, WM_SIZE, 0, 0);
}

void ScrollableControl::RegisterClass()
{
    RegisterControlClass(ClassName, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, ClassWindowProc);
}

LRESULT CALLBACK ScrollableControl::ClassWindowProc(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam)
{
    if (message == WM_CREATE) {
        Controller* created = new (std::nothrow) Controller(window);
        if (created == nullptr || !SetPropW(window, ClassName, created)) {
            delete created;
            return -1;
        }
        return 0;
    }
    Controller* c = ControllerOf(window);
    switch (message) {
    case WM_DESTROY:
        RemovePropW(window, ClassName);
        delete c;
        return 0;
    case GetControllerMessage:
        return reinterpret_cast<LRESULT>(c);
    case RepositionMessage:
        if (c != nullptr && c->content != nullptr && c->content->GetHandle() != nullptr) {
            if (c->virtualOwner != nullptr) {
                // The visible part of the extent; the owner draws what lies there.
                RECT client = {};
                ::GetClientRect(window, &client);
                const Size visible(std::max(0L, std::min(c->virtualExtent.cx - c->horizontal.nPos, client.right)),
                                   std::max(0L, std::min(c->virtualExtent.cy - c->vertical.nPos, client.bottom)));
                SetWindowPos(c->content->GetHandle(), nullptr, 0, 0, visible.cx, visible.cy,
                             SWP_NOZORDER | SWP_NOACTIVATE);
                c->virtualOwner->OnScrolled(Point(c->horizontal.nPos, c->vertical.nPos), visible);
            } else {
                SetWindowPos(c->content->GetHandle(), nullptr, -c->horizontal.nPos,
                             -c->vertical.nPos, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_SIZE:
        if (c == nullptr || c->inSize) {
            return 0;
        }
        c->inSize = true;
        Layout(*c);
        // Showing or hiding a bar sends a WM_SIZE of its own, which the flag turns away.
        c->horizontal.Apply(window);
        c->vertical.Apply(window);
        c->inSize = false;
        Reposition(window);
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (c != nullptr) {
            ScrollAndApply(window, message == WM_HSCROLL ? c->horizontal : c->vertical,
                           LOWORD(wParam));
        }
        return 0;
    case WM_KEYDOWN:
        if (c != nullptr && (wParam == VK_PRIOR || wParam == VK_NEXT)) {
            ScrollAndApply(window, c->vertical, wParam == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN);
        }
        return 0;
    case WM_MOUSEWHEEL: {
        // One page per message, however far the wheel turned.
        int notches = static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
        if (c == nullptr || notches == 0) {
            return 0;
        }
        int code = notches > 0 ? SB_PAGEUP : SB_PAGEDOWN;
        if (static_cast<int>(c->vertical.nPage) <= c->vertical.nMax) {
            c->vertical.Scroll(window, code);
            c->vertical.Apply(window);
        } else if (static_cast<int>(c->horizontal.nPage) <= c->horizontal.nMax) {
            c->horizontal.Scroll(window, code);
            c->horizontal.Apply(window);
        }
        Reposition(window);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (c != nullptr && (GetWindowLongW(window, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) != 0) {
            SetCapture(window);
            c->dragAnchor = Point::FromMessageToScreen(window, lParam);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (c != nullptr && GetCapture() == window) {
            Point now = Point::FromMessageToScreen(window, lParam);
            c->vertical.nPos += c->dragAnchor.y - now.y;
            c->vertical.Clamp();
            c->vertical.Apply(window);
            c->horizontal.nPos += c->dragAnchor.x - now.x;
            c->horizontal.Clamp();
            c->horizontal.Apply(window);
            c->dragAnchor = now;
            Reposition(window);
        }
        return 0;
    case WM_LBUTTONUP:
        if (c != nullptr) {
            c->dragAnchor = Point();
        }
        ReleaseCapture();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND ScrollableControl::Create(HWND parent, int id, const Rect& rect, DWORD exStyle, DWORD style)
{
    return CreateChild(ClassName, parent, id, rect, exStyle, style);
}

HWND ScrollableControl::Attach(HWND window)
{
    return AttachWindow(ClassName, window);
}

ScrollableControl::Controller* ScrollableControl::GetController()
{
    // The pointer is good only until WM_DESTROY frees the Controller, so it is fetched again for
    // each use.
    return static_cast<Controller*>(AskObject(GetControllerMessage));
}

Point ScrollableControl::GetScrollPosition()
{
    Controller* c = GetController();
    return Point(c->horizontal.nPos, c->vertical.nPos);
}

void ScrollableControl::SetScrollPosition(const Point& position)
{
    Controller* c = GetController();
    c->vertical.nPos = position.y;
    c->vertical.Clamp();
    c->horizontal.nPos = position.x;
    c->horizontal.Clamp();
    c->vertical.Apply(hwnd);
    c->horizontal.Apply(hwnd);
    Reposition(hwnd);
}
