/*
 * Tests the three firmware compatibility checks against a simulated drive on letter E. StartDrive
 * writes a profile holding the drive's three eight-byte fields, starts the platform, allocates
 * transfer buffers and opens the drive. Each check asks the drive for its 48-byte information
 * block with READ BUFFER, then compares it with fields at fixed header offsets in a firmware file.
 * The device trace written to a file lets InfoReads count those requests. The tables show 10 for a
 * pass, 6 for a hardware mismatch and 5 for an unopenable file. A vendor mismatch gives a value
 * from 0 to 4, chosen by the drive's first vendor byte.
 */
#include "firmware/compatibility_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "firmware/firmware_layout.h"
#include "platform/startup.h"
#include "tests/support/hex_text.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_env.h"
#include "transport/scsi_drive.h"
#include "transport/transfer_buffers.h"

namespace {

namespace fs = std::filesystem;

// The READ BUFFER of the information block: mode 2, buffer 0xF1, offset 0, 48 bytes.
const std::string INFO_READ_CDB = "3c02f1000000000030000000";

using testsupport::HexBytes;
using testsupport::HexText;

// The three fields as hex text, eight bytes each.
struct Fields {
    std::string hardware;
    std::string primary;
    std::string secondary;
};

// Eight zero bytes as hex text, for a field that matches a drive returning no data.
const std::string ZEROS = "0000000000000000";
// The primary field begins with a letter that the table shows names no edition, and the secondary
// field is all blanks, which the checks treat as empty.
const Fields MAKERS_DRIVE = {HexText("MRX270HW"), HexText("Halvern "), HexText("        ")};

// A firmware file of the given length whose header holds the fields; other bytes are 0xA5, so
// that a field read past the end of a short file cannot pass for the file's own bytes.
std::string HeaderFileBytes(const Fields& fields, std::size_t length = FIRMWARE_HEADER_SIZE) {
    // The buffer is at least a header long, so every field can be written even for a short file.
    // The resize then drops bytes past length: at 200 bytes only the hardware field survives, and
    // at 0 the file is empty.
    std::string bytes(std::max(length, FIRMWARE_HEADER_SIZE), '\xA5');
    const auto put = [&](std::size_t offset, const std::string& hex) {
        const std::vector<std::uint8_t> field = HexBytes(hex);
        std::copy(field.begin(), field.end(), bytes.begin() + offset);
    };
    put(HEADER_HARDWARE_VERSION_OFFSET, fields.hardware);
    put(HEADER_PRIMARY_VENDOR_OFFSET, fields.primary);
    put(HEADER_SECONDARY_VENDOR_OFFSET, fields.secondary);
    bytes.resize(length);
    return bytes;
}

// A simulated drive on letter E, open for commands, with the transfer buffers allocated and a
// device trace written to a file.
class CompatibilityChecks : public testing::Test {
  protected:
    void StartDrive(const Fields& drive,
                    const nlohmann::json& extraProfile = nlohmann::json::object()) {
        // update() merges a row's extra keys (info_length, faults) into this profile and replaces
        // any key it repeats.
        nlohmann::json profile = {{"hardware_version", {{"hex", drive.hardware}}},
                                  {"primary_vendor", {{"hex", drive.primary}}},
                                  {"secondary_vendor", {{"hex", drive.secondary}}},
                                  {"unit_attention", false}};
        profile.update(extraProfile);
        m_trace = m_folder.Path() / "trace.jsonl";
        // The old trace is removed, so InfoReads counts only this drive's commands when a test
        // starts the drive more than once.
        fs::remove(m_trace);
        m_env.Set("VELM_DRIVES",
                  "E=" + testsupport::WriteSimProfile(m_folder, "drive.json", profile));
        m_env.Set("VELM_TRACE", m_trace.string());
        m_env.Set("VELM_CLOCK", "virtual");
        std::string error;
        ASSERT_TRUE(platform::StartPlatform(error)) << error;
        // This is set straight after the platform starts, so TearDown still stops it if a later
        // ASSERT returns early.
        m_started = true;
        // The buffers must exist before the drive is built, since ScsiDrive is given their
        // pointer.
        ASSERT_EQ(m_buffers.AllocTransferBuffers(), 0);
        m_drive = std::make_unique<ScsiDrive>(m_buffers.pTransferBuf());
        ASSERT_EQ(m_drive->OpenDrive('E'), 1);
    }

    // Tears down in the reverse of StartDrive's order: drive, buffers, platform. m_started makes a
    // second call do nothing, so a test may stop the drive in a loop and TearDown can follow
    // safely.
    void StopDrive() {
        if (m_started) {
            m_drive.reset();
            m_buffers.FreeTransferBuffers();
            platform::StopPlatform();
            m_started = false;
        }
    }

    void TearDown() override { StopDrive(); }

    // One check of the file at path, opened for it alone.
    int Check(CompatibilityCheck check, const std::string& path) {
        // A fresh, closed FirmwareFile makes the check open path itself, unlike
        // OneOpenFileServesEveryCheck, which reuses one.
        FirmwareFile file;
        return check(*m_drive, m_buffers.pTransferBuf(), file, path);
    }

    std::string WriteHeaderFile(const std::string& name, const Fields& fields,
                                std::size_t length = FIRMWARE_HEADER_SIZE) {
        return m_folder.Write(name, HeaderFileBytes(fields, length)).string();
    }

    // How many times the drive was asked for its information block so far.
    int InfoReads() const {
        // Reads the whole trace again on each call and counts every line carrying the
        // information-block CDB.
        std::ifstream trace(m_trace);
        std::string line;
        int count = 0;
        while (std::getline(trace, line)) {
            if (line.find("\"cdb\":\"" + INFO_READ_CDB + "\"") != std::string::npos) {
                ++count;
            }
        }
        return count;
    }

    testsupport::ScopedEnv m_env;
    testsupport::TempFolder m_folder{"firmware_checks"};
    fs::path m_trace;
    bool m_started = false;
    TransferBuffers m_buffers;
    std::unique_ptr<ScsiDrive> m_drive;
};

struct CheckCase {
    const char* name;
    Fields drive;
    Fields file;
    int hardware, primary, secondary;  // the results of the three checks
};

// The NUL row differs only in the last byte after three zeros and still gives 6, so the comparison
// does not stop at a zero byte. The edition rows show a primary mismatch gives 1 on a K drive, 2
// on a T drive and 0 on a G drive. Letters outside the table, lower case and zero all pass.
const CheckCase CHECK_CASES[] = {
    {"all three fields equal", MAKERS_DRIVE, MAKERS_DRIVE, 10, 10, 10},
    {"hardware differs in the last byte",
     MAKERS_DRIVE,
     {HexText("MRX270HX"), MAKERS_DRIVE.primary, MAKERS_DRIVE.secondary},
     6,
     10,
     10},
    {"hardware differs in the first byte",
     MAKERS_DRIVE,
     {HexText("NRX270HW"), MAKERS_DRIVE.primary, MAKERS_DRIVE.secondary},
     6,
     10,
     10},
    {"hardware with NUL bytes compared as bytes",
     {"4d52580000000000", MAKERS_DRIVE.primary, MAKERS_DRIVE.secondary},
     {"4d52580000000001", MAKERS_DRIVE.primary, MAKERS_DRIVE.secondary},
     6,
     10,
     10},
    {"primary differs in the last byte on a K drive",
     {MAKERS_DRIVE.hardware, HexText("KERA    "), MAKERS_DRIVE.secondary},
     {MAKERS_DRIVE.hardware, HexText("KERA   X"), MAKERS_DRIVE.secondary},
     10,
     1,
     10},
    {"a maker's file on a T drive",
     {MAKERS_DRIVE.hardware, HexText("TOLVEX  "), MAKERS_DRIVE.secondary},
     MAKERS_DRIVE,
     10,
     2,
     10},
    {"a T file on a G drive",
     {MAKERS_DRIVE.hardware, HexText("G       "), MAKERS_DRIVE.secondary},
     {MAKERS_DRIVE.hardware, HexText("TOLVEX  "), MAKERS_DRIVE.secondary},
     10,
     0,
     10},
    {"the maker's name begins with no edition letter",
     MAKERS_DRIVE,
     {MAKERS_DRIVE.hardware, HexText("TOLVEX  "), MAKERS_DRIVE.secondary},
     10,
     10,
     10},
    {"edition letter outside the table passes",
     {MAKERS_DRIVE.hardware, HexText("BOLT    "), MAKERS_DRIVE.secondary},
     MAKERS_DRIVE,
     10,
     10,
     10},
    {"lower-case edition letter passes",
     {MAKERS_DRIVE.hardware, HexText("tolvex  "), MAKERS_DRIVE.secondary},
     MAKERS_DRIVE,
     10,
     10,
     10},
    {"zero edition letter passes",
     {MAKERS_DRIVE.hardware, "00" + HexText("OLVEX  "), MAKERS_DRIVE.secondary},
     MAKERS_DRIVE,
     10,
     10,
     10},
    {"second field empty by its leading blank alone",
     {MAKERS_DRIVE.hardware, MAKERS_DRIVE.primary, HexText(" ESKA   ")},
     {MAKERS_DRIVE.hardware, MAKERS_DRIVE.primary, HexText("VESKA   ")},
     10,
     10,
     10},
    {"second field of a V edition differs",
     {MAKERS_DRIVE.hardware, MAKERS_DRIVE.primary, HexText("VESKA   ")},
     MAKERS_DRIVE,
     10,
     10,
     4},
    {"second field of a U edition differs in the last byte",
     {MAKERS_DRIVE.hardware, MAKERS_DRIVE.primary, HexText("ULMOR   ")},
     {MAKERS_DRIVE.hardware, MAKERS_DRIVE.primary, HexText("ULMOR  X")},
     10,
     10,
     3},
    {"second field equal",
     {MAKERS_DRIVE.hardware, MAKERS_DRIVE.primary, HexText("KERA    ")},
     {MAKERS_DRIVE.hardware, MAKERS_DRIVE.primary, HexText("KERA    ")},
     10,
     10,
     10},
    {"second field with a zero first byte is compared, and passes",
     {MAKERS_DRIVE.hardware, MAKERS_DRIVE.primary, "00" + HexText("ESKA   ")},
     {MAKERS_DRIVE.hardware, MAKERS_DRIVE.primary, HexText("VESKA   ")},
     10,
     10,
     10},
};

class CheckTable : public CompatibilityChecks, public testing::WithParamInterface<CheckCase> {};

TEST_P(CheckTable, EachCheckGivesItsResult) {
    const CheckCase& c = GetParam();
    StartDrive(c.drive);
    const std::string path = WriteHeaderFile("Q47AB1CD.128", c.file);
    EXPECT_EQ(Check(CheckHardwareVersion, path), c.hardware);
    EXPECT_EQ(Check(CheckPrimaryVendor, path), c.primary);
    EXPECT_EQ(Check(CheckSecondaryVendor, path), c.secondary);
    // Each of the three checks asks the drive once, hence 3 reads.
    EXPECT_EQ(InfoReads(), 3);
}

// gtest parameter names may hold only letters, digits and underscores, so every other character
// becomes '_'. For example, "a maker's file on a T drive" becomes "a_maker_s_file_on_a_T_drive".
INSTANTIATE_TEST_SUITE_P(Table, CheckTable, testing::ValuesIn(CHECK_CASES), [](const auto& info) {
    std::string name;
    for (char ch : std::string(info.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
});

// A drive that returns nothing leaves 48 zero bytes: the hardware differs from any file whose
// field is not zero, and a zero byte names no edition.
TEST_F(CompatibilityChecks, DriveReturningNoDataReadsAsZeroBytes) {
    // Two ways to get no data: a profile with an information length of 0, or a READ BUFFER of
    // buffer 241 (0xF1, as in INFO_READ_CDB) that fails with a status.
    const nlohmann::json noData[] = {
        nlohmann::json::parse(R"({"info_length": 0})"),
        nlohmann::json::parse(
            R"({"faults": [{"cmd": "read_buffer", "buffer": 241, "fail": "status"}]})"),
    };
    for (const nlohmann::json& extra : noData) {
        SCOPED_TRACE(extra.dump());
        StartDrive(MAKERS_DRIVE, extra);
        const std::string maker = WriteHeaderFile("maker.128", MAKERS_DRIVE);
        EXPECT_EQ(Check(CheckHardwareVersion, maker), 6);
        EXPECT_EQ(Check(CheckPrimaryVendor, maker), 10);
        EXPECT_EQ(Check(CheckSecondaryVendor, maker), 10);
        const std::string zeros = WriteHeaderFile("zeros.128", {ZEROS, ZEROS, ZEROS});
        // An all-zero file matches zero bytes, so the hardware check passes.
        EXPECT_EQ(Check(CheckHardwareVersion, zeros), 10);
        // Stopped here so that the next row's StartDrive starts the platform afresh.
        StopDrive();
    }
}

TEST_F(CompatibilityChecks, FileThatCannotBeOpenedGivesFiveAfterTheDriveWasAsked) {
    // The second field is empty: the blank test comes only after the file was read.
    StartDrive(MAKERS_DRIVE);
    const std::string missing = (m_folder.Path() / "Q47ZZ1ZZ.128").string();
    const std::string folder = (m_folder.Path() / "Q47AB1CD.folder").string();
    fs::create_directories(folder);
    // A missing file, a directory and an empty path all give 5. Each check still makes its own
    // drive request first, three more in all.
    for (const std::string& path : {missing, folder, std::string()}) {
        SCOPED_TRACE("path '" + path + "'");
        const int readsBefore = InfoReads();
        EXPECT_EQ(Check(CheckHardwareVersion, path), 5);
        EXPECT_EQ(Check(CheckPrimaryVendor, path), 5);
        EXPECT_EQ(Check(CheckSecondaryVendor, path), 5);
        EXPECT_EQ(InfoReads(), readsBefore + 3);
    }
}

TEST_F(CompatibilityChecks, ShortFileReadsAsZeroBytesPastItsEnd) {
    const Fields drive = {HexText("MRX270HW"), HexText("TOLVEX  "), HexText("ULMOR   ")};
    StartDrive(drive);
    const std::string fitting = WriteHeaderFile("fitting.128", drive);
    // 200 bytes: the hardware field (176-183) is in the file, both vendor fields lie past its end.
    const std::string shortFile = WriteHeaderFile("short.128", drive, 200);
    const std::string emptyFile = WriteHeaderFile("empty.128", drive, 0);

    // Each short read right after a fitting one, whose header a stale buffer would still hold.
    const struct {
        CompatibilityCheck check;
        const std::string& file;
        int result;
    } steps[] = {
        {CheckHardwareVersion, fitting, 10}, {CheckHardwareVersion, shortFile, 10},
        {CheckPrimaryVendor, fitting, 10},   {CheckPrimaryVendor, shortFile, 2},
        {CheckSecondaryVendor, fitting, 10}, {CheckSecondaryVendor, shortFile, 3},
        {CheckHardwareVersion, fitting, 10}, {CheckHardwareVersion, emptyFile, 6},
        {CheckPrimaryVendor, fitting, 10},   {CheckPrimaryVendor, emptyFile, 2},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(Check(step.check, step.file), step.result) << step.file;
    }
}

TEST_F(CompatibilityChecks, WithoutATransferBufferTheBlockReadsAsZeroBytes) {
    StartDrive(MAKERS_DRIVE);
    const std::string maker = WriteHeaderFile("maker.128", MAKERS_DRIVE);
    FirmwareFile file;
    for (auto check : {CheckHardwareVersion, CheckPrimaryVendor, CheckSecondaryVendor}) {
        // A null transfer buffer gives the same results as a drive with no data: the hardware
        // check fails against the maker's file, and both vendor checks pass.
        EXPECT_EQ(check(*m_drive, nullptr, file, maker), check == CheckHardwareVersion ? 6 : 10);
    }
}

// An update opens its file once: the first check opens it, after asking the drive; the others,
// and a check given a file already open, read the header held and never the path again.
TEST_F(CompatibilityChecks, OneOpenFileServesEveryCheck) {
    StartDrive(MAKERS_DRIVE);
    const std::string maker = WriteHeaderFile("maker.128", MAKERS_DRIVE);
    const std::string other = WriteHeaderFile("other.128", {ZEROS, ZEROS, ZEROS});
    FirmwareFile file;
    // The first check opens maker and keeps it open in file. Later calls are handed the all-zero
    // file yet still pass, showing they compare against maker's header. Four checks make four
    // drive requests, one each.
    EXPECT_EQ(CheckHardwareVersion(*m_drive, m_buffers.pTransferBuf(), file, maker), 10);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Path(), maker);
    for (auto check : {CheckHardwareVersion, CheckPrimaryVendor, CheckSecondaryVendor}) {
        EXPECT_EQ(check(*m_drive, m_buffers.pTransferBuf(), file, other), 10);
    }
    EXPECT_EQ(file.Path(), maker);
    EXPECT_EQ(InfoReads(), 4);
}

}  // namespace
