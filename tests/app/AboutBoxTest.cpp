// The About box in this process (the exe carries the program's resources): every text is whole
// in its control, read back with the control's own font, and every control lies inside the
// dialog, at whatever DPI the system runs (the end-to-end test about_dpi.sh runs it at 144).
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "app/DlgVersion.h"
#include "app/MyApp.h"

namespace {

struct Measured {
    std::wstring text;
    RECT client;     // the control's client area
    RECT inDialog;   // the control's rectangle in the dialog's client coordinates
    SIZE extent;     // its text in its font, on one line
};

struct Seen {
    bool found = false;
    RECT dialogClient = {};
    Measured controls[2] = {};
};

BOOL CALLBACK FindDialog(HWND window, LPARAM param)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindAbout()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

Seen* current = nullptr;
UINT_PTR timer = 0;
int ticks = 0;

// The dialog belongs to this thread: a timer of its modal loop reads it and closes it.
void CALLBACK ReadAndClose(HWND, UINT, UINT_PTR, DWORD)
{
    HWND about = FindAbout();
    if (about == nullptr) {
        // Bounded: a dialog that never shows ends the loop after ten seconds.
        if (++ticks > 200) {
            KillTimer(nullptr, timer);
            PostQuitMessage(0);
        }
        return;
    }
    KillTimer(nullptr, timer);
    current->found = true;
    GetClientRect(about, &current->dialogClient);
    const int ids[] = {DlgVersion::NameControl, DlgVersion::LegalControl};
    for (int i = 0; i < 2; ++i) {
        HWND control = GetDlgItem(about, ids[i]);
        Measured& m = current->controls[i];
        wchar_t text[512] = {};
        GetWindowTextW(control, text, 512);
        m.text = text;
        GetClientRect(control, &m.client);
        GetWindowRect(control, &m.inDialog);
        MapWindowPoints(nullptr, about, reinterpret_cast<POINT*>(&m.inDialog), 2);
        // Independently of the program's own measuring: the text's extent in the control's font.
        HDC dc = GetDC(control);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
        GetTextExtentPoint32W(dc, text, lstrlenW(text), &m.extent);
        SelectObject(dc, old);
        ReleaseDC(control, dc);
    }
    PostMessageW(about, WM_COMMAND, IDOK, 0);
}

// Runs the About box with the legal text given and reads it back once it shows.
Seen RunAbout(const wstring& legal)
{
    MyApp app;
    Application::current = &app;
    app.legalText = legal;
    Seen seen;
    current = &seen;
    ticks = 0;
    DlgVersion dialog;
    timer = SetTimer(nullptr, 0, 50, ReadAndClose);
    dialog.RunModal(nullptr, nullptr);
    KillTimer(nullptr, timer);
    Application::current = nullptr;
    return seen;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace

TEST(AboutBox, EveryTextIsWholeInItsControlAndEveryControlInTheDialog)
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // The program's own copyright line, and one twice as long.
    const wchar_t* legals[] = {
        L"Copyright (C) 2026 The Quorvane Project",
        L"Copyright (C) 2026 The Quorvane Project and all of its contributors, everywhere",
    };
    for (const wchar_t* legal : legals) {
        Seen seen = RunAbout(wstring(legal));
        ASSERT_TRUE(seen.found) << "the About box did not show";
        EXPECT_EQ(seen.controls[1].text, std::wstring(legal));
        for (const Measured& m : seen.controls) {
            EXPECT_LE(m.extent.cx, m.client.right)
                << "at " << dpi << " DPI the text is " << m.extent.cx << " pixels wide in a control of "
                << m.client.right << ": " << testing::PrintToString(m.text);
            EXPECT_LE(m.extent.cy, m.client.bottom)
                << "at " << dpi << " DPI the text is " << m.extent.cy << " pixels high in a control of "
                << m.client.bottom << ": " << testing::PrintToString(m.text);
            EXPECT_TRUE(Inside(m.inDialog, seen.dialogClient))
                << "at " << dpi << " DPI a control reaches out of the dialog: " << testing::PrintToString(m.text);
        }
        // The two lines do not overlap.
        EXPECT_LE(seen.controls[0].inDialog.bottom, seen.controls[1].inDialog.top) << "at " << dpi << " DPI";
    }
}
