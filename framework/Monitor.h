#pragma once
#include <windows.h>
#include <shellscalingapi.h>
#include "framework/Geometry.h"

// Monitor queries. The process is per-monitor DPI aware, so all results are physical pixels.

// The monitor's work area (without the taskbar).
Rect MonitorWorkArea(HMONITOR monitor);

// The signature of GetDpiForMonitor; the query can be replaced so the fallback can be tested.
using DpiQuery = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);

// The monitor's DPI of the given type. A type the system cannot report (raw DPI on some
// displays) falls back to the effective DPI.
Size MonitorDpi(HMONITOR monitor, MONITOR_DPI_TYPE type);
Size MonitorDpi(HMONITOR monitor, MONITOR_DPI_TYPE type, DpiQuery query);

// The primary monitor's physical resolution, or its effective DPI where the raw DPI cannot be
// reported.
SizeF PrimaryRawDpi();
SizeF PrimaryEffectiveDpi();
