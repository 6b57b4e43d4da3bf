#pragma once
#include <windows.h>
#include "foundation/Exception.h"
#include "framework/Geometry.h"

// The rules that say which top-level windows a capture may take and what their bounds are.
// Every rectangle is in physical pixels of the virtual screen.

// The virtual screen, read afresh at each call.
Rect VirtualScreenRect();

// a ∩ b; all zero when they do not overlap.
Rect IntersectRects(const RECT& a, const RECT& b);

// The window's rectangle; for a top-level window under desktop composition, the visible frame
// without the invisible resize borders. A window whose style reads as 0 raises Exception with
// the system error, as does any failing query.
Rect WindowBounds(HWND window);

// Visible, and not a content window whose frame is what gets captured (nor a frame that has
// lost its content window).
bool IsCapturableWindow(HWND window);
