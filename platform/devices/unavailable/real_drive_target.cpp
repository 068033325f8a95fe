#include "platform/devices/device_targets.h"
#include "platform/devices/system_drives.h"

namespace platform::devices {

// A build with no backend for the system's drives: no drive is offered by default, and a letter
// can stand for a simulated drive only.

std::vector<SystemDrive> ListSystemDrives() {
    return {};
}

bool IsSystemDrivePath(std::string_view) {
    return false;
}

std::unique_ptr<DeviceTarget> MakeSystemDriveTarget(const std::string&, std::string& error) {
    error = "this build reaches no real drive";
    return nullptr;
}

}  // namespace platform::devices
