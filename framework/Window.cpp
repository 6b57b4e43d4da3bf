/*
 * Wraps window handles and routes the messages of registered classes to C++ objects.
 * UserWindow::Create passes the object as the creation parameter; SharedWindowProc picks it up at
 * WM_CREATE, and Dispatch stores it in the window's user data, where later messages find it. At
 * WM_DESTROY the link is cut from both sides. The simple operations call LiveHandle first, so a
 * dead handle raises before the system function is reached.
 */
#include "framework/Window.h"
#include <shellapi.h>
#include "foundation/Check.h"
#include "framework/WindowClass.h"

void Window::Destroy()
{
    if (IsWindow(hwnd)) {
        DestroyWindow(hwnd);
    }
    hwnd = nullptr;
}

HWND Window::GetHandle() const
{
    // Asked of the system each time, because a window can be destroyed without this object being
    // told, for example along with its parent.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

HWND Window::LiveHandle() const
{
    if (!IsWindow(hwnd)) {
        throw Exception(ERROR_INVALID_WINDOW_HANDLE);
    }
    return hwnd;
}

void Window::AcceptFiles()
{
    DragAcceptFiles(LiveHandle(), TRUE);
}

void Window::Move(int x, int y, int width, int height)
{
    // SWP_NOZORDER makes the null insert-after handle ignored; without it, null would mean the top
    // of the Z order.
    SetWindowPos(LiveHandle(), nullptr, x, y, width, height, SWP_NOACTIVATE | SWP_NOZORDER);
}

void Window::Resize(const Size& size)
{
    SetWindowPos(LiveHandle(), nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
}

void Window::SetFocus()
{
    ::SetFocus(LiveHandle());
}

void Window::Invalidate()
{
    InvalidateRect(LiveHandle(), nullptr, TRUE);
}

void Window::Show(bool visible)
{
    ::ShowWindow(LiveHandle(), visible ? SW_SHOW : SW_HIDE);
}

void Window::ShowWindow(int command)
{
    ::ShowWindow(LiveHandle(), command);
}

void Window::Hide()
{
    ::ShowWindow(LiveHandle(), SW_HIDE);
}

void Window::Enable(bool enabled)
{
    EnableWindow(LiveHandle(), enabled ? TRUE : FALSE);
}

bool Window::IsVisible() const
{
    return IsWindowVisible(LiveHandle()) != FALSE;
}

void Window::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    SendMessageW(LiveHandle(), message, wParam, lParam);
}

void Window::Post(UINT message, WPARAM wParam)
{
    CheckWin32(PostMessageW(LiveHandle(), message, wParam, 0));
}

void Window::SetTopMost()
{
    // SWP_NOZORDER is left out here, since the change of order is the whole point.
    SetWindowPos(LiveHandle(), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

Rect Window::GetClientRect() const
{
    RECT rect;
    if (!::GetClientRect(LiveHandle(), &rect)) {
        return Rect();
    }
    return Rect(rect);
}

Point Window::ScreenToClient(const Point& point) const
{
    POINT copy = point;
    ::ScreenToClient(LiveHandle(), &copy);
    return Point(copy);
}

Point Window::ClientToScreen(const Point& point) const
{
    POINT copy = point;
    ::ClientToScreen(LiveHandle(), &copy);
    return Point(copy);
}

UserWindow::~UserWindow()
{
    // The window must not outlive the object, because its user data still points here and the next
    // message would reach a dead object.
    if (IsWindow(hwnd)) {
        DestroyWindow(hwnd);
    }
    hwnd = nullptr;
}

void UserWindow::Create(DWORD exStyle, const WindowClass& windowClass, const wchar_t* title,
                        DWORD style, int x, int y, int width, int height)
{
    if (IsWindow(hwnd)) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    // Cleared for each creation, so the WM_CREATE handler finds 0 in lpCreateParams unless
    // something sets the field in between.
    createParameter = 0;
    HWND created = CreateWindowExW(exStyle, windowClass.name.c_str(), title, style, x, y, width,
                                   height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (created == nullptr) {
        createParameter = 0;
        throw Exception(ERROR_INVALID_WINDOW_HANDLE);
    }
    // Dispatch has already set this during WM_CREATE, so handlers could use the object's methods
    // before creation returned.
    hwnd = created;
}

void UserWindow::Create(DWORD exStyle, const UserWindowClass& windowClass, const wchar_t* title,
                        DWORD style, int x, int y, int width, int height)
{
    Create(exStyle, windowClass.windowClass, title, style, x, y, width, height);
}

LRESULT UserWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // Takes effect only once the object is attached: a WM_GETMINMAXINFO sent before WM_CREATE
        // goes to DefWindowProcW instead.
        info->ptMinTrackSize.x = 100;
        info->ptMinTrackSize.y = 100;
        return 0;
    }
    case WM_COMMAND:
        // Nothing is left to do here, as Dispatch has already called OnCommand.
        return 0;
    case WM_QUERYNEWPALETTE:
        if (IsWindow(window)) {
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT UserWindow::Dispatch(UserWindow* object, HWND window, UINT message, WPARAM wParam,
                             LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        CREATESTRUCTW* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // The system passed the object's own pointer here; the handler is given createParameter in
        // its place.
        create->lpCreateParams = reinterpret_cast<LPVOID>(object->createParameter);
        // Linked before the handler runs, so messages that the handler itself causes are routed to
        // the object too.
        SetWindowLongW(window, GWL_USERDATA, reinterpret_cast<LONG>(object));
        object->hwnd = window;
        return object->WindowProc(window, message, wParam, lParam);
    }
    case WM_DESTROY: {
        // The object lets go of the window even when its handler raises, so that nothing
        // is routed to it once the window is gone.
        struct Detach {
            UserWindow* object;
            HWND window;
            ~Detach()
            {
                SetWindowLongW(window, GWL_USERDATA, 0);
                object->hwnd = nullptr;
                object->createParameter = 0;
            }
        } detach{object, window};
        // The handler runs before Detach's destructor, so it still sees a valid hwnd. If it
        // raises, the unwinding clears hwnd first, and OnException then finds it null.
        return object->WindowProc(window, message, wParam, lParam);
    }
    case WM_COMMAND:
        // If OnCommand raises, WindowProc does not see this message.
        object->OnCommand(window, LOWORD(wParam), HIWORD(wParam));
        return object->WindowProc(window, message, wParam, lParam);
    default:
        return object->WindowProc(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK UserWindow::SharedWindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam)
{
    UserWindow* object;
    if (message == WM_CREATE) {
        // User data is still empty at this point, so the object comes from the argument that
        // Create gave to CreateWindowExW.
        object = static_cast<UserWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    } else {
        object = reinterpret_cast<UserWindow*>(GetWindowLongW(window, GWL_USERDATA));
    }
    if (object == nullptr) {
        // Before WM_CREATE and after WM_DESTROY no object is attached.
        if (message == WM_DESTROY || message == WM_COMMAND) {
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // Exceptions are stopped here because they must not unwind through the system code that called
    // this procedure.
    try {
        return Dispatch(object, window, message, wParam, lParam);
    } catch (const Exception& exception) {
        object->OnException(exception);
    } catch (const std::exception& exception) {
        object->OnStdException(exception);
    }
    // A message whose handler raised counts as handled. For WM_CREATE, 0 also lets the creation go
    // on.
    return 0;
}
