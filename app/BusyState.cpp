#include "app/BusyState.h"

BusyState::Modal::Modal(BusyState& state, HWND window) : state(state), window(window)
{
    ++state.modalDepth;
}

BusyState::Modal::~Modal()
{
    if (--state.modalDepth == 0) {
        state.FireHeld(window);
    }
}

void BusyState::OnTimer(HWND window, UINT_PTR timer)
{
    if (!InModal()) {
        delay.OnTimer(window, timer);
        return;
    }
    KillTimer(window, timer);
    if (timer == CaptureDelay::MessageTimer && delay.pendingMessage != 0) {
        heldMessage = true;
    } else if (timer == CaptureDelay::CommandTimer && delay.pendingCommand != 0) {
        heldCommand = true;
    }
}

void BusyState::FireHeld(HWND window)
{
    const bool message = heldMessage;
    const bool command = heldCommand;
    heldMessage = false;
    heldCommand = false;
    // Called from a destructor: a post that fails leaves the window enabled, nothing more.
    try {
        if (message) {
            delay.Fire(window, CaptureDelay::MessageTimer);
        }
        if (command) {
            delay.Fire(window, CaptureDelay::CommandTimer);
        }
    } catch (...) {
    }
}
