#include <gtest/gtest.h>
#include "framework/Monitor.h"
#include "foundation/Exception.h"

namespace {

HMONITOR Primary()
{
    // With no window given, the flag decides, and the answer is the primary monitor.
    return MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY);
}

// A system whose displays cannot report raw DPI.
int rawQueries = 0;
HRESULT WINAPI NoRawDpi(HMONITOR, MONITOR_DPI_TYPE type, UINT* x, UINT* y)
{
    if (type == MDT_RAW_DPI) {
        // Counted so that a test can tell how often the raw value was asked for. The two values
        // reported for other types differ, so swapped axes would show.
        ++rawQueries;
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    }
    *x = 120;
    *y = 144;
    return S_OK;
}

HRESULT WINAPI FailingDpi(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*)
{
    return E_ACCESSDENIED;
}

}  // namespace

TEST(Monitor, WorkAreaLiesInsideTheMonitor)
{
    Rect work = MonitorWorkArea(Primary());
    Size size = work.GetSize();
    EXPECT_GT(size.cx, 0);
    EXPECT_GT(size.cy, 0);
    EXPECT_LE(size.cx, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_LE(size.cy, GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

TEST(Monitor, WorkAreaOfNoMonitorRaises)
{
    try {
        MonitorWorkArea(nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_NE(e.code, 0u);
    }
}

TEST(Monitor, PrimaryDpiIsPositive)
{
    SizeF raw = PrimaryRawDpi();
    SizeF effective = PrimaryEffectiveDpi();
    EXPECT_GT(raw.width, 0.0f);
    EXPECT_GT(raw.height, 0.0f);
    EXPECT_GT(effective.width, 0.0f);
    EXPECT_GT(effective.height, 0.0f);
    Size dpi = MonitorDpi(Primary(), MDT_EFFECTIVE_DPI);
    EXPECT_EQ(effective, SizeF(static_cast<FLOAT>(dpi.cx), static_cast<FLOAT>(dpi.cy)));
}

TEST(Monitor, UnsupportedRawDpiFallsBackToEffective)
{
    rawQueries = 0;
    EXPECT_EQ(MonitorDpi(Primary(), MDT_RAW_DPI, NoRawDpi), Size(120, 144));
    // One raw query was made, so the fallback went straight to the effective type and did not try
    // raw again.
    EXPECT_EQ(rawQueries, 1);
    EXPECT_EQ(MonitorDpi(Primary(), MDT_RAW_DPI, NoRawDpi),
              MonitorDpi(Primary(), MDT_EFFECTIVE_DPI, NoRawDpi));
}

TEST(Monitor, OtherDpiFailuresRaiseTheHresult)
{
    try {
        // Access denied is not the unsupported case, so there is no fallback and the HRESULT
        // arrives as the exception's code.
        MonitorDpi(Primary(), MDT_RAW_DPI, FailingDpi);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, static_cast<DWORD>(E_ACCESSDENIED));
    }
}
