#include "platform/devices/device_targets.h"

namespace platform::devices {

std::unique_ptr<DeviceTarget> MakeSimulatedDriveTarget(const std::string&, std::string& error) {
    error = "simulated drives are not built yet";
    return nullptr;
}

}  // namespace platform::devices
