#pragma once
#include <windows.h>

// One scroll bar's state in pixels: nMin stays 0, nMax is the content's extent less 1, nPage
// the visible extent and nPos the scroll offset. Passed to the platform as the SCROLLINFO it
// extends.
struct ScrollInfo : SCROLLINFO {
    // bar is SB_HORZ or SB_VERT.
    explicit ScrollInfo(int bar);

    // There is more content than fits: nMax - nMin >= nPage.
    bool IsScrollable() const;
    // The platform shows the bar for this range and page.
    bool IsShown() const;
    // nMax = max, nPage = page, then Clamp.
    void SetRange(int max, int page);
    // Keeps nPos inside 0 .. nMax - nPage + 1 (0 when nothing scrolls) and sets fMask to
    // range, page and position.
    void Clamp();
    // SetScrollInfo with redraw.
    void Apply(HWND window);
    // Moves nPos for a scroll-bar request code (SB_LINEUP ... SB_BOTTOM; others change
    // nothing) and returns the change. The thumb codes read the track position from window.
    int Scroll(HWND window, int code);

    int bar;
    int lineStep;

private:
    int LastPosition() const { return nMax - static_cast<int>(nPage) + 1; }
    // nPos, limited to nMin and, past the end, to the last position.
    void Limit();
};
