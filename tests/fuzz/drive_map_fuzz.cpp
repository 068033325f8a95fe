// The drive map (VELM_DRIVES): any text builds a map or fails with one line naming the variable.
// The targets are stand-ins: no profile is read and no device opened.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/drive_map.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using platform::devices::DeviceHandle;
using platform::devices::DeviceTarget;

class StandInTarget : public DeviceTarget {
  public:
    std::unique_ptr<DeviceHandle> Open(std::uint32_t) override { return nullptr; }
};

std::unique_ptr<DeviceTarget> MakeStandIn(const std::string& source, std::string& error) {
    // A source the fuzzer can steer into a refusal, as a missing device would be.
    if (source.ends_with("missing")) {
        error = "no such device";
        return nullptr;
    }
    return std::make_unique<StandInTarget>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzzsupport::AsText(data, size));
    platform::devices::DriveMap map;
    std::string error;
    // The text is never null here, so the system's own drives are never listed.
    const platform::devices::TargetMakers makers{
        MakeStandIn, MakeStandIn, [] { return std::vector<platform::devices::SystemDrive>{}; }};
    if (platform::devices::BuildDriveMap(text.c_str(), map, error, makers)) {
        if (!error.empty()) {
            std::abort();
        }
    } else if (!error.starts_with("VELM_DRIVES, item ")) {
        std::abort();
    }
    return 0;
}
