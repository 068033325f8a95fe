// The update holds off sleep and shutdown through logind from just before its first command that
// changes the drive until it has let the drive go, whether it succeeds or fails; without logind,
// or refused by it, the update goes on and says so in one line. logind is python3-dbusmock's
// template on a private bus of the test's own.

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/device_backend.h"
#include "platform/devices/drive_map.h"
#include "platform/devices/drive_map_testing.h"
#include "resources/resource_table.h"
#include "tests/support/posix/private_system_bus.h"
#include "tests/support/scoped_env.h"
#include "tests/update/in_process_update.h"

namespace {

using updatetest::Fault;
using updatetest::Faults;
using updatetest::RunSetup;

// One entry of the ListInhibitors reply, keeping its four strings and dropping the user and
// process ids.
struct Inhibitor {
    std::string what, who, why, mode;
};

// Calls a method of the bus named by DBUS_SYSTEM_BUS_ADDRESS; reads the reply with read when it
// succeeds. False when the call fails.
template <typename Read, typename... Arguments>
bool CallSystemBus(const char* interface, const char* method, const char* signature, Read read,
                   Arguments... arguments) {
    // A new connection for each call, closed before returning, so no connection is kept between
    // calls.
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) {
        return false;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // read runs only when the call itself succeeded. The error, the reply and the connection are
    // released on both paths.
    const bool ok =
        sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", interface,
                           method, &error, &reply, signature, arguments...) >= 0 &&
        read(reply);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return ok;
}

bool ListInhibitors(std::vector<Inhibitor>& found) {
    found.clear();
    return CallSystemBus(
        "org.freedesktop.login1.Manager", "ListInhibitors", "", [&](sd_bus_message* reply) {
            // The reply is an array of structs of four strings and two 32-bit numbers; the loop
            // stops when a read no longer returns a positive count.
            if (sd_bus_message_enter_container(reply, 'a', "(ssssuu)") < 0) {
                return false;
            }
            const char *what, *who, *why, *mode;
            std::uint32_t uid, pid;
            while (sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) >
                   0) {
                // The strings point into the reply and are copied here, before the reply is
                // released.
                found.push_back({what, who, why, mode});
            }
            return true;
        });
}

// From now on logind refuses every inhibitor lock, as it does a caller its policy denies.
void RefuseLocks() {
    // The mock's AddMethod replaces Inhibit on the Manager interface with a body that raises
    // AccessDenied. It keeps the real signature of four strings in and a file descriptor out.
    EXPECT_TRUE(CallSystemBus(
        "org.freedesktop.DBus.Mock", "AddMethod", "sssss", [](sd_bus_message*) { return true; },
        "org.freedesktop.login1.Manager", "Inhibit", "ssss", "h",
        "raise dbus.exceptions.DBusException('Access denied', "
        "name='org.freedesktop.DBus.Error.AccessDenied')"));
}

// Drive E: as the sim target has it, with each command first noted together with whether
// velmtool's inhibitor lock was then held.
class WatchedTarget : public platform::devices::DeviceTarget {
  public:
    // One command the drive received: its opcode, the first CDB byte, and the tool's lock if one
    // was listed at that moment.
    struct Seen {
        std::uint8_t opcode;
        std::optional<Inhibitor> lock;  // velmtool's, when it held one
    };

    explicit WatchedTarget(std::shared_ptr<platform::devices::DeviceTarget> inner)
        : m_inner(std::move(inner)) {}

    // Every opened handle is wrapped and shares m_seen, so commands from all handles land in one
    // list in the order they ran; a failed open stays null.
    std::unique_ptr<platform::devices::DeviceHandle> Open(std::uint32_t access) override {
        auto handle = m_inner->Open(access);
        return handle ? std::make_unique<Handle>(std::move(handle), m_seen) : nullptr;
    }
    // Read after the run.
    const std::vector<Seen>& SeenCommands() const { return *m_seen; }

  private:
    class Handle : public platform::devices::DeviceHandle {
      public:
        Handle(std::unique_ptr<DeviceHandle> inner, std::shared_ptr<std::vector<Seen>> seen)
            : m_inner(std::move(inner)), m_seen(std::move(seen)) {}
        platform::devices::ScsiOutcome Execute(
            const platform::devices::ScsiRequest& request) override {
            // The lock is looked up before the command runs, so each write records whether it was
            // covered while it happened. A failed listing counts as no lock; with several matches
            // the last one is kept.
            std::vector<Inhibitor> inhibitors;
            std::optional<Inhibitor> lock;
            if (ListInhibitors(inhibitors)) {
                for (const Inhibitor& inhibitor : inhibitors) {
                    if (inhibitor.who == "velmtool") {
                        lock = inhibitor;
                    }
                }
            }
            m_seen->push_back({request.cdb[0], lock});
            // The command itself goes to the real target unchanged.
            return m_inner->Execute(request);
        }
        // The remaining calls pass straight through and are not recorded.
        bool GetCapabilities(platform::IO_SCSI_CAPABILITIES& capabilities) override {
            return m_inner->GetCapabilities(capabilities);
        }
        bool GetAddress(platform::SCSI_ADDRESS& address) override {
            return m_inner->GetAddress(address);
        }
        bool ControlMediaChange(bool preventNotification) override {
            return m_inner->ControlMediaChange(preventNotification);
        }

      private:
        std::unique_ptr<DeviceHandle> m_inner;
        std::shared_ptr<std::vector<Seen>> m_seen;
    };

    std::shared_ptr<platform::devices::DeviceTarget> m_inner;
    // Shared with every Handle, which appends to it and may outlive calls on this target.
    std::shared_ptr<std::vector<Seen>> m_seen = std::make_shared<std::vector<Seen>>();
};

// Only these two opcodes are checked; other commands are recorded but ignored.
constexpr std::uint8_t kWriteBuffer = 0x3b;
constexpr std::uint8_t kTestUnitReady = 0x00;
// Start of the one line the update writes to standard error when it goes on without a lock.
const char kNotBlocked[] = "velmtool: sleep and shutdown are not blocked during the update: ";

// The mock either grants locks, refuses every Inhibit, or is not on the bus at all.
enum class Logind { Grants, Refuses, Absent };

struct BlockCase {
    const char* name;
    Logind logind;
    RunSetup setup;
    bool writes;  // the drive is written to
};

// Lets gtest print a row by its name in failure messages.
void PrintTo(const BlockCase& row, std::ostream* out) {
    *out << row.name;
}

class ShutdownBlockTest : public updatetest::InProcessUpdateTest<BlockCase> {};

TEST_P(ShutdownBlockTest, HeldFromTheFirstChangeUntilTheDriveIsLetGo) {
    const BlockCase& row = GetParam();
    testsupport::TempFolder folder("block");
    testsupport::PrivateSystemBus bus(folder);
    // Without the mock nothing owns the login1 name on the private bus, so every call the update
    // makes to it fails.
    if (row.logind != Logind::Absent) {
        bus.StartMock("logind", "org.freedesktop.login1");
    }
    ASSERT_TRUE(bus.Ready());
    if (row.logind == Logind::Refuses) {
        // Installed before the update starts, so even its first Inhibit call is refused.
        RefuseLocks();
    }
    std::shared_ptr<WatchedTarget> drive;
    // Standard error is captured across the whole run, so notices can be counted by line.
    testing::internal::CaptureStderr();
    const updatetest::UpdateRun run =
        updatetest::RunInProcess(folder, row.setup, updatetest::MakeFiles(row.setup), [&] {
            // Runs in the hook RunInProcess takes, putting the watching wrapper in place of drive
            // E:'s mapped target, so the update's commands pass through it.
            drive = std::make_shared<WatchedTarget>(platform::devices::MappedTarget('E'));
            platform::devices::testing::SetDriveTarget('E', drive);
        });
    const std::string standardError = testing::internal::GetCapturedStderr();
    // A null drive means the hook never ran.
    ASSERT_NE(drive, nullptr);

    // A lock is expected only when logind grants it and the update writes. The loaded-disc row
    // never writes and so expects none.
    const bool granted = row.logind == Logind::Grants && row.writes;
    int writes = 0;
    for (const WatchedTarget::Seen& seen : drive->SeenCommands()) {
        if (seen.opcode == kTestUnitReady) {
            EXPECT_FALSE(seen.lock) << "the readiness test comes before anything changes";
        } else if (seen.opcode == kWriteBuffer) {
            ++writes;
            // ASSERT stops at the first write buffer whose lock state is wrong and names its
            // count, rather than failing once per write.
            ASSERT_EQ(seen.lock.has_value(), granted) << "write buffer " << writes;
            if (granted) {
                EXPECT_EQ(seen.lock->what, "shutdown:sleep:idle");
                EXPECT_EQ(seen.lock->mode, "block");
                EXPECT_EQ(seen.lock->why, "Rewriting the firmware of drive E:");
            }
        }
    }
    // The loaded disc is the only row with no write buffer.
    EXPECT_EQ(writes > 0, row.writes);

    std::vector<Inhibitor> left;
    if (row.logind != Logind::Absent) {
        // The lock must be gone after every run, the failing one included; Eventually retries the
        // listing rather than checking once.
        EXPECT_TRUE(testsupport::Eventually([&] { return ListInhibitors(left) && left.empty(); }))
            << "a lock was left after the update: " << left.size();
    }
    // Each notice is one line, so counting newlines counts notices.
    const std::size_t notices = std::count(standardError.begin(), standardError.end(), '\n');
    // Writing without a lock, whether refused or with no logind, must give exactly one notice,
    // leading standard error. In every other row no notice may appear anywhere.
    if (row.writes && !granted) {
        EXPECT_TRUE(standardError.starts_with(kNotBlocked)) << standardError;
        EXPECT_EQ(notices, 1u) << standardError;
    } else {
        EXPECT_EQ(standardError.find(kNotBlocked), std::string::npos) << standardError;
    }
}

// Rows vary how logind behaves and what the update meets on the drive; the profile keys and fault
// values are passed to the sim target as given.
const BlockCase kCases[] = {
    {"a whole update", Logind::Grants, RunSetup(), true},
    {"a mode switch before the image", Logind::Grants,
     RunSetup()
         .Profile({{"secondary_vendor", "KERA    "}})
         .Files({{"", updatetest::Normal("Halvern ", "KERA    ")}}),
     true},
    {"a piece that fails", Logind::Grants,
     RunSetup().Profile({{"faults", Faults({Fault("write_buffer", {{"buffer", 240},
                                                                   {"offset", 0x20000},
                                                                   {"fail", "03/11/00"}})})}}),
     true},
    {"a disc in the drive", Logind::Grants, RunSetup().Profile({{"disc", "loaded"}}), false},
    {"logind refuses", Logind::Refuses, RunSetup(), true},
    {"no logind on the bus", Logind::Absent, RunSetup(), true},
};

// Builds each test name from the row name by turning every character that is not a letter or digit
// into an underscore, so "a whole update" becomes a_whole_update.
INSTANTIATE_TEST_SUITE_P(Update, ShutdownBlockTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BlockCase>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 // The cast to unsigned char keeps isalnum defined for bytes above
                                 // 127.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
