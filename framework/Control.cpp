/*
 * Ties a wrapper object to a child window it creates or takes over. Subclass() installs
 * ControlProc and stores the object in the window's user data; each later message is looked up
 * there and goes through Dispatch() to the virtual WindowProc(), which hands it to the replaced
 * procedure. The tie is undone either by AttachWindow(), also used by the destructor, or by
 * ControlProc when the window is destroyed.
 */
#include "framework/Control.h"
#include "foundation/Check.h"

Control::~Control()
{
    // Otherwise the window's user data would still point at this object after it is gone, and the
    // next message would use it.
    AttachWindow(nullptr, nullptr);
}

LRESULT Control::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        // Tells ControlProc that the message came this far. An override that handles WM_DESTROY
        // without calling this method leaves the flag false, and ControlProc then makes the call
        // itself.
        previousSawDestroy = true;
    }
    if (previousProc == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return CallWindowProcW(previousProc, window, message, wParam, lParam);
}

void Control::PrepareCreate(HWND parent)
{
    if (IsWindow(hwnd)) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    AttachWindow(nullptr, nullptr);
    CheckArg(parent != nullptr);
}

HWND Control::KeepCreated(HWND created)
{
    if (created == nullptr) {
        throw Exception(ERROR_INVALID_WINDOW_HANDLE);
    }
    hwnd = created;
    return created;
}

void Control::RegisterControlClass(const wchar_t* className, UINT style, WNDPROC procedure)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(WNDCLASSEXW);
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = className;
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        ThrowLastError();
    }
}

void* Control::AskObject(UINT message)
{
    void* object = reinterpret_cast<void*>(SendMessageW(LiveHandle(), message, 0, 0));
    if (object == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    return object;
}

HWND Control::CreateChild(const wchar_t* className, HWND parent, int id, const Rect& rect,
                          DWORD exStyle, DWORD style)
{
    PrepareCreate(parent);
    return KeepCreated(CreateWindowExW(exStyle, className, L"", style | WS_CHILD | WS_VISIBLE,
                                       rect.left, rect.top, rect.right - rect.left,
                                       rect.bottom - rect.top, parent,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                       GetModuleHandleW(nullptr), nullptr));
}

HWND Control::AttachWindow(const wchar_t* className, HWND window)
{
    HWND previous = hwnd;
    if (previousProc != nullptr && IsWindow(hwnd)) {
        // Cleared first, so ControlProc can no longer find this object while it is still
        // installed.
        SetWindowLongW(hwnd, GWL_USERDATA, 0);
        SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG>(previousProc));
    }
    // Reset before the class check below, so a refused window leaves the object tied to neither
    // the old window nor the new one.
    previousProc = nullptr;
    hwnd = nullptr;
    if (className != nullptr && window != nullptr) {
        wchar_t buffer[256];
        if (GetClassNameW(window, buffer, 256) == 0) {
            ThrowLastError();
        }
        CheckArg(lstrcmpW(buffer, className) == 0);
    }
    hwnd = window;
    return previous;
}

void Control::Subclass()
{
    HWND window = LiveHandle();
    if (previousProc != nullptr) {
        return;
    }
    LONG replaced = SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG>(&ControlProc));
    if (replaced == 0) {
        ThrowLastError();
    }
    previousProc = reinterpret_cast<WNDPROC>(replaced);
    previousSawDestroy = false;
    // Stored last: once ControlProc can find the object, previousProc must already be set, or
    // WindowProc() would send messages to DefWindowProcW instead.
    SetWindowLongW(window, GWL_USERDATA, reinterpret_cast<LONG>(this));
}

LRESULT Control::Dispatch(Control* object, HWND window, UINT message, WPARAM wParam,
                          LPARAM lParam)
{
    if (message == WM_COMMAND) {
        // These are commands that reach the subclassed window itself, for example from its own
        // children. OnCommand() runs first, and WindowProc() still gets the message afterwards.
        object->OnCommand(window, LOWORD(wParam), HIWORD(wParam));
    }
    return object->WindowProc(window, message, wParam, lParam);
}

LRESULT CALLBACK Control::ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Control* object = reinterpret_cast<Control*>(GetWindowLongW(window, GWL_USERDATA));
    // No object is tied to the window, as between the two SetWindowLongW calls in Subclass().
    if (object == nullptr) {
        if (message == WM_DESTROY || message == WM_COMMAND) {
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (message == WM_DESTROY) {
        // Reset before the dispatch, so that afterwards the flag speaks for this message alone.
        object->previousSawDestroy = false;
    }
    // This procedure is called by the system, and a C++ exception must not unwind through that
    // code; the handlers report it to the object and answer 0.
    try {
        result = Dispatch(object, window, message, wParam, lParam);
    } catch (const Exception& exception) {
        object->OnException(exception);
        result = 0;
    } catch (const std::exception& exception) {
        object->OnStdException(exception);
        result = 0;
    }
    if (message == WM_DESTROY) {
        // The window is given back its own procedure even when the handler raised, and that
        // procedure sees WM_DESTROY once, so it can free what it keeps.
        SetWindowLongW(window, GWL_USERDATA, 0);
        // The object is still used here after its handler ran, so a WM_DESTROY handler must not
        // delete it.
        WNDPROC previous = object->previousProc;
        if (previous != nullptr) {
            // True when WindowProc() already passed the message on; a second call could make the
            // replaced procedure free its data twice.
            if (!object->previousSawDestroy) {
                result = CallWindowProcW(previous, window, message, wParam, lParam);
            }
            SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG>(previous));
        }
        // With both fields null, a later AttachWindow() or destructor has nothing to undo, and the
        // object can create a window again.
        object->previousProc = nullptr;
        object->hwnd = nullptr;
    }
    return result;
}
