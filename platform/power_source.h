#pragma once
// Whether the machine runs on its battery: an empty battery or a closed lid in the middle of a
// firmware rewrite leaves the drive unusable, so an unattended update asks first.

namespace platform {

// True on battery power. A machine with no battery, or whose power source cannot be read, is on
// mains. Any thread; asks the system each time.
bool OnBatteryPower();

}  // namespace platform
