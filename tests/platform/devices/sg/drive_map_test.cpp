/*
 * Tests how drive-map text made of LETTER=TARGET items becomes one target per drive letter, and
 * how the map is installed and queried. TargetMakers is passed in, so the fake makers decide which
 * profiles and device paths succeed and what warning each target carries. With null text, the map
 * follows the system drive list from D instead. InstallDriveMap then serves MappedTarget and
 * DriveStartupWarnings until ClearDriveMap empties both.
 */
#include "platform/devices/drive_map.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/devices/sg/drive_nodes.h"
#include "tests/platform/devices/fake_device_target.h"
#include "tests/support/program_run.h"

namespace {

using namespace platform::devices;

// Simulated profiles fail when their name says "bad"; real drives exist as /dev/sr0 and /dev/sg1.
std::unique_ptr<DeviceTarget> FakeSimulated(const std::string& profile, std::string& error) {
    // Any profile name containing "bad" fails with a fixed parser-style message, which lets the
    // tests check that BuildDriveMap puts the item in front of it.
    if (profile.find("bad") != std::string::npos) {
        error = "line 3: unknown field 'colour'";
        return nullptr;
    }
    return std::make_unique<devicetest::FakeDeviceTarget>(
        std::make_shared<devicetest::FakeDriveState>());
}

std::unique_ptr<DeviceTarget> FakeScsiGeneric(const std::string& path, std::string& error) {
    // Accepts /dev/sr0 and /dev/sg1 exactly, plus any path containing "/sr0" or "/sr1". The
    // substring test also lets ".../sr10" through, while ".../sr2" is refused.
    if (path != "/dev/sr0" && path != "/dev/sg1" && path.find("/sr1") == std::string::npos &&
        path.find("/sr0") == std::string::npos) {
        error = "no such device";
        return nullptr;
    }
    auto state = std::make_shared<devicetest::FakeDriveState>();
    // Each device target made here carries a warning naming its path, which DriveStartupWarnings
    // reports for its drive.
    state->warning = "warning for " + path;
    return std::make_unique<devicetest::FakeDeviceTarget>(state);
}

// The third maker lists no system drives, so null text would map nothing.
const TargetMakers kFakeMakers{FakeSimulated, FakeScsiGeneric,
                               [] { return std::vector<SystemDrive>{}; }};

// The mapped letters of a map, in order ("DE").
std::string Letters(const DriveMap& map) {
    std::string letters;
    for (std::size_t i = 0; i < map.targets.size(); ++i) {
        if (map.targets[i]) {
            letters += static_cast<char>('A' + i);
        }
    }
    return letters;
}

TEST(DriveMapTest, ParsesItemsAndNamesTheFaultyOne) {
    // The item is 100007 characters long; the error quotes its first 64 ("D=/dev/" plus 57 's')
    // followed by "...".
    const std::string kLongItem = "D=/dev/" + std::string(100000, 's');
    struct Case {
        const char* name;
        const char* text;
        const char* letters;
        std::string error;
    };
    // Items are numbered from 1, empty ones included. Letters are accepted in lower case and
    // reported in upper case, and only C to Y may be mapped. Any error leaves the map with no
    // letters, even when earlier items were made.
    const Case cases[] = {
        {"a simulated and a real drive", "D=sim:a.json,E=/dev/sr0", "DE", ""},
        {"blanks around items, lower-case letter", " e = /dev/sg1 , D=sim:a.json ", "DE", ""},
        {"empty text: no drive at all", "", "", ""},
        {"a missing device", "D=sim:a.json,E=/dev/sr9", "",
         "VELM_DRIVES, item 2 'E=/dev/sr9': no such device"},
        {"a bad profile", "D=sim:bad.json", "",
         "VELM_DRIVES, item 1 'D=sim:bad.json': line 3: unknown field 'colour'"},
        {"no equals sign", "D", "", "VELM_DRIVES, item 1 'D': expected LETTER=TARGET"},
        {"two letters", "DE=/dev/sr0", "",
         "VELM_DRIVES, item 1 'DE=/dev/sr0': the drive letter must be one letter C to Y"},
        {"not a letter", "4=/dev/sr0", "",
         "VELM_DRIVES, item 1 '4=/dev/sr0': the drive letter must be one letter C to Y"},
        {"letter A is never searched", "A=sim:a.json", "",
         "VELM_DRIVES, item 1 'A=sim:a.json': drive letter A is never searched for drives (use C "
         "to Y)"},
        {"letter z is never searched", "D=/dev/sr0, z=/dev/sr0", "",
         "VELM_DRIVES, item 2 'z=/dev/sr0': drive letter Z is never searched for drives (use C "
         "to Y)"},
        {"the first and the last letter", "C=sim:a.json,Y=/dev/sr0", "CY", ""},
        {"a long item is quoted short", kLongItem.c_str(), "",
         "VELM_DRIVES, item 1 'D=/dev/" + std::string(57, 's') + "...': no such device"},
        {"a letter twice", "D=/dev/sr0,d=/dev/sg1", "",
         "VELM_DRIVES, item 2 'd=/dev/sg1': drive D is mapped twice"},
        {"a relative path", "D=dev/sr0", "",
         "VELM_DRIVES, item 1 'D=dev/sr0': unknown target (use sim:PROFILE.json, replay:FILE or an "
         "absolute "
         "device path)"},
        {"an empty item", "D=/dev/sr0,,E=/dev/sg1", "", "VELM_DRIVES, item 2 '': empty item"},
        {"a trailing comma", "D=/dev/sr0,", "", "VELM_DRIVES, item 2 '': empty item"},
        {"sim without a profile", "D=sim:", "",
         "VELM_DRIVES, item 1 'D=sim:': no profile file after 'sim:'"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        DriveMap map;
        std::string error;
        bool built = BuildDriveMap(row.text, map, error, kFakeMakers);
        EXPECT_EQ(built, row.error.empty());
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(Letters(map), row.letters);
    }
}

TEST(DriveMapTest, UnsetMapsEverySrNodeInNumberOrderFromD) {
    testsupport::TempFolder dev("drive_map_dev");
    // Only srN names with digits count; sg0, srx, sr and sda are written so that their skipping is
    // checked.
    for (const char* name : {"sr10", "sr0", "sr2", "sr1", "sg0", "srx", "sr", "sda"}) {
        dev.Write(name, "");
    }
    std::string folder = dev.Path().string();
    // Nodes come back in numeric order, so sr10 follows sr2 and not sr1.
    EXPECT_EQ(sg::ListOpticalDriveNodes(folder),
              (std::vector<std::string>{folder + "/sr0", folder + "/sr1", folder + "/sr2",
                                        folder + "/sr10"}));

    // The fake makes sr0, sr1 and sr10 (its name holds "/sr1") and refuses sr2: the letters stay
    // with the nodes, and the refused one is told at start.
    TargetMakers makers = kFakeMakers;
    // Letters are given from D in node order: sr0 D, sr1 E, sr2 F, sr10 G. sr2 is refused, so F
    // stays empty and sr10 keeps G, giving "DEG" and one warning for F.
    makers.systemDrives = [&folder] { return sg::OpticalDrivesFromD(folder); };
    DriveMap map;
    std::string error;
    ASSERT_TRUE(BuildDriveMap(nullptr, map, error, makers));
    EXPECT_EQ(Letters(map), "DEG");
    EXPECT_EQ(map.warnings,
              std::vector<std::string>{"drive F (" + folder + "/sr2) is left out: no such device"});

    // A folder that does not exist yields no drives, and the build still succeeds.
    makers.systemDrives = [&folder] { return sg::OpticalDrivesFromD(folder + "/missing"); };
    DriveMap none;
    ASSERT_TRUE(BuildDriveMap(nullptr, none, error, makers));
    EXPECT_EQ(Letters(none), "");
}

TEST(DriveMapTest, StartupWarningsNameTheirDrive) {
    DriveMap map;
    std::string error;
    ASSERT_TRUE(BuildDriveMap("E=/dev/sr0,D=sim:a.json", map, error, kFakeMakers));
    // Added by hand to show that map warnings are listed before target warnings. D's simulated
    // target has no warning, so only E's appears, with "drive E: " in front.
    map.warnings.push_back("drive F (/dev/sr2) is left out: no such device");
    InstallDriveMap(std::move(map));
    EXPECT_EQ(DriveStartupWarnings(),
              (std::vector<std::string>{"drive F (/dev/sr2) is left out: no such device",
                                        "drive E: warning for /dev/sr0"}));
    // Lookup ignores case, so 'e' finds E; F was never mapped.
    EXPECT_NE(MappedTarget('e'), nullptr);
    EXPECT_EQ(MappedTarget('F'), nullptr);
    // Clearing removes both the targets and the warnings.
    ClearDriveMap();
    EXPECT_TRUE(DriveStartupWarnings().empty());
    EXPECT_EQ(MappedTarget('E'), nullptr);
}

}  // namespace
