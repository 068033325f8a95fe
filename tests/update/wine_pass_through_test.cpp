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

std::vector<std::string> Lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(WinePassThrough, UpdateReachesTheDriveByteForByte) {
    const fs::path link = DriveLink();
    if (link.empty()) {
        GTEST_SKIP() << "needs the Windows build under Wine with a CD-ROM device link on E:";
    }
    testsupport::TempFolder folder("wine_pass_through");
    const fs::path device = folder.Write("e-device", "");
    folder.Write("e.json", R"({"state": "e-state.json"})");
    fs::remove(link);
    fs::create_symlink(device, link);

    // No VELM_DRIVES: the drive is found among the system's own CD-ROM letters.
    const updatetest::UpdateRun run = updatetest::RunUpdate(
        folder, updatetest::RunSetup().Profile(nullptr).Env(
                    {{"VELM_DRIVES", ""},
                     {"VELM_CLOCK", "real"},
                     {"LD_PRELOAD", std::string(VELM_BINARY_DIR) + "/velm-sgio-preload.so"},
                     {"VELM_SGIO_FILE", device.string()},
                     {"VELM_SGIO_PROFILE", (folder.Path() / "e.json").string()},
                     {"VELM_SGIO_LOG", (folder.Path() / "e-commands.log").string()}}));
    ASSERT_EQ(run.program.exitStatus, 0) << run.program.standardError;

    EXPECT_NE(testsupport::FindLine(run.lines, "list insert 0 E: HALVERN DVD-RW  MRX-270 1.20"),
              run.lines.size());
    EXPECT_EQ(run.FinalLog(), updatetest::Log({118, 119, 121, 122, 126, 127, "1.30", 128, 129}));
    EXPECT_EQ(run.FinalLabel(), "1.30");
    run.ExpectPiecesFromFiles();

    // Wine answers the media-change control with "not supported"; the update goes on without it.
    std::vector<bool> mediaChange;
    for (const nlohmann::json& event : run.trace) {
        if (event.value("ev", "") == "mcn") {
            mediaChange.push_back(event.value("ok", true));
        }
    }
    EXPECT_EQ(mediaChange, (std::vector<bool>{false, false}));

    // The drive's own log took every piece with the file's bytes, and its state holds the image.
    const std::vector<std::uint8_t>& image = run.files.at("Q47AB1CD.130");
    const std::vector<std::string> log = Lines(folder.Path() / "e-commands.log");
    for (std::size_t offset = 0; offset < image.size(); offset += updatetest::kPiece) {
        char cdb[96];
        std::snprintf(cdb, sizeof cdb,
                      " 3b07f0%06zx008000000000 out 32768 -> good 32768 crc=", offset);
        const std::string line = cdb + updatetest::Crc32Hex(&image[offset], updatetest::kPiece);
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const std::string& entry) {
                                    return entry.find(line) != std::string::npos;
                                }),
                  1)
            << line;
    }
    std::optional<simdrive::DriveState> state;
    std::string error;
    ASSERT_TRUE(simdrive::LoadDriveState((folder.Path() / "e-state.json").string(), state, error))
        << error;
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->revision, "1.30");
    ASSERT_TRUE(state->normalImage.has_value());
    EXPECT_EQ(state->normalImage->size, image.size());
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", state->normalImage->crc32);
    EXPECT_EQ(crc, updatetest::Crc32Hex(image.data(), image.size()));
}

}  // namespace
