#include "framework/Geometry.h"

Point Point::FromMessage(LPARAM lParam)
{
    // The halves are signed 16-bit values; casting through SHORT extends the sign.
    DWORD bits = static_cast<DWORD>(lParam);
    return Point(static_cast<SHORT>(LOWORD(bits)), static_cast<SHORT>(HIWORD(bits)));
}

Point Point::FromMessageToScreen(HWND window, LPARAM lParam)
{
    Point p = FromMessage(lParam);
    if (IsWindow(window)) {
        ClientToScreen(window, &p);
    }
    return p;
}
