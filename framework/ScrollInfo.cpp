/*
 * Keeps a scroll bar's range, page and position consistent and works out how far a scroll request
 * moves the content. SetRange and Scroll change only this structure; Apply then sends the fields
 * chosen by the last fMask to the window.
 */
#include "framework/ScrollInfo.h"

ScrollInfo::ScrollInfo(int bar) : SCROLLINFO(), bar(bar), lineStep(1)
{
    cbSize = sizeof(SCROLLINFO);
}

bool ScrollInfo::IsScrollable() const
{
    // With nMax 99, a page of 99 still scrolls, while a page of 100 fits exactly.
    return nMax - nMin >= static_cast<int>(nPage);
}

bool ScrollInfo::IsShown() const
{
    // The platform hides a bar whose range is empty or fits in the page.
    return nMax > nMin && IsScrollable();
}

void ScrollInfo::SetRange(int max, int page)
{
    nMax = max;
    nPage = static_cast<UINT>(page);
    Clamp();
}

void ScrollInfo::Limit()
{
    if (nPos < nMin) {
        nPos = nMin;
    }
    // With nMax 99 and nPage 20, position 95 gives 115 > 100 and falls back to 99 - 20 + 1 = 80.
    if (nPos + static_cast<int>(nPage) > nMax + 1) {
        nPos = LastPosition();
    }
}

void ScrollInfo::Clamp()
{
    if (!IsScrollable()) {
        nPos = 0;
    } else {
        Limit();
    }
    fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
}

void ScrollInfo::Apply(HWND window)
{
    SetScrollInfo(window, bar, this, TRUE);
}

int ScrollInfo::Scroll(HWND window, int code)
{
    if (!IsScrollable()) {
        fMask = SIF_POS;
        return 0;
    }
    int old = nPos;
    switch (code) {
    case SB_LINEUP:
        nPos = old - lineStep;
        break;
    case SB_LINEDOWN:
        nPos = old + lineStep;
        break;
    case SB_PAGEUP:
        nPos = old - static_cast<int>(nPage);
        break;
    case SB_PAGEDOWN:
        nPos = old + static_cast<int>(nPage);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The track position is queried because the scroll message itself carries only 16 bits of
        // it.
        SCROLLINFO track = {sizeof(SCROLLINFO), SIF_TRACKPOS};
        GetScrollInfo(window, bar, &track);
        nPos = track.nTrackPos;
        break;
    }
    case SB_TOP:
        nPos = nMin;
        break;
    case SB_BOTTOM:
        nPos = LastPosition();
        break;
    default:
        // SB_ENDSCROLL and the like.
        fMask = SIF_POS;
        return 0;
    }
    // Limiting before the subtraction makes the result the real movement: a page of 20 down from
    // 70 stops at 80 and returns 10.
    Limit();
    fMask = SIF_POS;
    return nPos - old;
}
