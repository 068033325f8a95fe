#pragma once
// Linux's two readings of the power source: UPower's over the system bus (upower/), and the
// kernel's power-supply class in sysfs, read where UPower is absent.

#include <filesystem>
#include <optional>

namespace platform::native {

// Where the kernel lists the machine's power supplies.
inline const std::filesystem::path kPowerSupplyClass = "/sys/class/power_supply";

// UPower's OnBattery; none when there is no system bus or no UPower on it.
std::optional<bool> UPowerOnBattery();

// Whether the supplies listed under root (one folder per supply, as in kPowerSupplyClass) put the
// machine on its battery: a battery of the system's own discharging and no mains or USB supply
// online. An unreadable or empty root is on mains.
bool PowerSuppliesOnBattery(const std::filesystem::path& root);

}  // namespace platform::native
