#include "platform/devices/device_targets.h"

namespace platform::devices {

std::unique_ptr<DeviceTarget> MakeScsiGenericTarget(const std::string&, std::string& error) {
    error = "real drives are not built yet";
    return nullptr;
}

}  // namespace platform::devices
