// Linux asks UPower over the system bus first and reads sysfs only where UPower does not answer.
// UPower is python3-dbusmock's template on a bus of the test's own.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/posix/power_supplies.h"
#include "tests/support/posix/private_system_bus.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace {

enum class Bus { UPowerOnBattery, UPowerOnMains, WithoutUPower, None };

struct UPowerCase {
    const char* name;
    Bus bus;
    std::optional<bool> expected;  // none: UPower is absent, sysfs decides
};

const UPowerCase kCases[] = {
    {"UPower says battery", Bus::UPowerOnBattery, true},
    {"UPower says mains", Bus::UPowerOnMains, false},
    {"a system bus without UPower", Bus::WithoutUPower, std::nullopt},
    {"no system bus at all", Bus::None, std::nullopt},
};

TEST(UPowerOnBattery, AnswersWhatUPowerSaysAndNothingWithoutIt) {
    for (const UPowerCase& row : kCases) {
        SCOPED_TRACE(row.name);
        testsupport::TempFolder folder("upower");
        if (row.bus == Bus::None) {
            testsupport::ScopedEnv env;
            env.Set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (folder.Path() / "none").string());
            EXPECT_EQ(platform::native::UPowerOnBattery(), row.expected);
            continue;
        }
        testsupport::PrivateSystemBus bus(folder);
        if (row.bus != Bus::WithoutUPower) {
            bus.StartMock("upower", "org.freedesktop.UPower",
                          row.bus == Bus::UPowerOnBattery ? R"({"OnBattery": true})" : "");
        }
        ASSERT_TRUE(bus.Ready());
        EXPECT_EQ(platform::native::UPowerOnBattery(), row.expected);
    }
}

// The answer follows the machine: a laptop unplugged after the program started is on battery.
TEST(UPowerOnBattery, AsksAgainEachTime) {
    testsupport::TempFolder folder("upower");
    testsupport::PrivateSystemBus bus(folder);
    bus.StartMock("upower", "org.freedesktop.UPower");
    ASSERT_TRUE(bus.Ready());
    EXPECT_EQ(platform::native::UPowerOnBattery(), false);
    ASSERT_TRUE(testsupport::PrivateSystemBus::SetBoolean(
        "org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.UPower", "OnBattery",
        true));
    EXPECT_EQ(platform::native::UPowerOnBattery(), true);
}

}  // namespace
