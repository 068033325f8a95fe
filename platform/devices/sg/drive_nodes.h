#pragma once
// How a drive named by /dev/srN or /dev/sgN stands on Linux: its block node, its SCSI generic
// node and its SCSI device folder in sysfs, found once when the drive is mapped.

#include <string>
#include <vector>

#include "platform/devices/system_drives.h"

namespace platform::devices::sg {

struct DriveNodes {
    std::string named;        // the path as given
    std::string node;         // that path with symlinks resolved
    std::string blockPath;    // /dev/srN, or empty when the drive has none
    std::string genericPath;  // /dev/sgN, or empty when the sg module has not made one
    std::string blockName;    // "srN" as sysfs names the block device, or empty
    std::string deviceDir;  // sysfs folder of the SCSI device (scsi_generic/, block/, scsi_device/)
};

// Resolves devicePath and finds its partner node through sysfs under sysRoot; the partner counts
// only when its node exists beside the named one. Fails with "no such device" when the path does
// not exist, or a short reason when it is not an srN or sgN node.
bool ResolveDriveNodes(const std::string& devicePath, const std::string& sysRoot, DriveNodes& nodes,
                       std::string& error);

// The paths of the srN nodes in folder, N ascending.
std::vector<std::string> ListOpticalDriveNodes(const std::string& folder);

// Those nodes on the letters D, E, F ..., as many as the letters hold.
std::vector<SystemDrive> OpticalDrivesFromD(const std::string& folder);

}  // namespace platform::devices::sg
