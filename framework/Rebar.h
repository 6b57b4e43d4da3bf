#pragma once
#include <windows.h>
#include <commctrl.h>
#include "framework/Control.h"

// The rebar ("ReBarWindow32").
class Rebar : public Control {
public:
    HWND Create(HWND parent, int id, const Rect& rect, DWORD exStyle, DWORD style) override;
    HWND Attach(HWND window) override;

    // RB_INSERTBANDW at index (-1: at the end).
    bool InsertBand(const REBARBANDINFOW& info, int index = -1);
    // RB_SETBANDINFOW on the band at index (the first unless given).
    bool SetBandInfo(const REBARBANDINFOW& info, int index = 0);
    // RB_GETBANDINFOW; info's cbSize and fMask say what to read.
    bool GetBandInfo(int index, REBARBANDINFOW& info);
    int GetBandCount();
};
