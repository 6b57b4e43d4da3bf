/*
 * Reads a monitor's work area and DPI from the system and turns failed calls into exceptions
 * through CheckWin32 and CheckHr. The DPI functions all end in the MonitorDpi overload that takes
 * a query, which holds the fallback to effective DPI.
 */
#include "framework/Monitor.h"
#include "foundation/Check.h"

Rect MonitorWorkArea(HMONITOR monitor)
{
    static_assert(sizeof(MONITORINFO) == 40, "the plain structure, without the device name");
    MONITORINFO info = {};
    info.cbSize = sizeof(MONITORINFO);
    CheckWin32(GetMonitorInfoW(monitor, &info));
    return Rect(info.rcWork);
}

Size MonitorDpi(HMONITOR monitor, MONITOR_DPI_TYPE type)
{
    return MonitorDpi(monitor, type, GetDpiForMonitor);
}

Size MonitorDpi(HMONITOR monitor, MONITOR_DPI_TYPE type, DpiQuery query)
{
    // Answered when the system cannot report this kind of DPI.
    const HRESULT notSupported = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    UINT x = 0;
    UINT y = 0;
    HRESULT hr = query(monitor, type, &x, &y);
    // Only this one error leads to a second query; any other failure, or a failure of the second
    // query, reaches CheckHr.
    if (hr == notSupported) {
        hr = query(monitor, MDT_EFFECTIVE_DPI, &x, &y);
    }
    CheckHr(hr);
    return Size(static_cast<LONG>(x), static_cast<LONG>(y));
}

static SizeF PrimaryDpi(MONITOR_DPI_TYPE type)
{
    Size dpi = MonitorDpi(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), type);
    return SizeF(static_cast<FLOAT>(dpi.cx), static_cast<FLOAT>(dpi.cy));
}

SizeF PrimaryRawDpi()
{
    return PrimaryDpi(MDT_RAW_DPI);
}

SizeF PrimaryEffectiveDpi()
{
    return PrimaryDpi(MDT_EFFECTIVE_DPI);
}
