// The simulated drive's profile: any text is read into a profile or refused with one line naming
// the file; a drive built from a profile that was read answers an update's commands.

#include <cstdlib>
#include <string>

#include "simdrive/drive_profile.h"
#include "simdrive/simulated_drive.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    simdrive::DriveProfile profile;
    std::string error;
    const std::string folder = fuzzsupport::ScratchFolder().string();
    if (!simdrive::ParseDriveProfile(fuzzsupport::AsText(data, size), "drive.json", folder, profile,
                                     error)) {
        if (!error.starts_with("drive.json: ")) {
            std::abort();
        }
        return 0;
    }
    // A fuzzed state path could name any file on the machine.
    profile.statePath.clear();
    auto drive = simdrive::SimulatedDrive::Create(profile, fuzzsupport::SteppingClock(), error);
    if (!drive) {
        std::abort();
    }
    fuzzsupport::RunUpdateCommands(*drive);
    return 0;
}
