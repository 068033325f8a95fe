/*
 * Tells whether the machine runs on battery from two fields of GetSystemPowerStatus, or from a
 * status a test put in place through ReplacePowerStatus. The status is stored before the flag that
 * enables it, so a reader that sees the flag finds that status.
 */
#include "platform/native/power_source.h"

#include <atomic>

#include "platform/win32/power_status.h"
#include "platform/win32/windows_api.h"

namespace platform::win32 {
namespace {

constexpr unsigned char kLineOffline = 0;
constexpr unsigned char kNoSystemBattery = 128;
constexpr unsigned char kUnknownStatus = 255;

std::atomic<bool> g_replaced{false};
std::atomic<PowerStatus> g_status;

PowerStatus SystemPowerStatus() {
    if (g_replaced) {
        return g_status;
    }
    SYSTEM_POWER_STATUS status{};
    if (!::GetSystemPowerStatus(&status)) {
        // A failed query gives the defaults, 255 for both fields, which OnBatteryPower counts as
        // mains.
        return {};
    }
    return {status.ACLineStatus, status.BatteryFlag};
}

}  // namespace

void ReplacePowerStatus(std::optional<PowerStatus> status) {
    g_status = status.value_or(PowerStatus{});
    g_replaced = status.has_value();
}

}  // namespace platform::win32

bool platform::native::OnBatteryPower() {
    const win32::PowerStatus status = win32::SystemPowerStatus();
    // A line status the system cannot tell, or no battery at all, is mains.
    return status.acLineStatus == win32::kLineOffline &&
           status.batteryFlag != win32::kNoSystemBattery &&
           status.batteryFlag != win32::kUnknownStatus;
}
