/*
 * Checks that a drive given a state file keeps its firmware between runs. After an update or a
 * failed commit, a new drive loaded from the same file reports the kept revision and kernel state,
 * and it starts with a fresh power-on unit attention. It also checks the fields written to the
 * JSON, that saves go through temporary files that never remain, that leftover temporary files are
 * ignored, that a failed save fails the command that caused it, that a damaged file stops the
 * drive from being created, and that a revision containing a NUL byte reads back unchanged.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "sim_harness.h"
#include "simdrive/drive_state_file.h"
#include "tests/support/temp_folder.h"
#include "tools/firmware_generator.h"

namespace {

using simtest::Harness;

// Each test gets its own temporary folder. Profile() uses that folder as the base, so "state.json"
// resolves inside it.
class DriveState : public ::testing::Test {
  protected:
    simdrive::DriveProfile Profile(const std::string& extra = "") {
        simdrive::DriveProfile profile;
        std::string error;
        // `extra` is spliced in before the closing brace, so it must start with a comma.
        EXPECT_TRUE(simdrive::ParseDriveProfile(R"({"state":"state.json")" + extra + "}",
                                                "drive.json", folder_.Path().string(), profile,
                                                error))
            << error;
        return profile;
    }

    // Runs the updater's full sequence (readiness test, switch, 3000 ms, download, switch, 4000
    // ms) and returns the revision that INQUIRY reports afterwards.
    static std::string Update(Harness& h, const std::vector<std::uint8_t>& image) {
        h.TestUnitReady();
        h.ModeSwitch();
        h.now += 3000;
        h.WriteImage(0xF0, image);
        h.ModeSwitch();
        h.now += 4000;
        const auto inquiry = h.Inquiry();
        return std::string(inquiry.data.begin() + 32, inquiry.data.begin() + 36);
    }

    std::string StateText() {
        std::ifstream in(folder_.Path() / "state.json");
        // Reads the whole file; a file that is missing gives an empty string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The names in the folder, sorted, blank-separated.
    std::string FileNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& name : names) {
            // Puts a blank only between names, so the result has no leading or trailing space.
            text += (text.empty() ? "" : " ") + name;
        }
        return text;
    }

    testsupport::TempFolder folder_;
};

TEST_F(DriveState, SecondInstanceSeesTheRevisionWrittenByTheFirst) {
    const auto image = tools::MakeFirmwareImage({.version = "1.30"});
    {
        // The first harness goes out of scope before the second one is created, so the second one
        // reads only what the first one saved.
        Harness first(Profile());
        EXPECT_EQ(Update(first, image), "1.30");
        // An empty state error means every save during the update succeeded.
        EXPECT_EQ(first.drive->TakeStateError(), "");
    }
    Harness second(Profile());
    const auto inquiry = second.Inquiry();
    EXPECT_EQ(std::string(inquiry.data.begin() + 32, inquiry.data.begin() + 36), "1.30");
    EXPECT_EQ(second.TestUnitReady().Outcome(), "check 06/29/00");  // a new power-on

    const auto state = nlohmann::json::parse(StateText());
    EXPECT_EQ(state["revision"], "1.30");
    EXPECT_EQ(state["kernel_mode"], false);
    char crc[9];
    // The file stores the crc32 as eight lowercase hex digits.
    std::snprintf(crc, sizeof crc, "%08lx", ::crc32(0L, image.data(), image.size()));
    EXPECT_EQ(state["normal_image"]["crc32"], crc);
    EXPECT_EQ(state["normal_image"]["size"], 1048576);
    // The header is stored as hex text, so characters 288 to 295 are the four bytes at header
    // offset 144.
    EXPECT_EQ(state["normal_image"]["header"].get<std::string>().substr(288, 8),
              simtest::HexText("1.30"));
    EXPECT_EQ(FileNames(), "state.json") << "no temporary file is left behind";
}

TEST_F(DriveState, FailedCommitIsKeptAcrossRuns) {
    {
        Harness first(Profile());
        EXPECT_EQ(Update(first, tools::MakeFirmwareImage({.hardwareVersion = "OTHER-HW"})), "0000");
    }
    // The second run's profile says 1.20, but the state file wins, so the drive still runs its
    // kernel with state 0xBC.
    Harness second(Profile(R"(,"revision":"1.20")"));
    const auto inquiry = second.Inquiry();
    EXPECT_EQ(std::string(inquiry.data.begin() + 32, inquiry.data.begin() + 36), "0000");
    EXPECT_EQ(second.TestUnitReady().Outcome(), "check 06/29/00");
    EXPECT_EQ(second.ReadBuffer(0xB0, 2, 0xFFF8, 16).Moved().substr(0, 2), "bc");
}

TEST_F(DriveState, LeftoverTemporaryFilesOfKilledRunsDoNotDisturbASave) {
    for (const char* name : {"state.json.tmp", "state.json.tmp.1.1"}) {
        // Puts torn temporary files in the folder under names that a save might choose.
        std::ofstream(folder_.Path() / name) << "{\"revision\":\"1.";
    }
    Harness h(Profile());
    EXPECT_EQ(Update(h, tools::MakeFirmwareImage({.version = "1.31"})), "1.31");
    EXPECT_EQ(h.drive->TakeStateError(), "");
    EXPECT_EQ(nlohmann::json::parse(StateText())["revision"], "1.31");
}

// Two drives on one state file (two programs on one profile) each write through a temporary file
// of their own: every save succeeds and the file always holds one whole state.
TEST_F(DriveState, SavesFromTwoWritersNeverMeetInOneTemporaryFile) {
    const std::string path = (folder_.Path() / "state.json").string();
    // Atomic because both writer threads increment it.
    std::atomic<int> failures{0};
    auto writer = [&](const char* revision) {
        simdrive::DriveState state;
        state.revision = revision;
        for (int i = 0; i < 200; ++i) {
            std::string error;
            // Each thread saves its own revision 200 times, and every save must succeed.
            if (!simdrive::SaveDriveState(path, state, error)) {
                ++failures;
                ADD_FAILURE() << error;
            }
        }
    };
    std::thread first(writer, "1.30");
    std::thread second(writer, "1.31");
    first.join();
    second.join();
    EXPECT_EQ(failures, 0);
    std::optional<simdrive::DriveState> loaded;
    std::string error;
    ASSERT_TRUE(simdrive::LoadDriveState(path, loaded, error)) << error;
    ASSERT_TRUE(loaded.has_value());
    // The file must hold one writer's whole state, never a mixture of the two.
    EXPECT_TRUE(loaded->revision == "1.30" || loaded->revision == "1.31") << loaded->revision;
    EXPECT_EQ(FileNames(), "state.json");
}

// A state that cannot be kept fails the command that changed it, so that no run believes in a
// firmware the next run will not find.
TEST_F(DriveState, StateThatCannotBeSavedFailsTheCommandThatChangedIt) {
    simdrive::DriveProfile profile = Profile();
    // Points the state file into a folder that does not exist, so any save fails.
    profile.statePath = (folder_.Path() / "missing" / "state.json").string();
    Harness h(profile);
    h.TestUnitReady();
    h.ModeSwitch();
    h.now += 3000;
    h.WriteImage(0xF0, tools::MakeFirmwareImage({}));
    // The committing switch fails with 04/44/00, while the earlier opening switch passed without
    // comment.
    EXPECT_EQ(h.ModeSwitch().Outcome(), "check 04/44/00");
    EXPECT_EQ(h.drive->TakeStateError(),
              profile.statePath + ": cannot save (No such file or directory)");
    // TakeStateError clears the error, so a second call returns empty.
    EXPECT_EQ(h.drive->TakeStateError(), "");
}

TEST_F(DriveState, DamagedStateFileStopsTheDriveFromStarting) {
    struct {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"TornText", "{\"revision\":\"1.", ": not valid JSON (line 1, column 16)"},
        {"NumberPastADouble", "{\"revision\":\"1.30\",\"kernel_state\":1e999}",
         ": not valid JSON (a number too large)"},
        {"NoRevision", "{\"kernel_mode\":true}", ": field 'revision': missing"},
        {"UnknownField", "{\"revision\":\"1.30\",\"colour\":1}", ": field 'colour': unknown field"},
        {"BadImage", "{\"revision\":\"1.30\",\"normal_image\":{\"size\":1}}",
         ": field 'normal_image': expected null or "
         "{\"size\":N,\"crc32\":\"...\",\"header\":\"...\"}"},
    };
    for (const auto& c : cases) {
        // Overwrites the same file for each case before creating a new drive.
        std::ofstream(folder_.Path() / "state.json") << c.text;
        std::string error;
        auto drive = simdrive::SimulatedDrive::Create(
            Profile(), [] { return 0; }, error);
        EXPECT_EQ(drive, nullptr) << c.name;
        // The error names the state file's path followed by the fault.
        EXPECT_EQ(error, (folder_.Path() / "state.json").string() + c.error) << c.name;
    }
}

TEST_F(DriveState, RevisionThatIsNotPrintableRoundTrips) {
    const std::string path = (folder_.Path() / "state.json").string();
    simdrive::DriveState state;
    // Passing the length keeps the trailing NUL in the string.
    state.revision = std::string("1.2\0", 4);
    // The three values are the size, the crc32 and the header text.
    state.kernelImage = simdrive::StoredImage{65536, 0x01020304, "K"};
    std::string error;
    ASSERT_TRUE(simdrive::SaveDriveState(path, state, error)) << error;
    std::optional<simdrive::DriveState> read;
    ASSERT_TRUE(simdrive::LoadDriveState(path, read, error)) << error;
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->revision, state.revision);
    ASSERT_TRUE(read->kernelImage.has_value());
    EXPECT_EQ(read->kernelImage->crc32, 0x01020304u);
    EXPECT_EQ(read->kernelImage->header, "K");
    // A normal image that was never set must stay absent after the round trip.
    EXPECT_FALSE(read->normalImage.has_value());
}

}  // namespace
