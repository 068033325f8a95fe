// The Windows build's own drive path, run under Wine: drive E: is a CD-ROM of the Wine prefix
// whose device file is answered by a simulated drive (velm-sgio-preload), so every command goes
// through the real CreateFileW and DeviceIoControl, Wine's pass-through and SG_IO. Runs only when
// the tests drive the Windows build (VELM_TEST_EMULATOR) in a prefix whose E: is such a drive.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "simdrive/drive_state_file.h"
#include "tests/support/scoped_env.h"
#include "tests/update/update_run.h"

namespace {

namespace fs = std::filesystem;

// The prefix's E: device link, or empty when the tests do not run the Windows build in one.
fs::path DriveLink() {
    const char* emulator = std::getenv("VELM_TEST_EMULATOR");
    const char* prefix = std::getenv("WINEPREFIX");
    if (emulator == nullptr || emulator[0] == '\0' || prefix == nullptr || prefix[0] == '\0') {
        return {};
    }
    const fs::path link = fs::path(prefix) / "dosdevices" / "e::";
    std::error_code error;
    return fs::is_symlink(link, error) ? link : fs::path();
}

class WinePassThrough : public testing::Test {
  protected:
    void SetUp() override {
        link_ = DriveLink();
        if (link_.empty()) {
            GTEST_SKIP() << "needs the Windows build under Wine with a CD-ROM device link on E:";
        }
    }

    // Puts a drive with profile behind E: and runs an update with the 1.30 file on the real
    // clock. drives is VELM_DRIVES; empty leaves it unset, so that the drive is found among the
    // system's own CD-ROM letters.
    updatetest::UpdateRun Run(const std::string& profile, const std::string& drives = "") {
        const fs::path device = folder_.Write("e-device", "");
        folder_.Write("e.json", profile);
        fs::remove(link_);
        fs::create_symlink(device, link_);
        return updatetest::RunUpdate(
            folder_, updatetest::RunSetup().Profile(nullptr).Env(
                         {{"VELM_DRIVES", drives},
                          {"VELM_CLOCK", "real"},
                          {"LD_PRELOAD", std::string(VELM_BINARY_DIR) + "/velm-sgio-preload.so"},
                          {"VELM_SGIO_FILE", device.string()},
                          {"VELM_SGIO_PROFILE", (folder_.Path() / "e.json").string()},
                          {"VELM_SGIO_LOG", (folder_.Path() / "e-commands.log").string()}}));
    }

    // The drive's own log: how many commands it took with this text in their line.
    int DriveLogCount(const std::string& text) const {
        std::ifstream in(folder_.Path() / "e-commands.log");
        int count = 0;
        for (std::string line; std::getline(in, line);) {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    std::optional<simdrive::DriveState> DriveState() const {
        std::optional<simdrive::DriveState> state;
        std::string error;
        EXPECT_TRUE(
            simdrive::LoadDriveState((folder_.Path() / "e-state.json").string(), state, error))
            << error;
        return state;
    }

    const testsupport::TempFolder& Folder() const { return folder_; }

  private:
    fs::path link_;
    testsupport::TempFolder folder_{std::string("wine_") +
                                    testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// The trace's "ok" of every event ev, in order.
std::vector<bool> Outcomes(const updatetest::UpdateRun& run, const std::string& ev) {
    std::vector<bool> outcomes;
    for (const nlohmann::json& event : run.trace) {
        if (event.value("ev", "") == ev) {
            outcomes.push_back(event.value("ok", false));
        }
    }
    return outcomes;
}

std::string PieceLogLine(std::size_t offset, const std::vector<std::uint8_t>& image) {
    char cdb[64];
    std::snprintf(cdb, sizeof cdb, " 3b07f0%06zx008000000000 out 32768 -> good 32768 crc=", offset);
    return cdb + updatetest::Crc32Hex(&image[offset], updatetest::kPiece);
}

TEST_F(WinePassThrough, UpdateReachesTheDriveByteForByte) {
    const updatetest::UpdateRun run = Run(R"({"state": "e-state.json"})");
    ASSERT_EQ(run.program.exitStatus, 0) << run.program.Ending();

    EXPECT_NE(testsupport::FindLine(run.lines, "list insert 0 E: HALVERN DVD-RW  MRX-270 1.20"),
              run.lines.size());
    EXPECT_EQ(run.FinalLog(), updatetest::Log({118, 119, 121, 122, 126, 127, "1.30", 128, 129}));
    EXPECT_EQ(run.FinalLabel(), "1.30");
    run.ExpectPiecesFromFiles();
    // The sense of the first two TEST UNIT READY came back through Wine: unit attention, no disc.
    std::vector<std::string> readiness;
    for (const nlohmann::json& event : run.trace) {
        if (event.value("ev", "") == "cmd" && event.value("cdb", "").starts_with("00")) {
            readiness.push_back(event.value("sense", ""));
        }
    }
    ASSERT_EQ(readiness.size(), 2u);
    EXPECT_TRUE(readiness[0].starts_with("700006")) << readiness[0];
    EXPECT_TRUE(readiness[1].starts_with("700002")) << readiness[1];
    // Wine answers the media-change control with "not supported"; the update goes on without it.
    EXPECT_EQ(Outcomes(run, "mcn"), (std::vector<bool>{false, false}));

    // The drive's own log took every piece with the file's bytes, and its state holds the image.
    const std::vector<std::uint8_t>& image = run.files.at("Q47AB1CD.130");
    for (std::size_t offset = 0; offset < image.size(); offset += updatetest::kPiece) {
        EXPECT_EQ(DriveLogCount(PieceLogLine(offset, image)), 1) << PieceLogLine(offset, image);
    }
    const std::optional<simdrive::DriveState> state = DriveState();
    ASSERT_TRUE(state.has_value() && state->normalImage.has_value());
    EXPECT_EQ(state->revision, "1.30");
    EXPECT_EQ(state->normalImage->size, image.size());
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", state->normalImage->crc32);
    EXPECT_EQ(crc, updatetest::Crc32Hex(image.data(), image.size()));
}

// The drive events without their times, which the real clock of a recording and the virtual one
// of its replay tell apart.
std::vector<nlohmann::json> Untimed(const updatetest::UpdateRun& run) {
    std::vector<nlohmann::json> events(
        run.trace.begin() + std::min<std::ptrdiff_t>(1, std::ssize(run.trace)), run.trace.end());
    for (nlohmann::json& event : events) {
        event.erase("t");
        event.erase("ms");
    }
    return events;
}

// The recording of an update through Wine's pass-through replays under Wine and on Linux (this
// build's velmtool): the same screens but for the file's path, and the same drive events.
TEST_F(WinePassThrough, ItsRecordingReplaysOnBothSystems) {
    const updatetest::UpdateRun recorded = Run(R"({"state": "e-state.json"})");
    ASSERT_EQ(recorded.program.exitStatus, 0) << recorded.program.Ending();
    ASSERT_FALSE(recorded.trace.empty());
    ASSERT_EQ(recorded.trace[0].value("system", ""), "Windows");
    const fs::path recording = Folder().Path() / "recorded.jsonl";
    fs::copy_file(Folder().Path() / "trace.jsonl", recording);
    for (const bool windows : {true, false}) {
        SCOPED_TRACE(windows ? "under Wine" : "on Linux");
        testsupport::ScopedEnv env;
        if (!windows) {
            env.Set("VELM_TEST_VELMTOOL", std::nullopt);
            env.Set("VELM_TEST_EMULATOR", std::nullopt);
        }
        const updatetest::UpdateRun replayed =
            updatetest::RunUpdate(Folder(), updatetest::RunSetup().Replaying(recording));
        ASSERT_EQ(replayed.program.exitStatus, 0) << replayed.program.Ending();
        EXPECT_EQ(replayed.program.standardError.find("replay of"), std::string::npos)
            << replayed.program.standardError;
        EXPECT_EQ(updatetest::WithoutFilePath(replayed.program.transcript),
                  updatetest::WithoutFilePath(recorded.program.transcript));
        EXPECT_EQ(Untimed(replayed), Untimed(recorded));
    }
}

// A piece the drive leaves unanswered fails Wine's DeviceIoControl, as a transport failure does
// on Windows: the update stops there and the drive keeps its old firmware. The drive is named in
// VELM_DRIVES by its device path, and answers INQUIRY with fewer bytes than asked for.
TEST_F(WinePassThrough, UnansweredPieceFailsTheCall) {
    const updatetest::UpdateRun run = Run(R"({"state": "e-state.json", "inquiry_length": 36,
        "faults": [{"cmd": "write_buffer", "buffer": 240, "offset": 131072, "count": 1,
                    "fail": "ioctl"}]})",
                                          "E=\\\\.\\E:");
    ASSERT_EQ(run.program.exitStatus, 0) << run.program.Ending();

    // The bytes moved come back from Wine's pass-through: the trace holds the 36 the drive sent.
    for (const nlohmann::json& event : run.trace) {
        if (event.value("ev", "") == "cmd" && event.value("cdb", "").starts_with("12")) {
            EXPECT_EQ(event.value("data", "").size(), 72u) << event.dump();
        }
    }

    EXPECT_EQ(run.FinalLog(), updatetest::Log({118, 119, 121,
                                               "\r\n  Unexpected error (the command could not "
                                               "be sent)"}));
    std::vector<std::string> pieces;
    for (const nlohmann::json& event : run.trace) {
        if (event.value("ev", "") == "cmd" && event.value("cdb", "").starts_with("3b07")) {
            pieces.push_back(event.value("cdb", "").substr(6, 6) +
                             (event.value("ok", false) ? "" : " failed"));
        }
    }
    EXPECT_EQ(pieces,
              (std::vector<std::string>{"000000", "008000", "010000", "018000", "020000 failed"}));
    const std::optional<simdrive::DriveState> state = DriveState();
    EXPECT_TRUE(!state.has_value() || state->revision == "1.20");
}

// A piece the drive took only in part comes back through Wine's pass-through as a count below
// the piece's length: the update stops there with the transfer error, and sends no further piece.
// The update itself got past the adapter's limits as Wine's own capabilities record gives them.
TEST_F(WinePassThrough, PieceTakenInPartStops) {
    const updatetest::UpdateRun run = Run(R"({"state": "e-state.json",
        "faults": [{"cmd": "write_buffer", "buffer": 240, "offset": 131072, "count": 1,
                    "fail": {"short": 8192}}]})");
    ASSERT_EQ(run.program.exitStatus, 0) << run.program.Ending();

    EXPECT_EQ(run.FinalLog(), updatetest::Log({118, 119, 121, 134}));
    std::vector<std::string> pieces;
    for (const nlohmann::json& event : run.trace) {
        if (event.value("ev", "") == "cmd" && event.value("cdb", "").starts_with("3b07")) {
            pieces.push_back(event.value("cdb", "").substr(6, 6));
        }
    }
    EXPECT_EQ(pieces, (std::vector<std::string>{"000000", "008000", "010000", "018000", "020000"}));
    const std::optional<simdrive::DriveState> state = DriveState();
    EXPECT_TRUE(!state.has_value() || state->revision == "1.20");
}

}  // namespace
