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

// "replay:FILE" or "replay:FILE#E": a drive that answers from a recording
// (platform/devices/replay/): the stream of drive E, or of the recording's only drive.
std::unique_ptr<DeviceTarget> MakeReplayTarget(const std::string& source, std::string& error);

// A real drive of the system: "/dev/srN" or "/dev/sgN" through SG_IO on Linux (sg/), "\\.\X:"
// through the system's pass-through on Windows (spti/).
std::unique_ptr<DeviceTarget> MakeSystemDriveTarget(const std::string& devicePath,
                                                    std::string& error);

}  // namespace platform::devices
