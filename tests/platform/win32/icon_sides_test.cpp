// The window icons' sides at the window's own DPI, through a fake of the system's calls: a system
// started at 120 dpi, with or without the per-DPI call.

#include "platform/win32window/icon_sides.h"

#include <gtest/gtest.h>

namespace {

using platform::win32window::IconMetrics;
using platform::win32window::IconSides;

constexpr UINT kStartDpi = 120;

// 32 and 16 pixels at 96 dpi, in proportion elsewhere, as Windows sizes them; 0 for a metric
// other than the two.
int SideAt(int metric, UINT dpi) {
    const int base = metric == SM_CXICON ? 32 : metric == SM_CXSMICON ? 16 : 0;
    return static_cast<int>(static_cast<UINT>(base) * dpi / 96);
}

class FakeMetrics : public IconMetrics {
  public:
    explicit FakeMetrics(bool perDpi) : perDpi_(perDpi) {}
    UINT WindowDpi(HWND) const override { return 0; }
    bool MetricForDpi(int metric, UINT dpi, int& value) const override {
        if (!perDpi_) {
            return false;
        }
        value = SideAt(metric, dpi);
        return true;
    }
    int Metric(int metric) const override { return SideAt(metric, kStartDpi); }

  private:
    bool perDpi_;
};

TEST(IconSides, AtTheWindowsDpiOrElseTheSystems) {
    struct Case {
        const char* name;
        UINT dpi;
        bool perDpi;
        int bigSide;
        int smallSide;
    } const cases[] = {
        {"a window at 96 dpi", 96, true, 32, 16},
        {"a window at 144 dpi (150 %)", 144, true, 48, 24},
        {"a window at 192 dpi (200 %)", 192, true, 64, 32},
        {"a system without the per-DPI call", 144, false, 40, 20},
        {"a window whose DPI is unknown", 0, true, 40, 20},
        {"a DPI the system cannot size for", 1, true, 40, 20},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const IconSides sides =
            platform::win32window::IconSidesAt(row.dpi, FakeMetrics(row.perDpi));
        EXPECT_EQ(sides.bigSide, row.bigSide);
        EXPECT_EQ(sides.smallSide, row.smallSide);
    }
}

}  // namespace
