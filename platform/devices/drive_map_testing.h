#pragma once
// Test hooks into the drive-letter map; production code never calls them.

#include <memory>

#include "platform/devices/device_backend.h"

namespace platform::devices::testing {

// Puts target on letter (null unmaps it), whatever the map says.
void SetDriveTarget(char letter, std::shared_ptr<DeviceTarget> target);

}  // namespace platform::devices::testing
