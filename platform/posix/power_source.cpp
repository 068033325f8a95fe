#include "platform/native/power_source.h"

#include "platform/posix/power_supplies.h"

namespace platform::native {

bool OnBatteryPower() {
    // UPower knows about docks and supplies the kernel lists oddly: the sysfs reading is the
    // fallback for machines without it (servers, minimal installations).
    if (const std::optional<bool> upower = UPowerOnBattery()) {
        return *upower;
    }
    return PowerSuppliesOnBattery(kPowerSupplyClass);
}

}  // namespace platform::native
