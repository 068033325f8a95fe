/*
 * Tests the firmware image generator: where MakeFirmwareImage puts each header field, that its
 * body is repeatable and unaffected by the size, how file names follow from version and kind,
 * which field lengths are refused, and how WriteFirmwareFile and the make-firmware command report
 * paths and failures. Header fields are compared as hex text over fixed byte ranges. The command
 * tests run the built tool from VELM_BINARY_DIR through popen, read the first line it prints, and
 * check its exit status.
 */
#include "tools/firmware_generator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/hex_text.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::HexText;

// A file that cannot be opened reads as an empty vector, so a comparison fails instead of the test
// throwing.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Expected values are lowercase hex text of the image's bytes, one string for each field's byte
// range.
struct HeaderCase {
    const char* name;
    tools::FirmwareFileFields fields;
    std::size_t size;
    const char* version;    // bytes 144..147
    const char* hardware;   // bytes 176..183
    const char* primary;    // bytes 208..215
    const char* secondary;  // bytes 240..247
    const char* kind;       // byte 272
};

// The first case gives no fields, so its row shows what the defaults produce, a 1048576-byte
// image; kind 'K' brings the size down to 65536.
const HeaderCase kHeaderCases[] = {
    {"DefaultsFitTheSimulatedDrive",
     {},
     1048576,
     "312e3330",
     "4d52583237304857",
     "48616c7665726e20",
     "2020202020202020",
     "4e"},
    {"KernelImageIs64KiB",
     {.version = "1.28", .kind = 'K', .primaryVendor = "TOLVEX"},
     65536,
     "312e3238",
     "4d52583237304857",
     "544f4c5645582020",
     "2020202020202020",
     "4b"},
    {"ShortVendorsArePaddedWithBlanks",
     {.version = "2.05",
      .hardwareVersion = "HW000001",
      .primaryVendor = "ULMOR",
      .secondaryVendor = "KERA"},
     1048576,
     "322e3035",
     "4857303030303031",
     "554c4d4f52202020",
     "4b45524120202020",
     "4e"},
};

class GeneratorHeader : public ::testing::TestWithParam<HeaderCase> {};

// Each field is checked at its fixed offset, so a field written one byte off fails here.
TEST_P(GeneratorHeader, PutsEachFieldAtItsOffset) {
    const HeaderCase& c = GetParam();
    const std::vector<std::uint8_t> image = tools::MakeFirmwareImage(c.fields);
    ASSERT_EQ(image.size(), c.size);
    EXPECT_EQ(HexText(image.data() + 144, 4), c.version);
    EXPECT_EQ(HexText(image.data() + 176, 8), c.hardware);
    EXPECT_EQ(HexText(image.data() + 208, 8), c.primary);
    EXPECT_EQ(HexText(image.data() + 240, 8), c.secondary);
    EXPECT_EQ(HexText(image.data() + 272, 1), c.kind);
}

// The name function turns each case's name into the test's name, so a failure says which row
// broke.
INSTANTIATE_TEST_SUITE_P(Cases, GeneratorHeader, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeneratorBody, IsDeterministicAndDiffersBetweenVersions) {
    tools::FirmwareFileFields older{.version = "1.20"};
    tools::FirmwareFileFields newer{.version = "1.30"};
    const auto first = tools::MakeFirmwareImage(newer);
    EXPECT_EQ(first, tools::MakeFirmwareImage(newer));
    const auto other = tools::MakeFirmwareImage(older);
    // Bytes 320 to 383 differ between versions, so the version feeds into the body as well as the
    // header.
    EXPECT_NE(HexText(first.data() + 320, 64), HexText(other.data() + 320, 64));
    // The body is not a constant run that would hide a misplaced piece.
    EXPECT_NE(HexText(first.data() + 32768, 16), HexText(first.data() + 65536, 16));
}

// The size only cuts or extends the image: a 200-byte file is the first 200 bytes of the default
// image, and a longer file starts with the whole default image.
TEST(GeneratorBody, SizeCutsOrExtendsTheSameBytes) {
    const auto whole = tools::MakeFirmwareImage({});
    const auto shortFile = tools::MakeFirmwareImage({.size = 200});
    ASSERT_EQ(shortFile.size(), 200u);
    EXPECT_TRUE(std::equal(shortFile.begin(), shortFile.end(), whole.begin()));
    const auto longFile = tools::MakeFirmwareImage({.size = 1048576 + 10});
    ASSERT_EQ(longFile.size(), 1048586u);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), longFile.begin()));
}

// Only versions of the form digit, dot, two digits give a name, and the dot is dropped from the
// extension; kind 'K' puts 0 where the default kind puts 1.
TEST(GeneratorNames, FollowTheNamingScheme) {
    EXPECT_EQ(tools::NormalFirmwareFileName("1.30"), "Q47AB1CD.130");
    EXPECT_EQ(tools::NormalFirmwareFileName("1.3x"), "");
    EXPECT_EQ(tools::NormalFirmwareFileName("130"), "");
    EXPECT_EQ(tools::DefaultFirmwareFileName({.version = "1.28", .kind = 'K'}), "Q47AB0CD.128");
    EXPECT_EQ(tools::DefaultFirmwareFileName({.version = "1.28"}), "Q47AB1CD.128");
}

// An empty string means the fields are accepted. Version and hardware must have exactly 4 and 8
// characters, the vendors at most 8.
TEST(GeneratorFields, RejectsFieldsOfTheWrongLength) {
    EXPECT_EQ(tools::CheckFirmwareFileFields({}), "");
    EXPECT_EQ(tools::CheckFirmwareFileFields({.version = "1.3"}),
              "version '1.3': expected 4 characters");
    EXPECT_EQ(tools::CheckFirmwareFileFields({.hardwareVersion = "MRX270"}),
              "hardware 'MRX270': expected 8 characters");
    EXPECT_EQ(tools::CheckFirmwareFileFields({.primaryVendor = "HALVERN-X"}),
              "primary 'HALVERN-X': expected at most 8 characters");
    EXPECT_EQ(tools::CheckFirmwareFileFields({.secondaryVendor = "123456789"}),
              "secondary '123456789': expected at most 8 characters");
}

TEST(GeneratorFile, WritesTheImageUnderItsSchemeName) {
    testsupport::TempFolder folder;
    std::string error;
    const std::string path =
        tools::WriteFirmwareFile({.kind = 'K'}, folder.Path().string(), "", error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(path, (folder.Path() / "Q47AB0CD.130").string());
    EXPECT_EQ(ReadAll(path), tools::MakeFirmwareImage({.kind = 'K'}));
}

// On failure the path comes back empty and the reason goes into error; the second call overwrites
// the first message.
TEST(GeneratorFile, ReportsWhatCannotBeWritten) {
    testsupport::TempFolder folder;
    std::string error;
    EXPECT_EQ(tools::WriteFirmwareFile({.version = "x.yz"}, folder.Path().string(), "", error), "");
    EXPECT_EQ(error, "version 'x.yz' is not of the form 1.30: give a file name");
    const std::string missing = (folder.Path() / "missing").string();
    EXPECT_EQ(tools::WriteFirmwareFile({}, missing, "", error), "");
    // The message ends in the system's own text for the failed create, here the missing folder.
    EXPECT_EQ(error, missing + "/Q47AB1CD.130: cannot create (No such file or directory)");
}

TEST(MakeFirmwareTool, PrintsThePathItWrote) {
    testsupport::TempFolder folder;
    // --name takes the place of the scheme's name, and --size sets the file's length.
    const std::string command = std::string(VELM_BINARY_DIR) +
                                "/tools/make-firmware --version 1.28 --primary TOLVEX "
                                "--size 4096 --name Q47XY1ZZ.128 --dir " +
                                folder.Path().string();
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    // fgets returns null if the tool printed nothing, which would otherwise leave line empty and
    // hide the cause.
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    // pclose gives the tool's wait status, and 0 means it exited with status 0.
    EXPECT_EQ(::pclose(pipe), 0);
    const std::filesystem::path expected = folder.Path() / "Q47XY1ZZ.128";
    EXPECT_EQ(std::string(line), expected.string() + "\n");
    const auto bytes = ReadAll(expected);
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(HexText(bytes.data() + 208, 8), "544f4c5645582020");
}

TEST(MakeFirmwareTool, RefusesABadOptionWithStatus2) {
    // 2>&1 sends the tool's error message into the pipe so the test can read it.
    const std::string command =
        std::string(VELM_BINARY_DIR) + "/tools/make-firmware --version 1.30 --kind X 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    const int status = ::pclose(pipe);
    EXPECT_EQ(std::string(line), "make-firmware: --kind 'X': use N or K\n");
    // WEXITSTATUS takes the exit code out of the wait status that pclose returns.
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
