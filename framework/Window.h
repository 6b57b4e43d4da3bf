#pragma once
#include <windows.h>
#include <exception>
#include "foundation/Exception.h"
#include "framework/Geometry.h"

class WindowClass;
class UserWindowClass;

// Owns one window handle. Every operation on a window that is gone raises Exception 1400.
class Window {
public:
    Window() : hwnd(nullptr) {}
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window() = default;

    // Destroys the window if it is still alive; the object keeps no handle afterwards.
    virtual void Destroy();
    virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Called for WM_COMMAND before WindowProc.
    virtual void OnCommand(HWND window, int id, int notifyCode) = 0;
    virtual void OnStdException(const std::exception& exception) = 0;
    virtual void OnException(const Exception& exception) = 0;

    // The handle while the window is alive, null otherwise; never raises.
    HWND GetHandle() const;

    void AcceptFiles();
    void Move(int x, int y, int width, int height);
    void Resize(const Size& size);
    void SetFocus();
    void Invalidate();
    void Show(bool visible);
    void ShowWindow(int command);
    void Hide();
    void Enable(bool enabled);
    bool IsVisible() const;
    void Send(UINT message, WPARAM wParam, LPARAM lParam);
    // A failed post raises Exception with the system error.
    void Post(UINT message, WPARAM wParam);
    void SetTopMost();
    // All zero when the system cannot tell.
    Rect GetClientRect() const;
    Point ScreenToClient(const Point& point) const;
    Point ClientToScreen(const Point& point) const;

protected:
    // Raises Exception 1400 unless the window is alive; returns the handle.
    HWND LiveHandle() const;

    HWND hwnd;
};

// A window of a class registered by WindowClass::Register: the shared window procedure routes
// each of its messages to the object's virtual handlers.
class UserWindow : public Window {
public:
    UserWindow() : createParameter(0) {}
    // Destroys a window that is still alive; only UserWindow's own handlers see the messages
    // this causes, since the derived parts are gone by now.
    ~UserWindow() override;

    // Exception 1 while the object still has a live window; Exception 1400 when the window
    // cannot be created.
    void Create(DWORD exStyle, const WindowClass& windowClass, const wchar_t* title, DWORD style,
                int x, int y, int width, int height);
    void Create(DWORD exStyle, const UserWindowClass& windowClass, const wchar_t* title,
                DWORD style, int x, int y, int width, int height);

    // The defaults that derived windows fall back on for what they do not handle.
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCommand(HWND window, int id, int notifyCode) override {}
    void OnStdException(const std::exception& exception) override {}
    void OnException(const Exception& exception) override {}

    // The procedure of every class registered by WindowClass::Register. The object lives in
    // the window's user data from WM_CREATE to the end of WM_DESTROY.
    static LRESULT CALLBACK SharedWindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam);

protected:
    // What the object's WM_CREATE handler finds in the creation structure.
    LPARAM createParameter;

private:
    static LRESULT Dispatch(UserWindow* object, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam);
};
