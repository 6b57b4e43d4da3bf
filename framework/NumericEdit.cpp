/*
 * Builds a numeric field from an edit control and an up-down control inside one window and keeps
 * its value between limits. OnCreate makes the two children and stores a Controller in a window
 * property, from which WM_DESTROY takes it back to delete it. Arrow clicks and the loss of focus
 * both lead to UpdateValueMessage, whose handler runs Controller::Update and then notifies the
 * parent. An update starts from the text in the field, not from the controller's stored value,
 * which only records the result.
 */
#include "framework/NumericEdit.h"
#include <commctrl.h>
#include <new>
#include "foundation/Check.h"

namespace {

// Serves both as the window class name and as the key of the property that holds the controller.
const wchar_t ClassName[] = L"NumericEdit";

NumericEdit::Controller* ControllerOf(HWND window)
{
    return static_cast<NumericEdit::Controller*>(GetPropW(window, ClassName));
}

// The parent hears of the control under the control's own id.
void NotifyParent(HWND window, WORD code)
{
    SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code),
                 reinterpret_cast<LPARAM>(window));
}

LRESULT OnCreate(HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"0", WS_CHILD | WS_VISIBLE | ES_RIGHT,
                                0, 0, client.right, client.bottom, window,
                                reinterpret_cast<HMENU>(NumericEdit::EditId), instance, nullptr);
    if (edit == nullptr) {
        return -1;
    }
    // UDS_SETBUDDYINT is left out, so the up-down control never writes its own position into the
    // field; the text changes through Update. The range 0 to 1 has its upper end above its lower,
    // which makes the up arrow report a positive delta.
    HWND upDown = CreateUpDownControl(
        WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
        0, 0, GetSystemMetrics(SM_CXVSCROLL), client.bottom, window, NumericEdit::UpDownId,
        instance, edit, 1, 0, 0);
    if (upDown == nullptr) {
        return -1;
    }
    HWND parent = GetParent(window);
    HFONT font = parent != nullptr
                     ? reinterpret_cast<HFONT>(SendMessageW(parent, WM_GETFONT, 0, 0))
                     : nullptr;
    if (font != nullptr) {
        SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // This limits what the user can type, not what SetWindowTextW puts into the field.
    SendMessageW(edit, EM_LIMITTEXT, NumericEdit::MaxCharacters, 0);
    NumericEdit::Controller* controller = new (std::nothrow) NumericEdit::Controller(window);
    // Once the property is set, the window owns the controller. Before that a failure must delete
    // it here, and returning -1 makes the creation of the window fail.
    if (controller == nullptr || !SetPropW(window, ClassName, controller)) {
        delete controller;
        return -1;
    }
    return 0;
}

}  // namespace

NumericEdit::Controller::Controller(HWND window)
    : window(window), minimum(0), maximum(100), value(0), places(0), step(0)
{
}

// With the initial limits 0 and 100 and step 0, stepping 99 up gives 99 + 1 = 100, and stepping
// again gives 101, which is clamped to 100. Text that is no number counts as 0, so a step down
// gives -1 and then 0. Changed limits, step or places take effect at the next call.
void NumericEdit::Controller::Update(int direction)
{
    HWND edit = GetDlgItem(window, EditId);
    wchar_t text[101] = {};
    GetWindowTextW(edit, text, 101);
    Decimal number;
    number.ParseOr(text, Decimal(0));
    if (direction != 0) {
        Decimal increment = Decimal::Compare(step, Decimal(0)) == VARCMP_GT ? step : Decimal(1);
        if (direction < 0) {
            increment = Decimal::Multiply(increment, Decimal(-1));
        }
        number += increment;
    }
    if (Decimal::Compare(number, minimum) == VARCMP_LT) {
        number = minimum;
    } else if (Decimal::Compare(number, maximum) == VARCMP_GT) {
        number = maximum;
    }
    number = number.Truncate(places);
    value = number;
    SetWindowTextW(edit, number.FormatLocal(places).c_str());
}

void NumericEdit::RegisterClass()
{
    RegisterControlClass(ClassName, 0, ClassWindowProc);
}

LRESULT CALLBACK NumericEdit::ClassWindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return OnCreate(window);
    case WM_DESTROY:
        // RemovePropW returns null when creation failed before the property was set, and deleting
        // null does nothing.
        delete static_cast<Controller*>(RemovePropW(window, ClassName));
        return 0;
    case WM_SIZE: {
        HWND edit = GetDlgItem(window, EditId);
        RECT client = {};
        ::GetClientRect(window, &client);
        SetWindowPos(edit, nullptr, 0, 0, client.right, client.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // The edit has just been stretched over the whole client area; setting the buddy again
        // makes the up-down control take its place at the right edge and narrow the edit to fit.
        SendMessageW(GetDlgItem(window, UpDownId), UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit),
                     0);
        return 0;
    }
    case WM_SETFOCUS: {
        HWND edit = GetDlgItem(window, EditId);
        ::SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        return 0;
    }
    case WM_ENABLE:
        EnableWindow(GetDlgItem(window, EditId), static_cast<BOOL>(wParam));
        EnableWindow(GetDlgItem(window, UpDownId), static_cast<BOOL>(wParam));
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code != static_cast<UINT>(UDN_DELTAPOS)) {
            return DefWindowProcW(window, message, wParam, lParam);
        }
        int delta = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
        if (delta != 0) {
            // A delta of any size counts as one step. The -1 survives the trip through WPARAM
            // because the receiver casts it back to int.
            SendMessageW(window, UpdateValueMessage, static_cast<WPARAM>(delta > 0 ? 1 : -1), 0);
        }
        return 0;
    }
    case WM_COMMAND: {
        if (LOWORD(wParam) != EditId) {
            return DefWindowProcW(window, message, wParam, lParam);
        }
        WORD code = HIWORD(wParam);
        HWND edit = reinterpret_cast<HWND>(lParam);
        // The update comes before the forwarding, so the parent gets ValueChangedNotification
        // first and EN_KILLFOCUS after it.
        if (code == EN_KILLFOCUS && SendMessageW(edit, EM_GETMODIFY, 0, 0)) {
            SendMessageW(window, UpdateValueMessage, 0, 0);
            SendMessageW(edit, EM_SETMODIFY, TRUE, 0);
        }
        NotifyParent(window, code);
        return 0;
    }
    case GetControllerMessage:
        return reinterpret_cast<LRESULT>(ControllerOf(window));
    case UpdateValueMessage: {
        Controller* controller = ControllerOf(window);
        if (controller == nullptr) {
            return 0;
        }
        // An exception must not leave the window procedure; after a failed update the parent gets
        // no ValueChangedNotification.
        try {
            controller->Update(static_cast<int>(wParam));
        } catch (const Exception&) {
            return 0;
        }
        NotifyParent(window, ValueChangedNotification);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND NumericEdit::Create(HWND parent, int id, const Rect& rect, DWORD exStyle, DWORD style)
{
    return CreateChild(ClassName, parent, id, rect, exStyle, style);
}

HWND NumericEdit::Attach(HWND window)
{
    return AttachWindow(ClassName, window);
}

NumericEdit::Controller* NumericEdit::GetController()
{
    return static_cast<Controller*>(AskObject(GetControllerMessage));
}
