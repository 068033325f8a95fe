#include "platform/devices/device_targets.h"

namespace platform::devices {

// This build reaches no real drive yet: a letter can stand for a simulated drive only.
std::unique_ptr<DeviceTarget> MakeScsiGenericTarget(const std::string&, std::string& error) {
    error = "real drives are not supported by this build";
    return nullptr;
}

}  // namespace platform::devices
