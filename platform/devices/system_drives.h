#pragma once
// The drives the system itself offers: the drive map's default when VELM_DRIVES is unset, and the
// form of a VELM_DRIVES target that names one of them. One implementation per system, beside its
// backend (sg/ on Linux, spti/ on Windows).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::devices {

// The letters drives are looked for on, as on the original platform; a drive mapped to another
// letter could never be found.
constexpr char kFirstDriveLetter = 'C';
constexpr char kLastDriveLetter = 'Y';

struct SystemDrive {
    char letter;       // kFirstDriveLetter to kLastDriveLetter
    std::string path;  // what MakeSystemDriveTarget takes
};

// Linux: every /dev/srN, N ascending, on D, E, F ... Y. Windows: each letter C to Y that the system
// reports as a CD/DVD drive, on its own letter.
std::vector<SystemDrive> ListSystemDrives();

// Linux: an absolute path. Windows: "\\.\X:".
bool IsSystemDrivePath(std::string_view target);

// The system's error code for a drive that has left it: ENODEV on Linux, ERROR_DEVICE_REMOVED
// on Windows (what a simulated drive that leaves reports).
std::uint32_t DriveGoneError();
// The system's error code for a drive the user may not open: EACCES on Linux, ERROR_ACCESS_DENIED
// on Windows (what a simulated drive whose open fails reports).
std::uint32_t DriveAccessDeniedError();

}  // namespace platform::devices
