#pragma once
// What the fuzz targets share: a scratch folder of their own process, and a short session of
// commands that puts a simulated drive built from fuzzed input through its paces.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "simdrive/simulated_drive.h"

namespace fuzzsupport {

// An empty folder under the system's temporary folder, one per process, removed at exit.
const std::filesystem::path& ScratchFolder();

// The input as text, bytes as they came.
inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A clock that moves a second on at every reading, so that a drive's silent spells end.
simdrive::DriveClock SteppingClock();

// Sends the commands of an update (INQUIRY, TEST UNIT READY, the information block, a mode
// switch, a piece of each image and the commit) and checks each answer's own limits.
void RunUpdateCommands(simdrive::SimulatedDrive& drive);

}  // namespace fuzzsupport
