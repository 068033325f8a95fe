/*
 * Windows side of the system-drive queries. The drive list comes from the SptiSystem in use, so a
 * test's fake machine decides it, and the two error codes are fixed Windows values.
 */
#include "platform/devices/system_drives.h"

#include "platform/devices/device_control.h"
#include "platform/devices/spti/spti_system.h"

namespace platform::devices {

std::vector<SystemDrive> ListSystemDrives() {
    std::vector<SystemDrive> drives;
    for (char letter : spti::CurrentSptiSystem()->OpticalDriveLetters()) {
        drives.push_back({letter, std::string("\\\\.\\") + letter + ":"});
    }
    return drives;
}

bool IsSystemDrivePath(std::string_view target) {
    // Copied into a std::string because DrivePathLetter takes a NUL-terminated text, and a
    // string_view need not end in one.
    return DrivePathLetter(std::string(target).c_str()) != 0;
}

std::uint32_t DriveGoneError() {
    constexpr std::uint32_t kErrorDeviceRemoved = 1617;
    return kErrorDeviceRemoved;
}

std::uint32_t DriveAccessDeniedError() {
    constexpr std::uint32_t kErrorAccessDenied = 5;
    return kErrorAccessDenied;
}

}  // namespace platform::devices
