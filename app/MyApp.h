#pragma once
#include "app/Application.h"
#include "framework/Geometry.h"

// The program's application object: its names come from the executable's version block.
class MyApp : public Application {
public:
    // Raises Exception (after showing it) when the version block cannot be read or its
    // ProductVersion has fewer than three fields.
    MyApp();
    ~MyApp() override;

    // "/i KIND": hand the capture to the running main window, or else run the main window
    // with that capture as its first command. Other arguments: the quick capture. None: hand
    // over to a running copy, or run the main window until it is closed.
    int Run(const wstringArray& arguments) override;

    // The interactive mode once the main window exists: marks it with the property
    // applicationName = 1, shows it topmost and runs the message loop with accelerator table
    // 2000 until the window posts its quit message. Raises Exception(1400) when the window is
    // gone, or the system's error when the accelerators cannot be loaded.
    int RunMainWindow(HWND window);

    // "3, 0, 0, 0" gives "3.00": spaces removed, then field 1 + "." + field 2 + field 3.
    // Fewer than three comma-separated fields: last error 87 and Exception(87).
    static wstring MakeVersionText(const wstring& productVersion);
    // The first main window: 12 x 9 cm in whole dots per centimetre, in the bottom-right
    // corner of the work area.
    static Rect MainWindowRect(const Rect& workArea, float dpiX, float dpiY);
    // MainWindowRect for the primary monitor's work area and the desktop DPI.
    static Rect InitialMainWindowRect();
};
