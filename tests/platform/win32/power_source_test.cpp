// On Windows the power source is GetSystemPowerStatus's line status and battery flag. Wine reports
// its host's, so each row stands a status of its own in for the system's.

#include "platform/power_source.h"

#include <gtest/gtest.h>

#include "platform/win32/power_status.h"

namespace {

using platform::win32::PowerStatus;

struct PowerCase {
    const char* name;
    PowerStatus status;
    bool onBattery;
};

const PowerCase kCases[] = {
    {"a laptop unplugged, battery high", {0, 1}, true},
    {"a laptop unplugged, battery low", {0, 2}, true},
    {"a laptop plugged in, charging", {1, 8}, false},
    {"a desktop: no system battery", {1, 128}, false},
    {"line offline but no system battery", {0, 128}, false},
    {"line status unknown", {255, 1}, false},
    {"nothing known", {255, 255}, false},
};

TEST(PowerSource, OnBatteryOnlyWhenTheLineIsOfflineAndABatteryIsThere) {
    for (const PowerCase& row : kCases) {
        SCOPED_TRACE(row.name);
        platform::win32::ReplacePowerStatus(row.status);
        EXPECT_EQ(platform::OnBatteryPower(), row.onBattery);
    }
    platform::win32::ReplacePowerStatus(std::nullopt);
}

}  // namespace
