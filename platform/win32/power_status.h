#pragma once
// What GetSystemPowerStatus reports of the power source, replaceable so that a test can stand a
// machine of its own in: Wine reports its host's.

#include <optional>

namespace platform::win32 {

// The two fields that tell the power source, with the system's codes (ACLineStatus 0 offline,
// 1 online, 255 unknown; BatteryFlag 128 no system battery, 255 unknown).
struct PowerStatus {
    unsigned char acLineStatus = 255;
    unsigned char batteryFlag = 255;
};

// From now on the power source reads status; none: the system's again.
void ReplacePowerStatus(std::optional<PowerStatus> status);

}  // namespace platform::win32
