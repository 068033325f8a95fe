#include <systemd/sd-bus.h>

#include <cstdint>

#include "platform/posix/power_supplies.h"

namespace platform::native {
namespace {

// UPower answers at once; a bus that hangs must not hold the update for the library's 25 s.
constexpr std::uint64_t kCallTimeoutMicroseconds = 2'000'000;

}  // namespace

std::optional<bool> UPowerOnBattery() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) {
        return std::nullopt;
    }
    sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int onBattery = 0;
    const int result =
        sd_bus_get_property_trivial(bus, "org.freedesktop.UPower", "/org/freedesktop/UPower",
                                    "org.freedesktop.UPower", "OnBattery", &error, 'b', &onBattery);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    if (result < 0) {
        return std::nullopt;
    }
    return onBattery != 0;
}

}  // namespace platform::native
