/*
 * Tests the report and reset of a simulated drive's saved state. A state is written with
 * SaveDriveState into the file a profile names, and the description is compared line for line;
 * reset must delete that file so the drive is described as a fresh one afterwards.
 */
#include "tools/sim_drive_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "simdrive/drive_state_file.h"
#include "tests/support/temp_folder.h"

namespace {

class SimDriveReport : public ::testing::Test {
  protected:
    // SetUp runs after folder_ is built, so the profile path lies inside this test's own temporary
    // folder.
    void SetUp() override { profile_ = (folder_.Path() / "drive.json").string(); }

    testsupport::TempFolder folder_;
    std::string profile_;
};

TEST_F(SimDriveReport, DescribesWhatTheStateFileHolds) {
    std::ofstream(profile_) << R"({"state":"state.json","vendor":"TOLVEX"})";
    simdrive::DriveState state;
    state.revision = "1.28";
    state.kernelMode = true;
    state.kernelState = 0xBC;
    std::string header(320, '\0');
    // A version with an unprintable fourth byte: the report must show it escaped as \x01 rather
    // than as a raw byte.
    header.replace(144, 4, "1.3\x01");
    state.normalImage = simdrive::StoredImage{1015808, 0xdeadbeef, header};
    std::string error;
    ASSERT_TRUE(simdrive::SaveDriveState((folder_.Path() / "state.json").string(), state, error));

    EXPECT_EQ(tools::DescribeSimulatedDrive(profile_, error),
              "profile:      " + profile_ + "\n" +
                  "state file:   " + (folder_.Path() / "state.json").string() + "\n" +
                  "identity:     TOLVEX  DVD-RW  MRX-270 \n"
                  "revision:     0000 (running its kernel only)\n"
                  "kernel state: 0xbc\n"
                  "normal image: 1015808 bytes written, crc32 deadbeef, header version "
                  "'1.3\\x01'\n"
                  "kernel image: none\n");

    ASSERT_TRUE(tools::ResetSimulatedDrive(profile_, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "state.json"));
    // Once the state file is gone the description falls back to revision 1.20.
    EXPECT_NE(tools::DescribeSimulatedDrive(profile_, error).find("revision:     1.20\n"),
              std::string::npos);
}

// Without a state field there is nothing to delete, and reset refuses with a reason.
TEST_F(SimDriveReport, ResetNeedsAStateField) {
    std::ofstream(profile_) << "{}";
    std::string error;
    EXPECT_FALSE(tools::ResetSimulatedDrive(profile_, error));
    EXPECT_EQ(error, profile_ + ": no 'state' field, so nothing is kept between runs");
}

}  // namespace
