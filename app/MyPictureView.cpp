#include "app/MyPictureView.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include <windowsx.h>
#include <imm.h>
#include "foundation/Check.h"
#include "imaging/ClipboardOpen.h"
#include "framework/PopMenu.h"
#include "resources/resource.h"

namespace {

bool Held(int key)
{
    // The high bit tells whether the key is down at this moment; the low bit is ignored.
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

// a less b, as up to four bands: above and below b, then left and right of it.
void AddDifference(std::vector<RECT>& parts, const RECT& a, const RECT& b)
{
    // An empty `a` meets nothing, so without this test it would be added below as an empty part.
    if (IsRectEmpty(&a)) {
        return;
    }
    RECT common;
    if (!IntersectRect(&common, &a, &b)) {
        parts.push_back(a);
        return;
    }
    // With a = (0,0,10,10) and b = (5,5,15,15) the common part is (5,5,10,10). The band above is
    // (0,0,10,5) and the one to the left (0,5,5,10): 50 + 25 pixels, the 100 of `a` less the 25
    // shared. The side bands keep to the common rows, so no two bands overlap.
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


bool IsRedaction(const Shape& shape)
{
    return shape.kind == ShapeKind::Blackout || shape.kind == ShapeKind::Mosaic;
}

// Where the shapes drawn differ between before and after, in image pixels: for each shape
// that changed, what it painted and what it paints (one box when they meet). False when a
// redaction is among them.
bool ChangedParts(const Annotations& before, const Annotations& after, std::vector<RECT>& parts)
{
    const int count = std::max(before.Count(), after.Count());
    for (int i = 0; i < count; ++i) {
        const Shape* was = i < before.Count() ? &before.At(i) : nullptr;
        const Shape* is = i < after.Count() ? &after.At(i) : nullptr;
        if (was != nullptr && is != nullptr && *was == *is) {
            continue;
        }
        if ((was != nullptr && IsRedaction(*was)) || (is != nullptr && IsRedaction(*is))) {
            return false;
        }
        RECT old = was != nullptr ? was->PaintedBounds() : RECT{0, 0, 0, 0};
        RECT now = is != nullptr ? is->PaintedBounds() : RECT{0, 0, 0, 0};
        RECT common;
        if (IntersectRect(&common, &old, &now)) {
            UnionRect(&old, &old, &now);
            SetRectEmpty(&now);
        }
        for (const RECT& part : {old, now}) {
            if (!IsRectEmpty(&part)) {
                parts.push_back(part);
            }
        }
    }
    return true;
}

}  // namespace

MyPictureView::~MyPictureView() = default;

const Annotations* MyPictureView::ShownShapes() const
{
    return DrawsShapes() ? editor->ShownShapes() : nullptr;
}

bool MyPictureView::RedrawShapes()
{
    const Annotations* shown = ShownShapes();
    const Annotations now = shown != nullptr ? *shown : Annotations();
    std::vector<RECT> parts;
    if (!ChangedParts(drawnShapes, now, parts)) {
        return false;
    }
    drawnShapes = now;
    // The typing's caret, selection and frame, drawn in the view only.
    const RECT editing = EditingBounds();
    for (const RECT& part : {drawnEditing, editing}) {
        if (!IsRectEmpty(&part)) {
            parts.push_back(part);
        }
    }
    drawnEditing = editing;
    const Size image = GetImageSize();
    if (!parts.empty() && image.cx > 0 && image.cy > 0) {
        Render(parts.data(), int(parts.size()));
    }
    Settle();
    return true;
}

void MyPictureView::ShapesDrawn()
{
    const Annotations* shown = ShownShapes();
    drawnShapes = shown != nullptr ? *shown : Annotations();
    drawnEditing = EditingBounds();
    Settle();
}

bool MyPictureView::AtRest() const
{
    return !editing && !selecting && !(tools != nullptr && tools->IsEditingText());
}

void MyPictureView::Settle()
{
    RECT common;
    if (IsRectEmpty(&rough) || !AtRest() || (HasSelection() && IntersectRect(&common, &rough, &selection))) {
        return;
    }
    const RECT part = rough;
    SetRectEmpty(&rough);
    const Size image = GetImageSize();
    if (DrawsShapes() && !drawing->SoftEdges() && image.cx > 0 && image.cy > 0) {
        Render(&part, 1);
    }
}

RECT MyPictureView::EditingBounds()
{
    Annotations* shapes = tools != nullptr && editor != nullptr && tools->IsEditingText() ? editor->EditedShapes() : nullptr;
    if (shapes == nullptr || tools->EditedText() >= shapes->Count()) {
        return RECT{0, 0, 0, 0};
    }
    D2D1_RECT_F area = shapes->At(tools->EditedText()).Box();
    const D2D1_RECT_F caret = tools->TextCaret(*shapes);
    area = D2D1_RECT_F{std::min(area.left, caret.left), std::min(area.top, caret.top), std::max(area.right, caret.right),
                       std::max(area.bottom, caret.bottom)};
    // The frame lies a screen pixel outside the box; a pixel more for its edges.
    const float margin = 2.0f / std::max(GetScale().width, 0.01f) + 1.0f;
    return RECT{static_cast<LONG>(std::floor(area.left - margin)), static_cast<LONG>(std::floor(area.top - margin)),
                static_cast<LONG>(std::ceil(area.right + margin)), static_cast<LONG>(std::ceil(area.bottom + margin))};
}

Point MyPictureView::ImagePixel(int x, int y)
{
    Point scroll = GetScrollPosition();
    SizeF scale = GetScale();
    Size image = GetImageSize();
    // At scroll 100 and scale 2, client x 50 gives pixel (50 + 100) / 2 = 75.
    LONG ix = static_cast<LONG>(static_cast<float>(x + scroll.x) / scale.width);
    LONG iy = static_cast<LONG>(static_cast<float>(y + scroll.y) / scale.height);
    // The clamp needs an image of at least 1 by 1, which BeginSelection checks before a drag can
    // start. Points outside the view, which the capture delivers, land on an edge pixel.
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
    const D2D1_POINT_2F point = ImagePoint(GET_X_LPARAM(position), GET_Y_LPARAM(position));
    if (tools->IsEditingText()) {
        if (tools->InEditedText(*shapes, point)) {
            tools->PutCaret(*shapes, point, Held(VK_SHIFT));
            editor->ShapesChanged(false);
        } else {
            // A click outside ends the typing, and does nothing else.
            editor->EndTextEdit();
        }
        return true;
    }
    if (tools->tool == EditorTools::TextTool) {
        // On a text it types in that text, elsewhere in a new box.
        if (!tools->EditTextAt(*shapes, point, tolerance)) {
            tools->PlaceText(*shapes, point);
        }
        TextEdited(false);
        return true;
    }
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

void MyPictureView::TextEdited(bool changed)
{
    Annotations* shapes = editor->EditedShapes();
    if (shapes == nullptr) {
        return;
    }
    if (changed) {
        tools->TextChanged(*shapes);
    }
    editor->ShapesChanged(false);
    PlaceImeWindow(hwnd);
}

bool MyPictureView::OnTextKey(HWND window, WPARAM key)
{
    TextEdit& text = tools->text;
    const bool shift = Held(VK_SHIFT);
    const bool control = Held(VK_CONTROL);
    if (Held(VK_MENU)) {
        // Alt and its menu keys stay the menu's.
        return false;
    }
    switch (key) {
    case VK_ESCAPE:
        editor->EndTextEdit();
        return true;
    case VK_RETURN:
        TextEdited(text.NewLine());
        return true;
    case VK_BACK:
        TextEdited(text.DeleteBack());
        return true;
    case VK_DELETE:
        TextEdited(text.DeleteForward());
        return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END: {
        static const struct {
            WPARAM key;
            TextEdit::Movement plain, withControl;
        } moves[] = {{VK_LEFT, TextEdit::Left, TextEdit::Left},       {VK_RIGHT, TextEdit::Right, TextEdit::Right},
                     {VK_UP, TextEdit::Up, TextEdit::Up},             {VK_DOWN, TextEdit::Down, TextEdit::Down},
                     {VK_HOME, TextEdit::LineStart, TextEdit::TextStart}, {VK_END, TextEdit::LineEnd, TextEdit::TextEnd}};
        for (const auto& move : moves) {
            if (move.key == key) {
                text.Move(control ? move.withControl : move.plain, shift);
            }
        }
        TextEdited(false);
        return true;
    }
    default:
        break;
    }
    if (control) {
        switch (key) {
        case 'A':
            text.SelectAll();
            TextEdited(false);
            break;
        case 'C':
        case 'X':
            CopyText(window, key == 'X');
            break;
        case 'V':
            PasteText(window);
            break;
        case 'Z':
            TextEdited(shift ? text.Redo() : text.Undo());
            break;
        case 'Y':
            TextEdited(text.Redo());
            break;
        default:
            break;
        }
    }
    // Every other key is the text's: its characters come as WM_CHAR, and no letter picks a
    // tool while typing.
    return true;
}

void MyPictureView::OnTextCharacter(WPARAM character)
{
    // Control characters (Ctrl+letters, Backspace, Enter, Escape) were keys already.
    if (character < 0x20 || character == 0x7F) {
        return;
    }
    const wchar_t typed[2] = {static_cast<wchar_t>(character), L'\0'};
    TextEdited(tools->text.Insert(typed));
}

bool MyPictureView::OnImeComposition(HWND window, WPARAM wParam, LPARAM lParam)
{
    if ((lParam & GCS_RESULTSTR) == 0) {
        return false;
    }
    std::vector<wchar_t> result;
    if (HIMC context = ImmGetContext(window)) {
        const LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
        if (bytes > 0) {
            result.resize(static_cast<size_t>(bytes) / sizeof(wchar_t) + 1, L'\0');
            ImmGetCompositionStringW(context, GCS_RESULTSTR, result.data(), static_cast<DWORD>(bytes));
        }
        ImmReleaseContext(window, context);
    }
    if (result.empty() || result[0] == L'\0') {
        // No string in the context: the message's own character, the last one composed.
        result = {static_cast<wchar_t>(wParam), L'\0'};
    }
    TextEdited(tools->text.Insert(result.data()));
    // Handled here, so that no WM_IME_CHAR types the same text again.
    return true;
}

void MyPictureView::PlaceImeWindow(HWND window)
{
    Annotations* shapes = editor->EditedShapes();
    if (shapes == nullptr || !tools->IsEditingText()) {
        return;
    }
    HIMC context = ImmGetContext(window);
    if (context == nullptr) {
        return;
    }
    // The input method's window opens at the caret.
    const D2D1_RECT_F caret = tools->TextCaret(*shapes);
    const Point scroll = GetScrollPosition();
    const SizeF scale = GetScale();
    COMPOSITIONFORM form = {};
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos.x = static_cast<LONG>(caret.left * scale.width) - scroll.x;
    form.ptCurrentPos.y = static_cast<LONG>(caret.top * scale.height) - scroll.y;
    ImmSetCompositionWindow(context, &form);
    ImmReleaseContext(window, context);
}

void MyPictureView::CopyText(HWND window, bool cut)
{
    TextEdit& text = tools->text;
    if (!text.HasSelection() || !OpenClipboardWithRetry(window)) {
        return;
    }
    // On the clipboard with Windows' line ends.
    const wstring copied = text.Selected().replace(L"\n", L"\r\n");
    const SIZE_T bytes = (static_cast<SIZE_T>(copied.length()) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool placed = false;
    if (memory != nullptr) {
        if (void* bits = GlobalLock(memory)) {
            CopyMemory(bits, copied.c_str(), bytes);
            GlobalUnlock(memory);
            EmptyClipboard();
            placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        if (!placed) {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
    if (placed && cut) {
        TextEdited(text.DeleteBack());
    }
}

void MyPictureView::PasteText(HWND window)
{
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboardWithRetry(window)) {
        return;
    }
    wstring pasted;
    if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
        const SIZE_T bytes = GlobalSize(memory);
        if (const wchar_t* bits = static_cast<const wchar_t*>(GlobalLock(memory))) {
            // Only what lies within the block, whether or not it ends in a null.
            const int count = static_cast<int>(bytes / sizeof(wchar_t));
            int length = 0;
            while (length < count && bits[length] != L'\0') {
                ++length;
            }
            wchar_t* target = pasted.setLength(length);
            CopyMemory(target, bits, static_cast<SIZE_T>(length) * sizeof(wchar_t));
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    TextEdited(tools->text.Insert(pasted.c_str()));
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
    // Empty until the first DragTo, so nothing is tinted yet.
    selection = Rect(anchor.x, anchor.y, anchor.x, anchor.y);
    CheckWin32(SetTimer(window, ScrollTimer, 50, nullptr));
    return true;
}

void MyPictureView::DragTo(LPARAM position)
{
    dragPoint = ImagePixel(GET_X_LPARAM(position), GET_Y_LPARAM(position));
    // Both corner pixels are inside.
    const Rect from = selection;
    // Dragging from (10,10) to (4,12) gives (4,10,11,13), 7 by 3 pixels, whatever the direction of
    // the drag.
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
    Settle();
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
        if (tools != nullptr && tools->tool == EditorTools::Select && !tools->IsEditingText()) {
            Annotations* shapes = editor->EditedShapes();
            const float tolerance = 4.0f / std::max(GetScale().width, 0.01f);
            if (shapes != nullptr &&
                tools->EditTextAt(*shapes, ImagePoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), tolerance)) {
                TextEdited(false);
                return 0;
            }
        }
        break;
    case WM_CHAR:
        if (tools != nullptr && tools->IsEditingText() && editor->EditedShapes() != nullptr) {
            OnTextCharacter(wParam);
            return 0;
        }
        break;
    case WM_IME_STARTCOMPOSITION:
        if (tools != nullptr && tools->IsEditingText()) {
            PlaceImeWindow(window);
        }
        break;
    case WM_IME_COMPOSITION:
        if (tools != nullptr && tools->IsEditingText() && editor->EditedShapes() != nullptr &&
            OnImeComposition(window, wParam, lParam)) {
            return 0;
        }
        break;
    case WM_GETDLGCODE:
        // While a text box is typed in, the keys are the view's, not the accelerators'.
        if (tools != nullptr && tools->IsEditingText()) {
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTMESSAGE;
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
            Settle();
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
        if (tools != nullptr && tools->IsEditingText() && editor->EditedShapes() != nullptr && !selecting) {
            if (message == WM_KEYUP || OnTextKey(window, wParam)) {
                return 0;
            }
            break;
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
    if (tools != nullptr && tools->IsEditingText()) {
        // The caret and the box's frame.
        return true;
    }
    RECT common;
    if (HasSelection() && IntersectRect(&common, &selection, &part)) {
        return true;
    }
    if (const Annotations* shapes = ShownShapes()) {
        for (int i = 0; i < shapes->Count(); ++i) {
            const RECT bounds = shapes->At(i).PaintedBounds();
            if (!IsRedaction(shapes->At(i)) && IntersectRect(&common, &bounds, &part)) {
                return true;
            }
        }
    }
    return false;
}

bool MyPictureView::ComposesOverImage(const RECT& part)
{
    if (!DrawsShapes()) {
        return false;
    }
    // While something moves, Direct2D draws fast; the part is composed once it is over.
    RECT common;
    if (!AtRest() || (HasSelection() && IntersectRect(&common, &selection, &part))) {
        UnionRect(&rough, &rough, &part);
        return false;
    }
    // Where the system's edges are soft, Direct2D draws them as the outputs have them.
    return !drawing->SoftEdges();
}

void MyPictureView::ComposeOverImage(BYTE* pixels, LONG stride, const RECT& part)
{
    if (const Annotations* shapes = ShownShapes()) {
        drawing->ComposePart(pixels, stride, part, *shapes);
    }
}

void MyPictureView::OnPrepareDraw(ID2D1RenderTarget* hidden)
{
    if (ShownShapes() != nullptr) {
        // Asked now, so that the first composition at rest does not ask.
        drawing->SoftEdges();
        // Every kind the tools draw, through the one pixel the target has.
        Annotations samples;
        const ShapeKind kinds[] = {ShapeKind::Rectangle, ShapeKind::Ellipse, ShapeKind::Line, ShapeKind::Arrow,
                                   ShapeKind::Pen, ShapeKind::Marker, ShapeKind::Step};
        for (ShapeKind kind : kinds) {
            Shape shape;
            shape.kind = kind;
            shape.points = {D2D1_POINT_2F{0.0f, 0.0f}, D2D1_POINT_2F{6.0f, 4.0f}, D2D1_POINT_2F{3.0f, 8.0f}};
            if (kind != ShapeKind::Pen && kind != ShapeKind::Marker) {
                shape.points.pop_back();
            }
            samples.Add(shape);
        }
        drawing->Draw(hidden, samples);
    }
    ID2D1SolidColorBrush* brush = nullptr;
    CheckHr(hidden->CreateSolidColorBrush(D2D1::ColorF(112 / 255.0f, 112 / 255.0f, 1.0f, 0.5f), &brush));
    hidden->FillRectangle(D2D1::RectF(0.0f, 0.0f, 1.0f, 1.0f), brush);
    brush->Release();
}

void MyPictureView::OnDraw(ID2D1DeviceContext* deviceContext)
{
    if (const Annotations* shapes = ShownShapes()) {
        drawing->Draw(deviceContext, *shapes);
    }
    DrawTextEditing(deviceContext);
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

void MyPictureView::DrawTextEditing(ID2D1DeviceContext* deviceContext)
{
    Annotations* shapes = tools != nullptr && editor != nullptr && tools->IsEditingText() ? editor->EditedShapes() : nullptr;
    if (shapes == nullptr || tools->EditedText() >= shapes->Count()) {
        return;
    }
    // Shown in the view only: the outputs draw the shapes alone.
    ID2D1SolidColorBrush* brush = nullptr;
    CheckHr(deviceContext->CreateSolidColorBrush(D2D1::ColorF(0.2f, 0.45f, 1.0f, 0.35f), &brush));
    for (const D2D1_RECT_F& part : tools->TextSelection(*shapes)) {
        deviceContext->FillRectangle(part, brush);
    }
    // The box's frame one screen pixel wide at every zoom, in grey.
    const float pixel = 1.0f / std::max(GetScale().width, 0.01f);
    const D2D1_RECT_F box = shapes->At(tools->EditedText()).Box();
    brush->SetColor(D2D1::ColorF(0.5f, 0.5f, 0.5f, 0.8f));
    deviceContext->DrawRectangle(D2D1::RectF(box.left - pixel, box.top - pixel, box.right + pixel, box.bottom + pixel),
                                 brush, pixel);
    // The caret in the text's colour, at least a screen pixel wide.
    const ShapeColor& color = shapes->At(tools->EditedText()).color;
    brush->SetColor(D2D1::ColorF(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f));
    D2D1_RECT_F caret = tools->TextCaret(*shapes);
    if (caret.right - caret.left < pixel) {
        const float middle = (caret.left + caret.right) / 2;
        caret.left = middle - pixel / 2;
        caret.right = middle + pixel / 2;
    }
    deviceContext->FillRectangle(caret, brush);
    brush->Release();
}
