#pragma once
#include "framework/Control.h"

// The status bar ("msctls_statusbar32").
class Statusbar : public Control {
public:
    // CreateStatusWindowW with WS_CHILD | WS_VISIBLE added and an empty text.
    HWND Create(HWND parent, int id, DWORD style);
    // The status bar places itself: rect and exStyle are not used.
    HWND Create(HWND parent, int id, const Rect& rect, DWORD exStyle, DWORD style) override;
    HWND Attach(HWND window) override;

    // Two parts ending at the given right edges (client pixels; -1 reaches the right side).
    bool SetParts(const int rightEdges[2]);
    // SB_SETTEXTW on one part; type is 0 or a drawing type such as SBT_NOBORDERS.
    bool SetText(int part, const wchar_t* text, UINT type = 0);
};
