#include "platform/startup.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "base/short_quote.h"
#include "platform/devices/device_control.h"
#include "platform/devices/device_trace.h"
#include "platform/devices/drive_map.h"
#include "platform/termination.h"
#include "platform/threads.h"

namespace platform {
namespace {

bool ReadClock(std::string& error) {
    const char* value = std::getenv("VELM_CLOCK");
    std::string_view text = value == nullptr ? "" : value;
    if (text.empty() || text == "real") {
        SetClockKind(ClockKind::Real);
        return true;
    }
    if (text == "virtual") {
        SetClockKind(ClockKind::Virtual);
        return true;
    }
    error = "VELM_CLOCK: unknown clock '" + base::ShortQuote(text) + "' (use real or virtual)";
    return false;
}

// The virtual clock takes no time over the restart waits: a real drive would be written without
// them, so no real drive may be mapped while it runs.
bool ClockFitsDrives(const devices::DriveMap& map, std::string& error) {
    if (GetClockKind() != ClockKind::Virtual) {
        return true;
    }
    for (std::size_t index = 0; index < map.targets.size(); ++index) {
        if (map.targets[index] && map.targets[index]->IsRealDrive()) {
            error = std::string(
                        "VELM_CLOCK: virtual time is for simulated and replayed drives only, and "
                        "drive ") +
                    static_cast<char>('A' + index) +
                    " is a real one (unset VELM_CLOCK or set it to real)";
            return false;
        }
    }
    return true;
}

// trace: the recording's file (none: no recording); traceName: what names it in an error.
bool Start(std::string& error, const char* drives, const char* trace, const char* traceName) {
    StartTerminationRequests();
    if (!ReadClock(error)) {
        return false;
    }
    devices::DriveMap map;
    std::string fault;
    if (!devices::BuildDriveMap(drives, map, fault)) {
        error = fault;
        return false;
    }
    if (!ClockFitsDrives(map, error)) {
        return false;
    }
    // The map first: the trace's first line names its drives.
    devices::InstallDriveMap(std::move(map));
    devices::ForgetSystemErrors();
    if (trace != nullptr && trace[0] != '\0' && !devices::OpenDeviceTrace(trace, fault)) {
        devices::ClearDriveMap();
        error = std::string(traceName) + ": " + fault;
        return false;
    }
    return true;
}

}  // namespace

bool StartPlatform(std::string& error) {
    return StartPlatform(error, StartSettings{});
}

bool StartPlatform(std::string& error, const StartSettings& settings) {
    return Start(error, settings.drives ? settings.drives->c_str() : std::getenv("VELM_DRIVES"),
                 settings.trace ? settings.trace->c_str() : std::getenv("VELM_TRACE"),
                 settings.trace ? settings.traceName.c_str() : "VELM_TRACE");
}

void StopPlatform() {
    // A thread on its way out may still use the drives or the toolkit's queue.
    WaitForThreadsToFinish();
    devices::CloseAllDriveHandles();
    devices::ClearDriveMap();
    devices::CloseDeviceTrace();
}

std::vector<std::string> PlatformStartupWarnings() {
    return devices::DriveStartupWarnings();
}

}  // namespace platform
