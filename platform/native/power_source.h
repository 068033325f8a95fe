#pragma once
// The system's own answer to whether the machine runs on its battery, behind
// platform/power_source.h. Implemented once per system (posix/, win32/).

namespace platform::native {

// True on battery power; false on mains, without a battery, or when the system cannot tell.
bool OnBatteryPower();

}  // namespace platform::native
