#include "platform/posix/power_supplies.h"

#include <fstream>
#include <string>
#include <system_error>

namespace platform::native {
namespace {

// The first line of a supply's attribute file; empty when it cannot be read.
std::string Attribute(const std::filesystem::path& supply, const char* name) {
    std::ifstream file(supply / name);
    std::string value;
    std::getline(file, value);
    return value;
}

}  // namespace

bool PowerSuppliesOnBattery(const std::filesystem::path& root) {
    bool discharging = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        const std::string type = Attribute(entry.path(), "type");
        if (type == "Battery") {
            // A mouse's or a headset's battery (scope Device) powers only itself.
            discharging |= Attribute(entry.path(), "scope") != "Device" &&
                           Attribute(entry.path(), "status") == "Discharging";
        } else if (type != "UPS" && Attribute(entry.path(), "online") == "1") {
            return false;
        }
    }
    return discharging;
}

}  // namespace platform::native
