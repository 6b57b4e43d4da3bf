#pragma once
#include <windows.h>
#include <commctrl.h>

// One shown top-level window shared by the control tests of the exe: each destroyed top-level
// window costs time under Wine. Children made by a test are destroyed by that test.
HWND TestParent();

// Registers a plain window class of the test exe with proc; returns name.
const wchar_t* RegisterTestClass(const wchar_t* name, WNDPROC proc);

// Dispatches whatever is queued for this thread.
void PumpMessages();

#include <vector>

// A child of TestParent() that records the WM_COMMAND messages its children send it.
class CommandRecorder {
public:
    struct Command {
        WORD id;
        WORD code;
        HWND from;
    };

    explicit CommandRecorder(int width = 400, int height = 300);
    ~CommandRecorder();
    HWND Handle() const { return window; }
    // How many recorded commands have this id and code.
    int Count(WORD id, WORD code) const;

    std::vector<Command> commands;

private:
    HWND window;
};
