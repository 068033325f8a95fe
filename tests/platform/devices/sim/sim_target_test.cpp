/*
 * Tests a simulated drive target built from a JSON profile file. Commands sent as SCSI
 * pass-through via DeviceIoControl to the mapped letter E: reach the drive model, which records
 * each one in a command log with its virtual time and whether it was delivered. Open, capability
 * and address results follow the profile's "open" and "address" fields, sense is cut to the
 * caller's buffer, and bad profile or state files yield one-line errors. The fixture runs on the
 * virtual clock, so Sleep advances time exactly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/devices/device_targets.h"
#include "platform/devices/drive_map.h"
#include "platform/devices/drive_map_testing.h"
#include "platform/devices/sim/simulated_drive_target.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/threads.h"
#include "platform/threads_testing.h"
#include "tests/support/pass_through_request.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace platform;

class SimTarget : public ::testing::Test {
  protected:
    void SetUp() override {
        SetClockKind(ClockKind::Virtual);
        // Resets time to 0 for each test, so command log times count from the start of that test.
        platform::testing::ResetVirtualClock();
    }
    void TearDown() override {
        // Unmaps E: so a target mapped by one test does not remain mapped for the next.
        devices::testing::SetDriveTarget('E', nullptr);
        SetClockKind(ClockKind::Real);
    }

    // Overwrites drive.json on each call; a relative "state" path in it is resolved beside this
    // file, as the error in BadProfileOrStateIsOneLine shows.
    std::string WriteProfile(const std::string& json) {
        const auto path = folder_.Path() / "drive.json";
        std::ofstream(path) << json;
        return path.string();
    }

    std::unique_ptr<devices::DeviceTarget> Make(const std::string& json) {
        std::string error;
        auto target = devices::MakeSimulatedDriveTarget(WriteProfile(json), error);
        EXPECT_NE(target, nullptr) << error;
        return target;
    }

    testsupport::TempFolder folder_;
};

using Block = testsupport::PassThroughBlock;

// Sends no data pointer when length is 0. A FALSE return means the command was not delivered.
BOOL PassThrough(HANDLE drive, Block& block, const std::vector<std::uint8_t>& cdb,
                 std::uint8_t* data, std::uint32_t length, bool in) {
    block = testsupport::PassThroughRequest(cdb, in ? SCSI_IOCTL_DATA_IN : SCSI_IOCTL_DATA_OUT,
                                            length, 5, length == 0 ? nullptr : data);
    return testsupport::SendPassThrough(drive, block);
}

TEST_F(SimTarget, CommandsReachTheModelThroughDeviceControl) {
    devices::testing::SetDriveTarget('E', Make(R"({"revision":"1.25"})"));
    HANDLE drive = CreateFileA("\\\\.\\E:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               0, nullptr);
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    static std::uint8_t buffer[256];
    RegisterFixedBuffer(buffer, sizeof buffer);
    Block block;

    // The first command, TEST UNIT READY, gets status 2 (CHECK CONDITION) with 18 bytes of
    // fixed-format sense: key 6 (UNIT ATTENTION), additional sense code 0x29.
    ASSERT_TRUE(PassThrough(drive, block, {0x00}, buffer, 0, true));
    EXPECT_EQ(block.Spt.ScsiStatus, 2);
    EXPECT_EQ(block.Spt.SenseInfoLength, 18);
    EXPECT_EQ(block.SenseBuffer[0], 0x70);
    EXPECT_EQ(block.SenseBuffer[2], 0x06);
    EXPECT_EQ(block.SenseBuffer[12], 0x29);

    // Filling the buffer first ensures the compared bytes were written by the model.
    std::memset(buffer, 0xEE, sizeof buffer);
    ASSERT_TRUE(PassThrough(drive, block, {0x12, 0, 0, 0, 96}, buffer, 96, true));
    EXPECT_EQ(block.Spt.ScsiStatus, 0);
    // Vendor (8), product (16) and revision (4) start at byte 8 and make 28 characters; "1.25"
    // comes from the profile.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 8, 28), "HALVERN DVD-RW  MRX-270 1.25");

    // A mode switch silences the drive for switch_ms on the platform clock.
    std::memcpy(buffer, "HALVERN MRX-K910", 16);
    ASSERT_TRUE(PassThrough(drive, block, {0x3B, 4, 0xFF, 0, 0, 0, 0, 1, 0}, buffer, 256, false));
    EXPECT_EQ(block.Spt.ScsiStatus, 0);
    // At 1499 ms the drive is still silent and the INQUIRY is not delivered; one more millisecond,
    // 1500 in all, lets the next one through.
    Sleep(1499);
    EXPECT_FALSE(PassThrough(drive, block, {0x12, 0, 0, 0, 96}, buffer, 96, true));
    Sleep(1);
    EXPECT_TRUE(PassThrough(drive, block, {0x12, 0, 0, 0, 96}, buffer, 96, true));
    CloseHandle(drive);

    // The mapped target is shared, so it outlives the closed handle and its log can still be read.
    auto* target = dynamic_cast<devices::SimulatedDriveTarget*>(devices::MappedTarget('E').get());
    ASSERT_NE(target, nullptr);
    const auto log = target->CommandLog();
    // Five entries: TEST UNIT READY, INQUIRY and the WRITE BUFFER at time 0, the undelivered
    // INQUIRY at 1499, then the delivered one.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[2].timeMs, 0u);
    EXPECT_FALSE(log[3].delivered);
    EXPECT_EQ(log[3].timeMs, 1499u);
    EXPECT_TRUE(log[4].delivered);
}

TEST_F(SimTarget, OpenCapabilitiesAndAddressFollowTheProfile) {
    struct {
        const char* profile;
        bool opens, capabilities, address;
    } cases[] = {
        {R"({"open":"ok"})", true, true, true},
        {R"({"open":"fail"})", false, false, false},
        {R"({"open":"caps_fail"})", true, false, true},
        {R"({"open":"address_fail"})", true, true, false},
    };
    for (const auto& c : cases) {
        auto target = Make(c.profile);
        // GENERIC_READ | GENERIC_WRITE.
        auto handle = target->Open(0xC0000000u);
        EXPECT_EQ(handle != nullptr, c.opens) << c.profile;
        if (!handle) {
            continue;
        }
        IO_SCSI_CAPABILITIES capabilities{};
        SCSI_ADDRESS address{};
        EXPECT_EQ(handle->GetCapabilities(capabilities), c.capabilities) << c.profile;
        EXPECT_EQ(handle->GetAddress(address), c.address) << c.profile;
        // Media-change control succeeds whatever the "open" field says.
        EXPECT_TRUE(handle->ControlMediaChange(true));
        EXPECT_TRUE(handle->ControlMediaChange(false));
    }
}

TEST_F(SimTarget, AddressComesFromTheProfile) {
    auto handle = Make(R"({"address":{"port":3,"path":1,"target":2,"lun":0}})")->Open(0);
    ASSERT_NE(handle, nullptr);
    SCSI_ADDRESS address{};
    ASSERT_TRUE(handle->GetAddress(address));
    // sizeof SCSI_ADDRESS: a 4-byte Length plus four 1-byte fields.
    EXPECT_EQ(address.Length, 8u);
    EXPECT_EQ(address.PortNumber, 3);
    EXPECT_EQ(address.PathId, 1);
    EXPECT_EQ(address.TargetId, 2);
    EXPECT_EQ(address.Lun, 0);
}

TEST_F(SimTarget, SenseIsCutToTheRoomGiven) {
    auto handle = Make("{}")->Open(0xC0000000u);
    const std::uint8_t cdb[12] = {0x00};
    std::uint8_t sense[8];
    const devices::ScsiRequest request{
        cdb, 12, devices::DataDirection::None, nullptr, 0, 2, sense, sizeof sense};
    const auto outcome = handle->Execute(request);
    EXPECT_TRUE(outcome.delivered);
    EXPECT_EQ(outcome.status, 2);
    // The model makes 18 bytes of sense, but only the 8 given bytes are filled, and senseLength
    // reports those 8.
    EXPECT_EQ(outcome.senseLength, 8);
    EXPECT_EQ(sense[0], 0x70);
    EXPECT_EQ(sense[2], 0x06);
}

TEST_F(SimTarget, BadProfileOrStateIsOneLine) {
    std::string error;
    const std::string profile = WriteProfile(R"({"kernel_state":"x"})");
    EXPECT_EQ(devices::MakeSimulatedDriveTarget(profile, error), nullptr);
    // The error starts with the profile's path and names the field and its allowed range.
    EXPECT_EQ(error, profile + ": field 'kernel_state': expected a number 0..255");

    std::ofstream(folder_.Path() / "state.json") << "[]";
    EXPECT_EQ(devices::MakeSimulatedDriveTarget(WriteProfile(R"({"state":"state.json"})"), error),
              nullptr);
    // An array is rejected where the state file must hold an object.
    EXPECT_EQ(error, (folder_.Path() / "state.json").string() +
                         ": expected a JSON object (a simulated drive's state)");
}

}  // namespace
