#pragma once
// The drive-letter map: what stands behind each letter A to Z for the whole run (VELM_DRIVES).

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/device_backend.h"
#include "platform/devices/device_targets.h"
#include "platform/devices/system_drives.h"

namespace platform::devices {

using TargetMaker = std::unique_ptr<DeviceTarget> (*)(const std::string& source,
                                                      std::string& error);

// How a map item's target is set up, and which drives the system offers; tests put their own here.
struct TargetMakers {
    TargetMaker simulated = MakeSimulatedDriveTarget;  // "sim:PROFILE.json"
    TargetMaker systemDrive = MakeSystemDriveTarget;   // IsSystemDrivePath
    std::function<std::vector<SystemDrive>()> systemDrives = ListSystemDrives;
    TargetMaker replay = MakeReplayTarget;  // "replay:FILE[#LETTER]"
};

struct DriveMap {
    std::array<std::shared_ptr<DeviceTarget>, 26> targets;  // index 0 is letter A
    std::array<std::string, 26> sources;  // what each target was made from: a path or sim:PROFILE
    std::vector<std::string> warnings;    // drives of the default map that had to be left out
};

// Builds the map from the text of VELM_DRIVES (null when unset: the system's own drives; empty:
// no drive). Returns false on a malformed map and sets error to one line, outer to inner:
// "VELM_DRIVES, item 2 'E=/dev/sr9': no such device".
bool BuildDriveMap(const char* text, DriveMap& map, std::string& error,
                   const TargetMakers& makers = {});

// A letter's index in the map: 0 for A (either case) to 25 for Z; -1 for anything else.
int LetterIndex(char letter);

// Makes map the one CreateFileA uses, replacing (and dropping) the previous one.
void InstallDriveMap(DriveMap map);
void ClearDriveMap();

// The target on a letter (either case); null when the letter is unmapped.
std::shared_ptr<DeviceTarget> MappedTarget(char letter);

// What stands behind a letter as the map names it ("/dev/sr0", "sim:e.json"); empty when unmapped.
std::string MappedSource(char letter);

// Each mapped letter with what its target was made from, A to Z (the source is empty for a target
// that a test put on its letter).
std::vector<std::pair<char, std::string>> MappedDriveSources();

// Lines for the user at start: drives left out of the default map, then each mapped target's
// own warning, prefixed with its letter.
std::vector<std::string> DriveStartupWarnings();

}  // namespace platform::devices
