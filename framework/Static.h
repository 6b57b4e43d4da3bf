/*
 * Ties the Control base to one system window class through two overrides.
 */
#pragma once
#include "framework/Control.h"

// A plain "Static" window.
class Static : public Control {
public:
    HWND Create(HWND parent, int id, const Rect& rect, DWORD exStyle, DWORD style) override;
    HWND Attach(HWND window) override;
};
