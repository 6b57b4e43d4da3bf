#include "app/MyPictureView.h"
#include <algorithm>
#include <vector>
#include <windowsx.h>
#include "foundation/Check.h"
#include "framework/PopMenu.h"
#include "resources/resource.h"

namespace {

bool Held(int key)
{
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

// a less b, as up to four bands: above and below b, then left and right of it.
void AddDifference(std::vector<RECT>& parts, const RECT& a, const RECT& b)
{
    if (IsRectEmpty(&a)) {
        return;
    }
    RECT common;
    if (!IntersectRect(&common, &a, &b)) {
        parts.push_back(a);
        return;
    }
    if (a.top < common.top) {
        parts.push_back(RECT{a.left, a.top, a.right, common.top});
    }
    if (common.bottom < a.bottom) {
        parts.push_back(RECT{a.left, common.bottom, a.right, a.bottom});
    }
    if (a.left < common.left) {
        parts.push_back(RECT{a.left, common.top, common.left, common.bottom});
    }
    if (common.right < a.right) {
        parts.push_back(RECT{common.right, common.top, a.right, common.bottom});
    }
}


}  // namespace

MyPictureView::~MyPictureView() = default;

Point MyPictureView::ImagePixel(int x, int y)
{
    Point scroll = GetScrollPosition();
    SizeF scale = GetScale();
    Size image = GetImageSize();
    LONG ix = static_cast<LONG>(static_cast<float>(x + scroll.x) / scale.width);
    LONG iy = static_cast<LONG>(static_cast<float>(y + scroll.y) / scale.height);
    return Point(std::clamp(ix, 0L, image.cx - 1), std::clamp(iy, 0L, image.cy - 1));
}

void MyPictureView::SetEditor(EditorTools* tools, PictureEditor* editor)
{
    this->tools = tools;
    this->editor = editor;
}

D2D1_POINT_2F MyPictureView::ImagePoint(int x, int y)
{
    Point scroll = GetScrollPosition();
    SizeF scale = GetScale();
    return D2D1_POINT_2F{static_cast<float>(x + scroll.x) / scale.width, static_cast<float>(y + scroll.y) / scale.height};
}

bool MyPictureView::BeginEdit(HWND window, LPARAM position)
{
    Annotations* shapes = tools != nullptr && editor != nullptr ? editor->EditedShapes() : nullptr;
    if (shapes == nullptr) {
        return false;
    }
    const SizeF scale = GetScale();
    // Four screen pixels, in image pixels.
    const float tolerance = 4.0f / std::max(scale.width, 0.01f);
    if (!tools->Begin(*shapes, ImagePoint(GET_X_LPARAM(position), GET_Y_LPARAM(position)), tolerance)) {
        editor->ShapesChanged(false);
        return false;
    }
    editing = true;
    SetCapture(window);
    if (tools->tool == EditorTools::CropTool) {
        ShowCrop();
    } else {
        editor->ShapesChanged(false);
    }
    return true;
}

void MyPictureView::ShowCrop()
{
    const Rect from = selection;
    Rect crop;
    if (!tools->PendingCrop(GetImageSize(), crop)) {
        crop = Rect();
    }
    selection = crop;
    RenderChange(from);
}

bool MyPictureView::OnEditKey(WPARAM key)
{
    Annotations* shapes = tools != nullptr && editor != nullptr ? editor->EditedShapes() : nullptr;
    if (shapes == nullptr || Held(VK_CONTROL) || Held(VK_MENU)) {
        return false;
    }
    const float step = Held(VK_SHIFT) ? 10.0f : 1.0f;
    bool changed = false;
    switch (key) {
    case VK_DELETE:
        changed = tools->DeleteSelected(*shapes);
        break;
    case VK_LEFT:
        changed = tools->MoveSelected(*shapes, -step, 0);
        break;
    case VK_RIGHT:
        changed = tools->MoveSelected(*shapes, step, 0);
        break;
    case VK_UP:
        changed = tools->MoveSelected(*shapes, 0, -step);
        break;
    case VK_DOWN:
        changed = tools->MoveSelected(*shapes, 0, step);
        break;
    case VK_RETURN: {
        Rect crop;
        if (tools->tool == EditorTools::CropTool && tools->PendingCrop(GetImageSize(), crop)) {
            tools->ClearCrop();
            ShowCrop();
            editor->ApplyCrop(crop);
        }
        return true;
    }
    case VK_ESCAPE:
        if (editing) {
            editing = false;
            ReleaseCapture();
        }
        tools->Cancel(*shapes);
        ShowCrop();
        editor->ShapesChanged(false);
        return true;
    default: {
        const int tool = EditorTools::ToolOfKey(key);
        if (tool < 0) {
            return false;
        }
        editor->ChooseTool(tool);
        return true;
    }
    }
    if (changed) {
        editor->ShapesChanged(true);
    }
    return true;
}

bool MyPictureView::BeginSelection(HWND window, LPARAM position)
{
    Size image = GetImageSize();
    if (!Held(VK_CONTROL) || !Held(VK_SHIFT) || image.cx < 1 || image.cy < 1) {
        return false;
    }
    SetCapture(window);
    selecting = true;
    anchor = dragPoint = ImagePixel(GET_X_LPARAM(position), GET_Y_LPARAM(position));
    selection = Rect(anchor.x, anchor.y, anchor.x, anchor.y);
    CheckWin32(SetTimer(window, ScrollTimer, 50, nullptr));
    return true;
}

void MyPictureView::DragTo(LPARAM position)
{
    dragPoint = ImagePixel(GET_X_LPARAM(position), GET_Y_LPARAM(position));
    // Both corner pixels are inside.
    const Rect from = selection;
    selection = Rect(std::min(anchor.x, dragPoint.x), std::min(anchor.y, dragPoint.y),
                     std::max(anchor.x, dragPoint.x) + 1, std::max(anchor.y, dragPoint.y) + 1);
    RenderChange(from);
}

void MyPictureView::RenderChange(const Rect& from)
{
    std::vector<RECT> parts;
    AddDifference(parts, selection, from);
    AddDifference(parts, from, selection);
    if (!parts.empty()) {
        Render(parts.data(), int(parts.size()));
    }
}

void MyPictureView::EndSelection(HWND window, bool copy)
{
    KillTimer(window, ScrollTimer);
    selecting = false;
    // A capture another window has taken stays with it.
    if (GetCapture() == window) {
        ReleaseCapture();
    }
    lastSelection = selection;
    selection = Rect();
    RenderChange(lastSelection);
    // A click without a drag selects nothing, and nothing is copied.
    copyWaiting = copy && !IsRectEmpty(&lastSelection);
    if (copyWaiting) {
        PostMessageW(GetParent(window), CopySelectionMessage, 0, 0);
    }
}

Rect MyPictureView::TakeSelectionToCopy()
{
    if (!copyWaiting) {
        return Rect();
    }
    copyWaiting = false;
    const Size image = GetImageSize();
    const RECT whole = {0, 0, image.cx, image.cy};
    RECT shown;
    if (!IntersectRect(&shown, &lastSelection, &whole)) {
        return Rect();
    }
    return Rect(shown);
}

void MyPictureView::AutoScroll(HWND window)
{
    POINT cursor = {};
    GetCursorPos(&cursor);
    ::ScreenToClient(window, &cursor);
    RECT client = {};
    ::GetClientRect(window, &client);
    Point scroll = GetScrollPosition();
    if (cursor.x < client.left) {
        scroll.x -= ScrollStep;
    } else if (cursor.x >= client.right) {
        scroll.x += ScrollStep;
    }
    if (cursor.y < client.top) {
        scroll.y -= ScrollStep;
    } else if (cursor.y >= client.bottom) {
        scroll.y += ScrollStep;
    }
    SetScrollPosition(scroll);
}

void MyPictureView::ShowSizeMenu(HWND window, LPARAM position)
{
    HWND parent = GetParent(window);
    POINT at = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    if (LOWORD(position) == 0xFFFF || HIWORD(position) == 0xFFFF) {
        // The menu key or Shift+F10: at the view's top-left corner.
        at = POINT{0, 0};
        ::ClientToScreen(window, &at);
    }
    SendMessageW(parent, WM_INITMENU, 0, 0);
    PopMenu menu(PopMenu::FindHolder(GetMenu(parent), ID_SIZE_FIRST));
    menu.Track(at.x, at.y, parent);
    // The submenu belongs to the menu bar.
    menu.Detach();
}

LRESULT MyPictureView::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        ::SetFocus(window);
        if (middlePan || BeginSelection(window, lParam) || BeginEdit(window, lParam)) {
            return 0;
        }
        break;
    case WM_MBUTTONDOWN:
        // The middle button pans as the left one does on empty space with the selection tool,
        // so that the drawing tools can pan too.
        ::SetFocus(window);
        if (selecting || editing || middlePan) {
            return 0;
        }
        Dc2DView::WindowProc(window, WM_LBUTTONDOWN, wParam, lParam);
        // Only a view with scroll bars takes the drag.
        middlePan = GetCapture() == window;
        return 0;
    case WM_MBUTTONUP:
        if (!middlePan) {
            return 0;
        }
        middlePan = false;
        return Dc2DView::WindowProc(window, WM_LBUTTONUP, wParam, lParam);
    case WM_MOUSEMOVE:
        if (selecting) {
            DragTo(lParam);
            return 0;
        }
        if (editing) {
            if (Annotations* shapes = editor->EditedShapes()) {
                tools->Drag(*shapes, ImagePoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), Held(VK_SHIFT));
                if (tools->tool == EditorTools::CropTool) {
                    ShowCrop();
                } else {
                    editor->ShapesChanged(false);
                }
            }
            return 0;
        }
        break;
    case WM_LBUTTONDBLCLK:
        if (tools != nullptr && tools->tool == EditorTools::CropTool) {
            OnEditKey(VK_RETURN);
            return 0;
        }
        break;
    case WM_TIMER:
        if (selecting && wParam == ScrollTimer) {
            AutoScroll(window);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (middlePan) {
            return 0;
        }
        if (editing) {
            editing = false;
            ReleaseCapture();
            if (Annotations* shapes = editor->EditedShapes()) {
                editor->ShapesChanged(tools->End(*shapes));
            }
            return 0;
        }
        [[fallthrough]];
    case WM_RBUTTONUP:
    case WM_CANCELMODE:
        if (editing && message == WM_CANCELMODE) {
            OnEditKey(VK_ESCAPE);
            return 0;
        }
        if (selecting) {
            EndSelection(window, message == WM_LBUTTONUP);
            return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != window) {
            middlePan = false;
        }
        if (editing && reinterpret_cast<HWND>(lParam) != window) {
            OnEditKey(VK_ESCAPE);
            return 0;
        }
        // The mouse went to another window (or to none): the drag is over, copying nothing.
        if (selecting && reinterpret_cast<HWND>(lParam) != window) {
            EndSelection(window, false);
            return 0;
        }
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (message == WM_KEYDOWN && wParam == VK_ESCAPE && selecting) {
            PostMessageW(window, WM_CANCELMODE, 0, 0);
            return 0;
        }
        if (message == WM_KEYDOWN && !selecting && OnEditKey(wParam)) {
            return 0;
        }
        if (wParam == VK_CONTROL || wParam == VK_SHIFT) {
            // The cursor follows the keys at once, without a mouse move.
            PostMessageW(window, WM_SETCURSOR, 0, 0);
            return 0;
        }
        break;
    case WM_SETCURSOR:
        if (selecting || (Held(VK_CONTROL) && Held(VK_SHIFT) && GetCapture() == nullptr)) {
            SetCursor(LoadCursorW(nullptr, IDC_CROSS));
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_CONTEXTMENU:
        if (!selecting) {
            ShowSizeMenu(window, lParam);
            return 0;
        }
        break;
    case WM_COMMAND:
        SendMessageW(GetParent(window), WM_COMMAND, wParam, lParam);
        return 0;
    default:
        break;
    }
    return Dc2DView::WindowProc(window, message, wParam, lParam);
}

bool MyPictureView::HasSelection() const
{
    return selection.right > selection.left && selection.bottom > selection.top;
}

bool MyPictureView::DrawsOverImage(const RECT& part) const
{
    RECT common;
    return HasSelection() && IntersectRect(&common, &selection, &part) != FALSE;
}

void MyPictureView::OnDraw(ID2D1DeviceContext* deviceContext)
{
    if (!HasSelection()) {
        return;
    }
    ID2D1SolidColorBrush* brush = nullptr;
    CheckHr(deviceContext->CreateSolidColorBrush(D2D1::ColorF(112 / 255.0f, 112 / 255.0f, 1.0f, 0.5f), &brush));
    deviceContext->FillRectangle(D2D1::RectF(static_cast<float>(selection.left), static_cast<float>(selection.top),
                                             static_cast<float>(selection.right),
                                             static_cast<float>(selection.bottom)),
                                 brush);
    brush->Release();
}
