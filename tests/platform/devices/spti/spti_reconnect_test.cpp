// A Windows drive that the system takes away at its restart and brings back, perhaps under another
// letter, through a fake of the system's calls: the handle the update holds finds it again by
// vendor, product and address, and only a drive at that address is asked its INQUIRY. Each test
// has letters of its own: a drive's lock is named system-wide, and tests run side by side.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/devices/device_targets.h"
#include "platform/devices/device_trace.h"
#include "platform/devices/drive_map_testing.h"
#include "platform/devices/spti/named_drive_lock.h"
#include "platform/threads.h"
#include "platform/threads_testing.h"
#include "tests/support/temp_folder.h"
#include "tests/support/win32/fake_drive_machine.h"
#include "tests/transport/simulated_drives.h"

namespace {

using testsupport::FakeDrive;
using testsupport::FakeDriveMachine;

const FakeDrive kOurs{"HALVERN DVD-RW  MRX-270 ", 1, 0};
const FakeDrive kOtherModel{"HALVERN DVD-RW  MRX-280 ", 1, 0};
const FakeDrive kNeighbour{"ULMOR   BD-RE   X4      ", 2, 0};
constexpr std::uint32_t kRemoved = 1617;  // ERROR_DEVICE_REMOVED

struct ReconnectCase {
    const char* name;
    std::uint32_t error;     // what the lost handle answers (0: the drive stays)
    char backOn;             // the letter it comes back on (0: never)
    FakeDrive back;          // what comes back there
    bool found;              // ReconnectDrive's answer
    const char* reopenPath;  // the trace's reopen path; null: no gone event at all
    std::uint32_t reopenErr;
};

const ReconnectCase kCases[] = {
    {"the drive stays", 0, 0, kOurs, true, nullptr, 0},
    {"a failure that is no removal leaves it to the update", 1117, 0, kOurs, true, nullptr, 0},
    {"back on its own letter", kRemoved, 'E', kOurs, true, "", 0},
    {"back as F: through a USB bridge", kRemoved, 'F', kOurs, true, "\\\\.\\F:", 0},
    {"gone as ERROR_FILE_NOT_FOUND", 2, 'E', kOurs, true, "", 0},
    {"gone as ERROR_DEV_NOT_EXIST", 55, 'E', kOurs, true, "", 0},
    {"gone as ERROR_NO_SUCH_DEVICE", 433, 'E', kOurs, true, "", 0},
    {"gone as ERROR_DEVICE_NOT_CONNECTED", 1167, 'E', kOurs, true, "", 0},
    {"another model at its address is not it", kRemoved, 'E', kOtherModel, false, "", kRemoved},
    {"never back", kRemoved, 0, kOurs, false, "", kRemoved},
};

// Our drive on the letter given, of a fake machine beside another drive D:, behind the layer's
// drive map, on the virtual clock, with the device trace on; all undone after.
class Rig {
  public:
    explicit Rig(char letter) : letter_(letter), folder_("spti_reconnect") {
        machine->Put('D', kNeighbour);
        machine->Put(letter, kOurs);
        platform::SetClockKind(platform::ClockKind::Virtual);
        platform::testing::ResetVirtualClock();
        std::string error;
        std::shared_ptr<platform::devices::DeviceTarget> target =
            platform::devices::MakeSystemDriveTarget(Path(), error);
        EXPECT_NE(target, nullptr) << error;
        platform::devices::testing::SetDriveTarget(letter, std::move(target));
        EXPECT_TRUE(platform::devices::OpenDeviceTrace(TracePath(), error)) << error;
    }
    ~Rig() {
        platform::devices::CloseDeviceTrace();
        platform::devices::testing::SetDriveTarget(letter_, nullptr);
        platform::SetClockKind(platform::ClockKind::Real);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;
    std::string TracePath() const { return (folder_.Path() / "trace.jsonl").string(); }
    // The drive's path, \\.\X:.
    std::string Path() const { return std::string("\\\\.\\") + letter_ + ":"; }

    const std::shared_ptr<FakeDriveMachine> machine = std::make_shared<FakeDriveMachine>();

  private:
    const char letter_;
    testsupport::UsingFakeDriveMachine using_{machine};
    testsupport::TempFolder folder_;
};

TEST(SptiReconnect, FindsTheSameDriveAgainByItsIdentity) {
    for (const ReconnectCase& row : kCases) {
        SCOPED_TRACE(row.name);
        Rig rig('E');
        const std::shared_ptr<FakeDriveMachine>& machine = rig.machine;
        platform::HANDLE drive = platform::CreateFileA(
            rig.Path().c_str(), platform::GENERIC_READ | platform::GENERIC_WRITE,
            platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE, nullptr,
            platform::OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(drive, platform::INVALID_HANDLE_VALUE);
        if (row.error != 0) {
            machine->Remove('E', row.error);
        }
        if (row.backOn != 0) {
            machine->ComeBack(row.backOn, row.back, 6);
        }
        platform::DriveIdentity identity{};
        std::memcpy(identity.VendorProduct, kOurs.vendorProduct.data(), 24);
        identity.Address.PortNumber = kOurs.port;
        machine->calls.clear();

        EXPECT_EQ(platform::ReconnectDrive(drive, identity, 30000),
                  row.found ? platform::TRUE : platform::FALSE);
        // A handle left to the update keeps failing as the system answers it.
        if (row.error == 0 || row.reopenPath != nullptr) {
            platform::SCSI_ADDRESS address{};
            platform::DWORD returned = 0;
            EXPECT_EQ(platform::DeviceIoControl(drive, platform::IOCTL_SCSI_GET_ADDRESS, nullptr, 0,
                                                &address, sizeof address, &returned, nullptr),
                      row.found ? platform::TRUE : platform::FALSE)
                << "the same handle reaches the drive again";
        }
        platform::CloseHandle(drive);
        platform::devices::CloseDeviceTrace();

        std::vector<std::string> events;
        std::string reopenPath;
        std::uint32_t reopenErr = 0;
        for (const nlohmann::json& event : transporttest::ReadTrace(rig.TracePath())) {
            const std::string ev = event.value("ev", "");
            if (ev == "gone") {
                EXPECT_EQ(event.value("err", 0u), row.error);
            } else if (ev == "reopen") {
                reopenPath = event.value("path", "?");
                reopenErr = event.value("err", 0u);
                EXPECT_EQ(event.value("ok", !row.found), row.found);
            } else {
                continue;
            }
            events.push_back(ev);
        }
        if (row.reopenPath == nullptr) {
            EXPECT_TRUE(events.empty());
            EXPECT_TRUE(
                std::none_of(machine->calls.begin(), machine->calls.end(),
                             [](const std::string& call) { return call.starts_with("open"); }))
                << "a drive that stays is not opened again";
        } else {
            EXPECT_EQ(events, (std::vector<std::string>{"gone", "reopen"}));
            EXPECT_EQ(reopenPath, row.reopenPath);
            EXPECT_EQ(reopenErr, row.reopenErr);
        }
        EXPECT_EQ(std::count(machine->calls.begin(), machine->calls.end(), "inquiry D:"), 0)
            << "the drive at another address receives no command";
        EXPECT_EQ(std::count(machine->calls.begin(), machine->calls.end(), "open D: to write"), 0)
            << "the drive at another address is opened only for its address";
    }
}

// The drive that came back, while another program holds it as a writer, is not taken: the search
// ends as for a drive not found, sends it no command, and says why on standard error.
TEST(SptiReconnect, LeavesTheDriveThatCameBackToAWriterThatHoldsIt) {
    Rig rig('G');
    platform::HANDLE drive =
        platform::CreateFileA(rig.Path().c_str(), platform::GENERIC_READ | platform::GENERIC_WRITE,
                              platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE, nullptr,
                              platform::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(drive, platform::INVALID_HANDLE_VALUE);
    rig.machine->Remove('G', kRemoved);
    rig.machine->ComeBack('H', kOurs, 0);
    platform::devices::spti::NamedDriveLock otherWriter('H');
    ASSERT_TRUE(otherWriter.TryExclusive());
    platform::DriveIdentity identity{};
    std::memcpy(identity.VendorProduct, kOurs.vendorProduct.data(), 24);
    identity.Address.PortNumber = kOurs.port;

    testing::internal::CaptureStderr();
    const platform::BOOL found = platform::ReconnectDrive(drive, identity, 1000);
    const std::string said = testing::internal::GetCapturedStderr();
    platform::CloseHandle(drive);
    EXPECT_EQ(found, platform::FALSE);
    EXPECT_NE(said.find("drive H: is the drive that restarted, but another program is updating it"),
              std::string::npos)
        << said;
    EXPECT_EQ(std::count(rig.machine->calls.begin(), rig.machine->calls.end(), "inquiry H:"), 0);
    EXPECT_EQ(std::count(rig.machine->calls.begin(), rig.machine->calls.end(), "open H: to write"),
              0);
}

}  // namespace
