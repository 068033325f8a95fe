#include "platform/startup.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/devices/device_control.h"
#include "platform/devices/device_trace.h"
#include "platform/devices/drive_map.h"
#include "platform/termination.h"
#include "platform/threads.h"
#include "simdrive/short_quote.h"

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
    error = "VELM_CLOCK: unknown clock '" + simdrive::ShortQuote(text) + "' (use real or virtual)";
    return false;
}

bool Start(std::string& error, const char* drives) {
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
    const char* trace = std::getenv("VELM_TRACE");
    if (trace != nullptr && trace[0] != '\0' && !devices::OpenDeviceTrace(trace, fault)) {
        error = "VELM_TRACE: " + fault;
        return false;
    }
    devices::InstallDriveMap(std::move(map));
    return true;
}

}  // namespace

bool StartPlatform(std::string& error) {
    return Start(error, std::getenv("VELM_DRIVES"));
}

bool StartPlatform(std::string& error, const std::string& drives) {
    return Start(error, drives.c_str());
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
