#pragma once
#include <windows.h>
#include "foundation/Decimal.h"
#include "framework/Control.h"

// "NumericEdit": an edit field (child 101) with an up-down control (child 102) for an exact
// decimal value between limits. The value is re-read, stepped and clamped when the field loses
// its focus after a change and at every arrow click; the parent then receives WM_COMMAND with
// the control's id and ValueChangedNotification. The edit field's own notifications reach the
// parent under the control's id too.
class NumericEdit : public Control {
public:
    static constexpr UINT GetControllerMessage = 0x465;
    // wParam -1, 0 or +1: re-read the field, step down, not at all or up, clamp and show.
    static constexpr UINT UpdateValueMessage = 0x466;
    static constexpr WORD ValueChangedNotification = 0x4C9;
    static constexpr int EditId = 101;
    static constexpr int UpDownId = 102;
    static constexpr int MaxCharacters = 3;

    class Controller {
    public:
        explicit Controller(HWND window);
        Controller(const Controller&) = delete;
        Controller& operator=(const Controller&) = delete;
        virtual ~Controller() = default;

        // Reads the field (text that is no number is 0), adds one step in direction,
        // clamps, truncates to places and shows the value with the user's separators.
        void Update(int direction);

        HWND window;
        Decimal minimum;
        Decimal maximum;
        // The value last accepted.
        Decimal value;
        // Decimal places kept and shown.
        INT32 places;
        // One arrow click; not above 0 means 1.
        Decimal step;
    };

    // Registers the class once per process; a class already there counts as success.
    static void RegisterClass();
    static LRESULT CALLBACK ClassWindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);

    HWND Create(HWND parent, int id, const Rect& rect, DWORD exStyle, DWORD style) override;
    HWND Attach(HWND window) override;

    // The window's controller; Exception 1400 when the window is gone, 1 when it has none.
    Controller* GetController();
};
