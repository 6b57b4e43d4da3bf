#pragma once
#include <windows.h>
#include "foundation/wstring.h"

// What a capture does to the window it takes, which usually belongs to another program. None
// of it waits for that window's thread: a program that has stopped answering must not stop
// this one, and the capture then takes what the screen shows.

// Brings the window to the top and to the foreground. The request is queued for the window's
// own thread when it is not the caller's.
void RaiseTarget(HWND window);

// The window's title as the system stores it, read without a message to the window.
wstring TargetTitle(HWND window);

// Makes a window that is not topmost so for the grab, and non-topmost again after it, also
// when the grab fails. The request is queued for the window's thread, which is given a short
// time to carry it out (none once the system reports that thread as not answering).
class TopmostForGrab {
public:
    TopmostForGrab(HWND window, bool wanted);
    TopmostForGrab(const TopmostForGrab&) = delete;
    TopmostForGrab& operator=(const TopmostForGrab&) = delete;
    ~TopmostForGrab();

    // How long the window's thread is waited for at most, in milliseconds.
    static const DWORD WaitLimit = 300;

private:
    HWND window;
};
