#pragma once
#include <windows.h>
#include "app/CaptureDelay.h"

// When the main window must not replace its document: while a modal dialog or box of the
// window is up (its loop still dispatches drops, timers and posted commands to the window, and
// a command that opened it may be holding the document), or while a delayed capture waits.
// A delay timer that fires while a dialog is up is held and fires once the last dialog has
// closed, so the window is never enabled again under a dialog of its own.
class BusyState {
public:
    explicit BusyState(CaptureDelay& delay) : delay(delay) {}
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

    // Lives exactly as long as one modal dialog or box of window.
    class Modal {
    public:
        Modal(BusyState& state, HWND window);
        ~Modal();
        Modal(const Modal&) = delete;
        Modal& operator=(const Modal&) = delete;

    private:
        BusyState& state;
        HWND window;
    };

    bool InModal() const { return modalDepth > 0; }
    // A dialog or box is up, or a delayed capture waits.
    bool IsBusy() const { return InModal() || delay.IsWaiting(); }

    // WM_TIMER: the delay's timers fire now, or when the last dialog has closed.
    void OnTimer(HWND window, UINT_PTR timer);

private:
    void FireHeld(HWND window);

    CaptureDelay& delay;
    int modalDepth = 0;
    bool heldMessage = false;
    bool heldCommand = false;
};
