#pragma once
// The kinds of target a drive letter can stand for (VELM_DRIVES): each maker returns null and sets
// error to a short reason ("no such device", "line 3: ...") when the target cannot be set up.

#include <memory>
#include <string>

#include "platform/devices/device_backend.h"

namespace platform::devices {

// "sim:PROFILE.json": a simulated drive (platform/devices/sim/).
std::unique_ptr<DeviceTarget> MakeSimulatedDriveTarget(const std::string& profilePath,
                                                       std::string& error);

// "/dev/srN" or "/dev/sgN": a real drive through SG_IO (platform/devices/sg/).
std::unique_ptr<DeviceTarget> MakeScsiGenericTarget(const std::string& devicePath,
                                                    std::string& error);

}  // namespace platform::devices
