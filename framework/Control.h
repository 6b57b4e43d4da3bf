#pragma once
#include <windows.h>
#include "framework/Window.h"

// The base of the wrappers over child controls. The object can create a child window of a
// given class, take over an existing window after checking its class, and subclass the window
// so that its messages reach the object's WindowProc. It never destroys its window itself.
class Control : public Window {
public:
    Control() : previousProc(nullptr), previousSawDestroy(false) {}
    // Lets go of the window and gives it back the procedure that Subclass replaced.
    ~Control() override;

    // Passes every message on to the procedure that Subclass replaced.
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCommand(HWND window, int id, int notifyCode) override {}
    void OnStdException(const std::exception& exception) override {}
    void OnException(const Exception& exception) override {}

    // Creates the control's window as a child of parent: Exception 1 while the object still
    // has a live window, 87 without a parent, 1400 when the window cannot be created.
    virtual HWND Create(HWND parent, int id, const Rect& rect, DWORD exStyle, DWORD style) = 0;
    // Takes over an existing window of the control's class (87 for another class); returns
    // the window the object had before.
    virtual HWND Attach(HWND window) = 0;

    // CreateWindowExW of className with WS_CHILD | WS_VISIBLE added, the id as the menu and
    // rect's position and size. The window is not subclassed by this.
    HWND CreateChild(const wchar_t* className, HWND parent, int id, const Rect& rect,
                     DWORD exStyle, DWORD style);
    // Undoes any subclassing, then, when both are given, checks that window's class is
    // className (Exception 87 otherwise, the object is then left without a window) and keeps
    // window. Returns the window the object had before.
    HWND AttachWindow(const wchar_t* className, HWND window);
    // Routes the window's messages through ControlProc to this object; a second call does
    // nothing.
    void Subclass();

    // The procedure of subclassed controls; the object lives in the window's user data.
    static LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // The checks that come before every creation: Exception 1 with a live window, 87 without
    // a parent; a stale handle is let go.
    void PrepareCreate(HWND parent);
    // A created window is kept; none raises Exception 1400.
    HWND KeepCreated(HWND created);
    // Registers a control class of the program's own: arrow cursor, no background, no icon.
    // A class already registered counts as success; other failures raise the system error.
    static void RegisterControlClass(const wchar_t* className, UINT style, WNDPROC procedure);
    // The object a window of one of the program's own classes answers to message: Exception
    // 1400 when the window is gone, 1 when it answers none.
    void* AskObject(UINT message);

    // The procedure Subclass replaced, null while the window is not subclassed.
    WNDPROC previousProc;
    // Set once the replaced procedure has handled WM_DESTROY.
    bool previousSawDestroy;

private:
    static LRESULT Dispatch(Control* object, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam);
};
