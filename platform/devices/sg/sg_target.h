#pragma once
// A real drive behind a drive letter, over the Linux calls that system makes.

#include <memory>
#include <string>

#include "platform/devices/device_backend.h"
#include "platform/devices/sg/sg_system.h"

namespace platform::devices::sg {

// devicePath names /dev/srN or /dev/sgN (a symlink to one will do). Commands go through the
// drive's /dev/sgN where it has one (no command filter there, write permission is enough), else
// through the named node. Returns null and sets error when the node is missing or of another kind.
std::unique_ptr<DeviceTarget> MakeSgTarget(const std::string& devicePath,
                                           std::shared_ptr<SgSystem> system, std::string& error);

}  // namespace platform::devices::sg
