#pragma once
// Tests only: a power source of the test's choosing in place of the machine's.

#include <optional>

namespace platform::testing {

// From now on OnBatteryPower answers onBattery; none: the machine's answer again.
void SetOnBatteryPower(std::optional<bool> onBattery);

}  // namespace platform::testing
