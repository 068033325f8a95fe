// The simulated drive's state file: any bytes in it are loaded or refused with one line naming
// the file, and a drive that starts from a loaded state answers an update's commands.

#include <cstdlib>
#include <fstream>
#include <string>

#include "simdrive/drive_state_file.h"
#include "simdrive/simulated_drive.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = (fuzzsupport::ScratchFolder() / "drive.state").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    std::optional<simdrive::DriveState> state;
    std::string error;
    if (!simdrive::LoadDriveState(path, state, error)) {
        if (!error.starts_with(path + ": ")) {
            std::abort();
        }
        return 0;
    }
    simdrive::DriveProfile profile;
    profile.statePath = path;
    auto drive = simdrive::SimulatedDrive::Create(profile, fuzzsupport::SteppingClock(), error);
    if (!drive) {
        std::abort();
    }
    fuzzsupport::RunUpdateCommands(*drive);
    return 0;
}
