#include "framework/Rebar.h"

HWND Rebar::Create(HWND parent, int id, const Rect& rect, DWORD exStyle, DWORD style)
{
    return CreateChild(REBARCLASSNAMEW, parent, id, rect, exStyle, style);
}

HWND Rebar::Attach(HWND window)
{
    return AttachWindow(REBARCLASSNAMEW, window);
}

bool Rebar::InsertBand(const REBARBANDINFOW& info, int index)
{
    // An index of -1 becomes a WPARAM with all bits set, which the control takes as the end.
    return SendMessageW(LiveHandle(), RB_INSERTBANDW, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(&info)) != 0;
}

bool Rebar::SetBandInfo(const REBARBANDINFOW& info, int index)
{
    return SendMessageW(LiveHandle(), RB_SETBANDINFOW, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(&info)) != 0;
}

bool Rebar::GetBandInfo(int index, REBARBANDINFOW& info)
{
    return SendMessageW(LiveHandle(), RB_GETBANDINFOW, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(&info)) != 0;
}

int Rebar::GetBandCount()
{
    return static_cast<int>(SendMessageW(LiveHandle(), RB_GETBANDCOUNT, 0, 0));
}
