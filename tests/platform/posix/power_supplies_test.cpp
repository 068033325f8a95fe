// Where UPower is absent, the kernel's power-supply class decides: each row is a folder laid out
// as /sys/class/power_supply is, one subfolder per supply with its attribute files.

#include "platform/posix/power_supplies.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

using Supply = std::map<std::string, std::string>;  // attribute file -> its line

// One row: the supply folders to create and whether PowerSuppliesOnBattery must report battery.
struct SupplyCase {
    const char* name;
    std::map<std::string, Supply> supplies;  // supply folder -> its attributes
    bool onBattery;
};

// Attribute sets shared by several rows; each value is written with a trailing newline, as the
// class folder's files hold it.
const Supply kBatteryDischarging = {{"type", "Battery"}, {"status", "Discharging"}};
const Supply kBatteryCharging = {{"type", "Battery"}, {"status", "Charging"}};
const Supply kAcOnline = {{"type", "Mains"}, {"online", "1"}};
const Supply kAcOffline = {{"type", "Mains"}, {"online", "0"}};

// The rows bear out one rule: true only when a battery not of Device scope reports Discharging and
// no Mains or USB supply has online set to 1. So "Not charging", a mouse battery, or any online
// line gives false.
const SupplyCase kCases[] = {
    {"no supply listed: a desktop or a server", {}, false},
    {"a laptop unplugged", {{"AC", kAcOffline}, {"BAT0", kBatteryDischarging}}, true},
    {"a laptop plugged in", {{"AC", kAcOnline}, {"BAT0", kBatteryCharging}}, false},
    // Some firmware reports a full or idle battery as discharging while the adapter is in.
    {"mains online beside a battery said to discharge",
     {{"AC", kAcOnline}, {"BAT0", kBatteryDischarging}},
     false},
    {"powered through USB-C",
     {{"ucsi-source-psy-USBC000:001", {{"type", "USB"}, {"online", "1"}}},
      {"BAT0", kBatteryDischarging}},
     false},
    {"a battery without an adapter listed", {{"BAT1", kBatteryDischarging}}, true},
    {"a discharging battery of the system's scope",
     {{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"scope", "System"}}}},
     true},
    {"only a wireless mouse's battery, discharging",
     {{"hidpp_battery_0", {{"type", "Battery"}, {"status", "Discharging"}, {"scope", "Device"}}}},
     false},
    {"a battery not charging on a machine without adapter",
     {{"BAT0", {{"type", "Battery"}, {"status", "Not charging"}}}},
     false},
    {"a supply whose files cannot be read", {{"odd", {}}}, false},
};

// Each row gets a fresh folder, so supplies from an earlier row never carry over.
TEST(PowerSupplies, OnBatteryOnlyWhenASystemBatteryDischargesAndNoLineIsOnline) {
    for (const SupplyCase& row : kCases) {
        SCOPED_TRACE(row.name);
        testsupport::TempFolder folder("power-supply");
        // The subfolder is made before its files are written. The "odd" row has no attributes and
        // is left as an empty folder.
        for (const auto& [supply, attributes] : row.supplies) {
            std::filesystem::create_directory(folder.Path() / supply);
            for (const auto& [attribute, line] : attributes) {
                folder.Write(supply + "/" + attribute, line + "\n");
            }
        }
        EXPECT_EQ(platform::native::PowerSuppliesOnBattery(folder.Path()), row.onBattery);
    }
}

// A class folder that does not exist must read as mains, not as an error or as battery.
TEST(PowerSupplies, AMissingClassFolderIsMains) {
    testsupport::TempFolder folder("power-supply");
    EXPECT_FALSE(platform::native::PowerSuppliesOnBattery(folder.Path() / "absent"));
}

}  // namespace
