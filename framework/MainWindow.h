#pragma once
#include "foundation/GenericArray.h"
#include "framework/Window.h"

// The base of the application's top-level window: it keeps the system-wide hot keys it has
// registered and ends the message loop when its window is destroyed.
class MainWindow : public UserWindow {
public:
    // Registers a hot key for this window (Exception 1400 without a live window). False when
    // the system refuses it, for example when another program holds the combination; the
    // list then keeps no entry for it.
    bool AddHotKey(int id, UINT modifiers, UINT virtualKey);

    // WM_DESTROY releases every hot key and posts the quit message.
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    const IntArray& HotKeys() const { return hotKeys; }

protected:
    // The ids registered for this window, in registration order.
    IntArray hotKeys;
};
