#pragma once
// The sides of a window's icons at the window's own DPI: on a screen scaled to 150 % the title bar
// and the taskbar want 24 and 48 pixels, not the sizes of the DPI the system started with.

#include "platform/win32window/win32_api.h"

namespace platform::win32window {

// Pixels a side.
struct IconSides {
    int bigSide;    // SM_CXICON: the taskbar, Alt+Tab
    int smallSide;  // SM_CXSMICON: the title bar
};

// The system's calls the choice asks, replaceable so that a test can stand in a system of any DPI,
// with or without the per-DPI calls (Windows 10 1607 and later).
class IconMetrics {
  public:
    virtual ~IconMetrics() = default;
    // GetDpiForWindow; 0 where the system has no such call.
    virtual UINT WindowDpi(HWND window) const;
    // GetSystemMetricsForDpi into value; false where the system has no such call.
    virtual bool MetricForDpi(int metric, UINT dpi, int& value) const;
    // GetSystemMetrics: the size at the DPI the system started with.
    virtual int Metric(int metric) const;
};

// The sides at dpi; at the system's DPI where dpi is 0 (unknown) or the system cannot size for one.
IconSides IconSidesAt(UINT dpi, const IconMetrics& system);

}  // namespace platform::win32window
