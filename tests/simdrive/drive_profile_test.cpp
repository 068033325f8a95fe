/*
 * Checks the drive profile parser. A table of bad profiles pins the exact error text, which names
 * the file, the dotted or indexed field path and the fault. Other tests check the defaults of an
 * empty profile and the fields of a fault rule. The last test checks how LoadDriveProfile resolves
 * a relative state path against the profile's folder and how it reports paths it cannot read.
 * ParseDriveProfile takes the text, a display name and a base folder, fills the profile and the
 * error, and returns whether it succeeded.
 */
#include "simdrive/drive_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

// An empty error means the JSON must parse without any message.
struct ProfileErrorCase {
    const char* name;
    std::string json;
    std::string error;
};

// Shows only the case name when a parameter fails, so the JSON text, which can be 100000
// characters long, stays out of the output.
void PrintTo(const ProfileErrorCase& c, std::ostream* out) {
    *out << c.name;
}

// Shared message for any bad `fail` value. A bad text value gets ", not '...'" appended; an object
// of the wrong kind gets no suffix.
const std::string kFail =
    "expected a sense triple \"kk/aa/qq\", \"status\", \"ioctl\" or {\"short\":N}";

// Number errors quote the allowed range and add the bad value, except when that value was text or
// a fraction. Hex fields need exactly two digits per byte (product 16 bytes = 32 digits,
// hardware_version 8 = 16), and a bad digit gives the same message as a wrong length.
// hardware_version, secondary_vendor and revision need exact lengths, while vendor allows up to 8.
// Values and field names longer than 64 characters are quoted as their first 64 plus "...", while
// the count reports the full length.
const ProfileErrorCase kProfileErrors[] = {
    {"NotJson", "{\n  \"vendor\": \"HALVERN\",\n  oops\n}",
     "drive.json: not valid JSON (line 3, column 3)"},
    {"NumberPastADouble", R"({"restart_ms":5555e5555})",
     "drive.json: not valid JSON (a number too large)"},
    {"NotAnObject", "[1,2]", "drive.json: expected a JSON object of profile fields"},
    {"UnknownField", R"({"colour":"red"})", "drive.json: field 'colour': unknown field"},
    {"NumberTooLarge", R"({"kernel_state":256})",
     "drive.json: field 'kernel_state': expected a number 0..255, not 256"},
    {"NegativeNumber", R"({"restart_ms":-1})",
     "drive.json: field 'restart_ms': expected a number 0..600000, not -1"},
    {"NumberAsText", R"({"kernel_state":"188"})",
     "drive.json: field 'kernel_state': expected a number 0..255"},
    {"FractionalNumber", R"({"inquiry_length":36.5})",
     "drive.json: field 'inquiry_length': expected a number 0..255"},
    {"InfoLengthPastTheBlock", R"({"info_length":49})",
     "drive.json: field 'info_length': expected a number 0..48, not 49"},
    {"FlagAsText", R"({"kernel_mode":"yes"})",
     "drive.json: field 'kernel_mode': expected true or false"},
    {"VendorTooLong", R"({"vendor":"HALVERN-X"})",
     "drive.json: field 'vendor': 'HALVERN-X' has 9 characters, expected at most 8"},
    {"ProductFromSixteenBytesOfHexIsAccepted",
     R"({"product":{"hex":"4d52582d323730202020202020202020"}})", ""},
    {"ProductHexOneByteShort", R"({"product":{"hex":"4d52582d3237302020202020202020"}})",
     "drive.json: field 'product': expected 16 bytes of hex (32 digits)"},
    {"HexWithBadDigit", R"({"hardware_version":{"hex":"4d52583237304g57"}})",
     "drive.json: field 'hardware_version': expected 8 bytes of hex (16 digits)"},
    {"HexObjectWithOtherKeys", R"({"primary_vendor":{"hex":"00","text":"x"}})",
     "drive.json: field 'primary_vendor': expected a string or {\"hex\":\"...\"}"},
    {"HardwareFieldIsNotPadded", R"({"hardware_version":"MRX270H"})",
     "drive.json: field 'hardware_version': 'MRX270H' has 7 characters, expected 8"},
    {"SecondaryVendorIsNotPadded", R"({"secondary_vendor":""})",
     "drive.json: field 'secondary_vendor': '' has 0 characters, expected 8"},
    {"RevisionOfThreeCharacters", R"({"revision":"1.2"})",
     "drive.json: field 'revision': '1.2' has 3 characters, expected 4"},
    {"UnknownDiscState", R"({"disc":"open"})",
     "drive.json: field 'disc': expected one of none, loaded, becoming_ready"},
    {"OtherNoDiscSense", R"({"no_disc_sense":"02/3a/01"})",
     "drive.json: field 'no_disc_sense': expected one of 02/3a/00, 02/04/02"},
    {"UnknownOpenBehaviour", R"({"open":"slow"})",
     "drive.json: field 'open': expected one of ok, fail, caps_fail, address_fail"},
    {"UnknownAddressField", R"({"address":{"port":1,"bus":0}})",
     "drive.json: field 'address.bus': unknown field (use port, path, target, lun)"},
    {"AddressOutOfRange", R"({"address":{"lun":256}})",
     "drive.json: field 'address.lun': expected a number 0..255, not 256"},
    {"UnknownAdapterField", R"({"adapter":{"max_bytes":65536}})",
     "drive.json: field 'adapter.max_bytes': unknown field (use max_transfer, max_pages, "
     "alignment_mask)"},
    {"EmptyStatePath", R"({"state":""})",
     "drive.json: field 'state': expected a file path, not an empty text"},
    {"FaultsNotAList", R"({"faults":{"cmd":"any"}})",
     "drive.json: field 'faults': expected a list of rules"},
    {"BadSenseTriple", R"({"faults":[{"fail":"status"},{"fail":"4/8/1"}]})",
     "drive.json: field 'faults[1].fail': " + kFail + ", not '4/8/1'"},
    {"SenseTripleWithLetters", R"({"faults":[{"fail":"0x/08/01"}]})",
     "drive.json: field 'faults[0].fail': " + kFail + ", not '0x/08/01'"},
    {"RuleWithoutFailure", R"({"faults":[{"cmd":"inquiry"}]})",
     "drive.json: field 'faults[0].fail': missing (every rule says how the command fails)"},
    {"UnknownCommand", R"({"faults":[{"cmd":"read","fail":"ioctl"}]})",
     "drive.json: field 'faults[0].cmd': expected one of inquiry, test_unit_ready, read_buffer, "
     "write_buffer, any"},
    {"NegativeShort", R"({"faults":[{"fail":{"short":-1}}]})",
     "drive.json: field 'faults[0].fail.short': expected a number 0..16777215, not -1"},
    {"FailObjectOfOtherKind", R"({"faults":[{"fail":{"long":1}}]})",
     "drive.json: field 'faults[0].fail': " + kFail},
    {"OffsetPastTwentyFourBits", R"({"faults":[{"offset":16777216,"fail":"ioctl"}]})",
     "drive.json: field 'faults[0].offset': expected a number 0..16777215, not 16777216"},
    {"HugeValueIsQuotedShort", R"({"revision":")" + std::string(100000, '7') + R"("})",
     "drive.json: field 'revision': '" + std::string(64, '7') +
         "...' has 100000 characters, expected 4"},
    {"HugeFieldNameIsQuotedShort", R"({")" + std::string(100000, 'k') + R"(":1})",
     "drive.json: field '" + std::string(64, 'k') + "...': unknown field"},
    {"UnknownRuleField", R"({"faults":[{"fail":"ioctl","times":2}]})",
     "drive.json: field 'faults[0].times': unknown field (use cmd, buffer, mode, offset, skip, "
     "count, fail)"},
};

// Has no state of its own; each case brings its JSON and its expected message.
class ProfileErrors : public ::testing::TestWithParam<ProfileErrorCase> {};

TEST_P(ProfileErrors, NameTheFileTheFieldAndTheFault) {
    const ProfileErrorCase& c = GetParam();
    simdrive::DriveProfile profile;
    std::string error;
    // The parse must succeed exactly when no error is expected. The check that follows also
    // requires the error text to stay empty on success.
    EXPECT_EQ(simdrive::ParseDriveProfile(c.json, "drive.json", "/profiles", profile, error),
              c.error.empty());
    EXPECT_EQ(error, c.error);
}

// Names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Table, ProfileErrors, ::testing::ValuesIn(kProfileErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DriveProfile, EmptyProfileIsTheDocumentedDefaultDrive) {
    simdrive::DriveProfile profile;
    std::string error;
    // "{}" must parse; every field falls back to the default checked below.
    ASSERT_TRUE(simdrive::ParseDriveProfile("{}", "drive.json", "/profiles", profile, error));
    EXPECT_EQ(profile.restartMs, 2500u);
    EXPECT_EQ(profile.switchMs, 1500u);
    EXPECT_EQ(profile.inquiryLength, 96u);
    EXPECT_EQ(profile.infoLength, 48u);
    EXPECT_EQ(profile.address.port, 1);
    EXPECT_EQ(profile.open, simdrive::OpenBehaviour::Ok);
    EXPECT_TRUE(profile.unitAttention);
    EXPECT_TRUE(profile.statePath.empty());
}

TEST(DriveProfile, RuleFieldsAreRead) {
    simdrive::DriveProfile profile;
    std::string error;
    // Values such as skip and mode are validated; a mode that is left out stays empty rather than
    // zero. The fail text "04/08/01" becomes the sense triple {4, 8, 1}.
    ASSERT_TRUE(simdrive::ParseDriveProfile(
        R"({"faults":[{"cmd":"write_buffer","buffer":240,"offset":32768,"skip":0,"count":3,
                       "fail":"04/08/01"}]})",
        "drive.json", "/profiles", profile, error))
        << error;
    ASSERT_EQ(profile.faults.size(), 1u);
    const simdrive::FaultRule& rule = profile.faults[0];
    EXPECT_EQ(rule.command, simdrive::FaultCommand::WriteBuffer);
    EXPECT_EQ(rule.buffer, 240);
    EXPECT_FALSE(rule.mode.has_value());
    EXPECT_EQ(rule.offset, 32768u);
    EXPECT_EQ(rule.count, 3u);
    EXPECT_EQ(rule.kind, simdrive::FaultKind::Sense);
    EXPECT_EQ(rule.sense, (simdrive::SenseTriple{4, 8, 1}));
}

TEST(DriveProfile, RelativeStatePathLivesBesideTheProfile) {
    const testsupport::TempFolder scratch;
    const std::filesystem::path& folder = scratch.Path();
    const auto path = folder / "drive.json";
    // Writes a profile whose state path is relative, so the load must resolve it against the
    // folder that holds drive.json.
    std::ofstream(path) << R"({"state":"drive-state.json"})";
    simdrive::DriveProfile profile;
    std::string error;
    EXPECT_TRUE(simdrive::LoadDriveProfile(path.string(), profile, error)) << error;
    EXPECT_EQ(profile.statePath, (folder / "drive-state.json").string());

    // Absolute in the system's own form: "/var/tmp" has no drive on Windows.
    const std::string absolute = (folder / "elsewhere" / "absolute.json").string();
    // nlohmann::json escapes the path, so Windows backslashes survive the trip through the file.
    std::ofstream(path) << nlohmann::json{{"state", absolute}}.dump();
    EXPECT_TRUE(simdrive::LoadDriveProfile(path.string(), profile, error)) << error;
    EXPECT_EQ(profile.statePath, absolute);

    // A folder given as the profile path fails with its own message instead of a read error.
    EXPECT_FALSE(simdrive::LoadDriveProfile(folder.string(), profile, error));
    EXPECT_EQ(error, folder.string() + ": cannot read (a folder, not a file)");
    EXPECT_FALSE(simdrive::LoadDriveProfile((folder / "none.json").string(), profile, error));
    // A file that does not exist reports the system's error text after the path.
    EXPECT_EQ(error, (folder / "none.json").string() + ": cannot read (No such file or directory)");
}

}  // namespace
