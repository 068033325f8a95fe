// list, check and update run headless on simulated drives and the virtual clock: each scenario's
// exit status, result and reason words, what reached the drive, and every JSON report checked
// against doc/velmtool-report.schema.json.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/native/sha256.h"
#include "tests/support/file_contents.h"
#include "tests/support/posix/private_system_bus.h"
#include "tests/support/program_run.h"
#include "tests/update/update_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::ProgramOptions;
using testsupport::ProgramRun;
using testsupport::TempFolder;
using updatetest::Fault;
using updatetest::Faults;
using updatetest::FirmwareFile;
using updatetest::Kernel;
using updatetest::KernelFiles;
using updatetest::Normal;
using updatetest::OfKind;
using updatetest::Sized;
using updatetest::TimeOut;
using updatetest::Versioned;

// Holds what one scenario must end with: status is compared with the program's exit status, and
// the other fields with the JSON report's status, result, reason and message and with each drive's
// system_error.
struct Expected {
    int status;
    std::string result;  // the run's result word; empty: no report (refused before --json is read)
    std::string reason;
    // A non-null value must also appear on standard error as "[system error CODE: TEXT]", and
    // every drive after the first must carry null.
    json systemError = nullptr;  // the first drive's system_error; every drive's when null
    // An empty text always matches, because find("") returns 0. The test separately requires that
    // every report's message is non-empty.
    std::string message = {};    // a part of the run's message, FOLDER standing for the run's
                                 // folder; empty: any
};

// A drive's profile in a scenario: this text stands for no drive, null ({}) for a drive of the
// profile's defaults.
const json kNoDrive = "no drive";

// One row of the table, filled either in order or with designated initializers. Its defaults are a
// drive E built from the profile's defaults, no drive F, one Normal() firmware file under its
// default name, and one drive object in the report.
struct SubcommandCase {
    const char* name;
    std::vector<std::string> arguments;  // {"FOLDER"} in one stands for the run's folder
    // nullptr is written out as an empty profile object; kNoDrive leaves the letter out of the
    // drive map entirely.
    json driveE = nullptr;               // drive E's profile, or kNoDrive
    json driveF = kNoDrive;              // drive F's
    std::vector<FirmwareFile> files = {{"", Normal()}};
    Expected expected;
    std::vector<std::pair<std::string, std::string>> environment = {};
    // Usage rows expect 0, because they are refused before any drive is opened.
    int drives = 1;              // drive objects in the report
    std::string subfolder = {};  // a folder made in the run's folder; empty: none
    // Run opens E.json and takes this lock with LOCK_NB before starting the program, then releases
    // it once the program has ended.
    int heldLock = 0;            // what another program holds on drive E: LOCK_SH a reader's lock,
                                 // LOCK_EX a writer's (flock(2) on its profile); 0 none
    bool onBattery = false;      // what the machine's power source says
    // This is compared with the report's warnings array. A non-empty array also requires a
    // "velmtool: warning: " line on standard error, and an empty one forbids such a line.
    json warnings = json::array();
};

// An argument that stands for the SHA-256 of a file the run's folder holds.
std::string DigestOf(const std::string& name) {
    // Substituted replaces the whole argument with the lower-case digest of that file in the run's
    // folder. For example, DigestOf("Q47AB1CD.130") becomes the 64 hex digits of
    // FOLDER/Q47AB1CD.130.
    return "SHA256-OF:" + name;
}
// It is well formed (64 hex digits), so it passes the argument check. Rows that use it are
// therefore refused for reason checksum by the comparison with the file, not for usage.
const std::string kOtherDigest(64, 'e');

const std::vector<FirmwareFile> kUlmorKernelFiles = KernelFiles("ULMOR   ");
const json kUlmorAt128 = {{"revision", "1.28"}, {"primary_vendor", "ULMOR   "}};

// Every row runs in EachScenarioEndsWithItsStatusAndWords. WithoutJsonNothingReachesStandardOutput
// looks four of them up by name, so renaming those rows silently drops them from that test.
const std::vector<SubcommandCase> kCases = {
    // check: what an update would do, and every refusal before the first write.
    {"CheckWouldUpdate", {"check"}, {}, kNoDrive, {{"", Normal()}}, {0, "would-update", "none"}},
    {"CheckWouldWriteTheKernelPartFirst",
     {"check"},
     kUlmorAt128,
     kNoDrive,
     kUlmorKernelFiles,
     {0, "would-update", "none"}},
    {"CheckAlreadyCurrent",
     {"check"},
     {{"revision", "1.30"}},
     kNoDrive,
     {{"", Normal()}},
     {3, "current", "none"}},
    {"CheckDiscLoaded",
     {"check"},
     {{"disc", "loaded"}},
     kNoDrive,
     {{"", Normal()}},
     {4, "refused", "disc"}},
    {"CheckDiscBecomingReady",
     {"check"},
     {{"disc", "becoming_ready"}},
     kNoDrive,
     {{"", Normal()}},
     {4, "refused", "disc"}},
    {"CheckDowngradeTo128",
     {"check"},
     {{"primary_vendor", "ULMOR   "}},
     kNoDrive,
     {{"", Versioned(Normal("ULMOR   "), "1.28")}},
     {4, "refused", "downgrade"}},
    {"CheckOtherHardware",
     {"check"},
     {{"hardware_version", "MRX280HW"}},
     kNoDrive,
     {{"", Normal()}},
     {4, "refused", "hardware"}},
    {"CheckOtherEdition",
     {"check"},
     {{"primary_vendor", "KERA    "}},
     kNoDrive,
     {{"", Normal()}},
     {4, "refused", "edition"}},
    {"CheckNoFirmwareFile",
     {"check"},
     {},
     kNoDrive,
     {},
     {4, "refused", "file-missing", nullptr, "no firmware file Q47??1*.* in FOLDER"}},
    {"CheckNoFirmwareFileInJapanese",
     {"check"},
     {},
     kNoDrive,
     {},
     {4, "refused", "file-missing", nullptr, "FOLDERにファームウェアファイルQ47??1*.*がありません"},
     {{"LANG", "ja_JP.UTF-8"}}},
    {"CheckKernelFileMissing",
     {"check"},
     kUlmorAt128,
     kNoDrive,
     {{"", Normal("ULMOR   ")}},
     {4,
      "refused",
      "file-missing",
      {{"code", ENOENT}, {"text", "No such file or directory"}},
      "cannot open the firmware file Q47AB0CD.130 in FOLDER: No such file or directory"}},
    {"CheckShortFile",
     {"check"},
     {},
     kNoDrive,
     {{"", Sized(Normal(), 40000)}},
     {4, "refused", "file-short"}},
    {"CheckFileOfTheWrongKind",
     {"check"},
     {},
     kNoDrive,
     {{"Q47AB1CD.130", OfKind(Normal(), 'K')}},
     {4, "refused", "file-kind"}},
    {"CheckFileThatIsAFolder",
     {"check", "--file", "FOLDER/Q47AB1CD.130"},
     {},
     kNoDrive,
     {},
     {4,
      "refused",
      "file-unreadable",
      {{"code", EISDIR}, {"text", "Is a directory"}},
      "cannot open the firmware file Q47AB1CD.130 in FOLDER: Is a directory"},
     {},
     1,
     "Q47AB1CD.130"},
    {"CheckFileNamedButMissing",
     {"check", "--file", "FOLDER/Q47AB1CD.140"},
     {},
     kNoDrive,
     {{"", Normal()}},
     {4,
      "refused",
      "file-missing",
      {{"code", ENOENT}, {"text", "No such file or directory"}},
      "cannot open the firmware file Q47AB1CD.140 in FOLDER: No such file or directory"}},
    {"CheckReadinessError",
     {"check"},
     {{"faults", Faults({Fault("test_unit_ready", {{"skip", 1}, {"fail", "04/4c/00"}})})}},
     kNoDrive,
     {{"", Normal()}},
     {4, "refused", "drive-error"}},
    {"CheckKernelDecisionWithoutAnswer",
     {"check"},
     {{"revision", "1.28"},
      {"primary_vendor", "ULMOR   "},
      {"faults", Faults({Fault("inquiry", {{"fail", {{"short", 34}}}})})}},
     kNoDrive,
     kUlmorKernelFiles,
     {4, "refused", "no-response"}},
    {"CheckTwoDrivesTakesTheMostSevere",
     {"check"},
     {},
     {{"disc", "loaded"}},
     {{"", Normal()}},
     {4, "refused", "disc"},
     {},
     2},
    {"CheckTwoDrivesUpdateBeforeCurrent",
     {"check"},
     {{"revision", "1.30"}},
     {},
     {{"", Normal()}},
     {0, "would-update", "none"},
     {},
     2},
    {"CheckNoDrive", {"check"}, kNoDrive, kNoDrive, {{"", Normal()}}, {5, "no-drive", "not-found"}},
    {"CheckDriveThatCannotBeOpened",
     {"check"},
     {{"open", "fail"}},
     kNoDrive,
     {{"", Normal()}},
     {5, "no-drive", "not-found"}},
    {"CheckDriveByLetter",
     {"check", "--drive", "F"},
     {{"disc", "loaded"}},
     {},
     {{"", Normal()}},
     {0, "would-update", "none"}},
    {"CheckDriveByLetterThatMayNotBeOpened",
     {"check", "--drive", "E"},
     {{"open", "fail"}},
     kNoDrive,
     {{"", Normal()}},
     {5, "no-drive", "open-failed", {{"code", EACCES}, {"text", "Permission denied"}}}},
    {"CheckDriveByLetterUnmapped",
     {"check", "--drive", "G"},
     {},
     kNoDrive,
     {{"", Normal()}},
     {5, "no-drive", "open-failed", nullptr, "--drive 'G': drive G: is not a supported drive"}},
    {"CheckDriveBySystemNameOfNoDrive",
     {"check", "--drive", "\\\\.\\Q:"},
     {},
     kNoDrive,
     {{"", Normal()}},
     {5, "no-drive", "open-failed", nullptr, "--drive '\\\\.\\Q:': drive Q: is not"}},
    {"CheckDriveBySystemName",
     {"check", "--drive", "\\\\.\\E:"},
     {},
     kNoDrive,
     {{"", Normal()}},
     {0, "would-update", "none"}},
    {"CheckDriveByProfile",
     {"check", "--drive", "sim:FOLDER/alone.json"},
     kNoDrive,
     kNoDrive,
     {{"", Normal()}},
     {0, "would-update", "none"}},
    {"CheckDriveByMissingDevice",
     {"check", "--drive", "/dev/no-such-drive"},
     {},
     kNoDrive,
     {{"", Normal()}},
     {5, "no-drive", "open-failed", nullptr, "--drive '/dev/no-such-drive': no such device"}},
    {"CheckDriveOfNoForm",
     {"check", "--drive", "drive-e"},
     {},
     kNoDrive,
     {{"", Normal()}},
     {2, "usage", "usage"},
     {},
     0},

    // update: the outcome the engine decided, before and after the writing began.
    {"UpdateUpdated", {"update", "--yes"}, {}, kNoDrive, {{"", Normal()}}, {0, "updated", "none"}},
    {"UpdateWithKernelPart",
     {"update", "--yes"},
     kUlmorAt128,
     kNoDrive,
     kUlmorKernelFiles,
     {0, "updated", "none"}},
    {"UpdateAlreadyCurrent",
     {"update", "--yes"},
     {{"revision", "1.30"}},
     kNoDrive,
     {{"", Normal()}},
     {3, "current", "none"}},
    {"UpdateDiscLoaded",
     {"update", "--yes"},
     {{"disc", "loaded"}},
     kNoDrive,
     {{"", Normal()}},
     {4, "refused", "disc"}},
    {"UpdateRetriesExhausted",
     {"update", "--yes"},
     {{"faults", Faults({TimeOut(0xF0, 0x8000, 12)})}},
     kNoDrive,
     {{"", Normal()}},
     {1, "failed", "transfer"}},
    {"UpdateFirstModeSwitchTimesOut",
     {"update", "--yes"},
     {{"secondary_vendor", "KERA    "}, {"faults", Faults({TimeOut(0xFF, 0, 1)})}},
     kNoDrive,
     {{"", Normal("Halvern ", "KERA    ")}},
     {1, "failed", "transfer"}},
    {"CheckAdapterTooSmall",
     {"check"},
     {{"adapter", {{"max_transfer", 16384}}}},
     kNoDrive,
     {{"", Normal()}},
     {4, "refused", "adapter-limits"}},
    {"UpdatePieceTakenInPart",
     {"update", "--yes"},
     {{"faults",
       Faults({Fault(
           "write_buffer",
           {{"buffer", 0xF0}, {"offset", 0x20000}, {"count", 1}, {"fail", {{"short", 8192}}}})})}},
     kNoDrive,
     {{"", Normal()}},
     {1, "failed", "transfer"}},
    {"UpdatePieceFailsWithSense",
     {"update", "--yes"},
     {{"faults", Faults({Fault("write_buffer",
                               {{"buffer", 0xF0}, {"offset", 0x20000}, {"fail", "03/0c/00"}})})}},
     kNoDrive,
     {{"", Normal()}},
     {1, "failed", "drive-error"}},
    {"UpdateNoAnswerAfterRestart",
     {"update", "--yes"},
     {{"faults", Faults({Fault("inquiry", {{"skip", 2}, {"fail", "ioctl"}})})}},
     kNoDrive,
     {{"", Normal()}},
     {1, "failed", "no-response"}},
    {"UpdateLeftInKernelMode",
     {"update", "--yes"},
     {{"commit_fails", true}},
     kNoDrive,
     {{"", Normal()}},
     {1, "failed", "kernel-mode"}},
    // The file's name says 1.30 but its header 1.20: the drive comes back at its old revision.
    {"UpdateRevisionUnchanged",
     {"update", "--yes"},
     {},
     kNoDrive,
     {{"Q47AB1CD.130", Versioned(Normal(), "1.20")}},
     {1, "failed", "unchanged"}},
    {"UpdateOtherRevision",
     {"update", "--yes"},
     {{"committed_revision", "1.31"}},
     kNoDrive,
     {{"", Normal()}},
     {6, "unexpected-revision", "other-revision"}},
    {"UpdateTwoDrivesWithoutDrive",
     {"update", "--yes"},
     {},
     {},
     {{"", Normal()}},
     {2, "usage", "usage"},
     {},
     0},
    {"UpdateNamedDriveOfTwo",
     {"update", "--yes", "--drive", "F"},
     {{"disc", "loaded"}},
     {},
     {{"", Normal()}},
     {0, "updated", "none"}},
    {"UpdateNamedFile",
     {"update", "--yes", "--file", "FOLDER/Q47AB1CD.130"},
     {},
     kNoDrive,
     {{"", Normal()}, {"Q47AB1CD.140", Versioned(Normal(), "1.40")}},
     {0, "updated", "none"}},

    // --sha256 and --kernel-sha256: the published file, or a refusal before anything is written.
    {"CheckPinnedToTheFile",
     {"check", "--sha256", DigestOf("Q47AB1CD.130")},
     {},
     kNoDrive,
     {{"", Normal()}},
     {0, "would-update", "none"}},
    {"CheckPinnedInCapitals",
     {"check", "--sha256", "UPPER-" + DigestOf("Q47AB1CD.130")},
     {},
     kNoDrive,
     {{"", Normal()}},
     {0, "would-update", "none"}},
    {"CheckPinnedToAnotherFile",
     {"check", "--sha256", kOtherDigest},
     {},
     kNoDrive,
     {{"", Normal()}},
     {4, "refused", "checksum"}},
    {"UpdatePinnedToTheFile",
     {"update", "--yes", "--sha256", DigestOf("Q47AB1CD.130")},
     {},
     kNoDrive,
     {{"", Normal()}},
     {0, "updated", "none"}},
    {"UpdatePinnedToAnotherFile",
     {"update", "--yes", "--sha256", kOtherDigest},
     {},
     kNoDrive,
     {{"", Normal()}},
     {4, "refused", "checksum"}},
    {"UpdateBothFilesPinned",
     {"update", "--yes", "--sha256", DigestOf("Q47AB1CD.130"), "--kernel-sha256",
      DigestOf("Q47AB0CD.130")},
     kUlmorAt128,
     kNoDrive,
     kUlmorKernelFiles,
     {0, "updated", "none"}},
    {"UpdateKernelFilePinnedToAnother",
     {"update", "--yes", "--sha256", DigestOf("Q47AB1CD.130"), "--kernel-sha256", kOtherDigest},
     kUlmorAt128,
     kNoDrive,
     kUlmorKernelFiles,
     {4, "refused", "checksum"}},
    // A fleet's one command line: drives that need no kernel part have no kernel file to check.
    {"CheckKernelPinWithoutKernelPart",
     {"check", "--kernel-sha256", kOtherDigest},
     {},
     kNoDrive,
     {{"", Normal()}},
     {0, "would-update", "none"}},
    {"Sha256OfNoForm",
     {"check", "--json", "--sha256", "abc"},
     {},
     kNoDrive,
     {},
     {2, "usage", "usage", nullptr, "--sha256 'abc': a SHA-256 is 64 hexadecimal digits"},
     {},
     0},
    {"KernelSha256NotHex",
     {"update", "--yes", "--json", "--kernel-sha256", std::string(63, '0') + "g"},
     {},
     kNoDrive,
     {},
     {2, "usage", "usage", nullptr, "--kernel-sha256 '000"},
     {},
     0},
    {"Sha256GivenTwice",
     {"check", "--json", "--sha256", DigestOf("Q47AB1CD.130"), "--sha256", kOtherDigest},
     {},
     kNoDrive,
     {{"", Normal()}},
     {2, "usage", "usage", nullptr, "--sha256 is given twice"},
     {},
     0},

    // Battery power: an update refuses it before the first command that changes the drive.
    {.name = "UpdateOnBattery",
     .arguments = {"update", "--yes"},
     .expected = {4, "refused", "battery"},
     .onBattery = true},
    {.name = "UpdateOnBatteryAllowed",
     .arguments = {"update", "--yes", "--allow-battery"},
     .expected = {0, "updated", "none"},
     .onBattery = true,
     .warnings = {"battery"}},
    {.name = "CheckOnBatteryWarns",
     .arguments = {"check"},
     .expected = {0, "would-update", "none"},
     .onBattery = true,
     .warnings = {"battery"}},
    // Refused before the power source is asked: nothing to warn of.
    {.name = "CheckOnBatteryWithADisc",
     .arguments = {"check"},
     .driveE = {{"disc", "loaded"}},
     .expected = {4, "refused", "disc"},
     .onBattery = true},
    {.name = "CheckTwoDrivesOnBatteryWarnOnce",
     .arguments = {"check"},
     .driveF = nullptr,
     .expected = {0, "would-update", "none"},
     .drives = 2,
     .onBattery = true,
     .warnings = {"battery"}},
    {"AllowBatteryIsUpdates",
     {"check", "--allow-battery"},
     {},
     kNoDrive,
     {},
     {2, "usage", "usage", nullptr, "--allow-battery is not an option of this subcommand"},
     {},
     0},

    // list: discovery and the read of each drive's information block.
    {"ListTwoDrives",
     {"list"},
     {{"primary_vendor", "ULMOR   "}},
     {},
     {},
     {0, "listed", "none"},
     {},
     2},
    {"ListNoDrive", {"list"}, kNoDrive, kNoDrive, {}, {5, "no-drive", "not-found"}},

    // Another program on drive E: a writer is never interleaved with, readers share.
    {"CheckWhileAnotherUpdates",
     {"check"},
     {},
     kNoDrive,
     {{"", Normal()}},
     {7, "busy", "busy"},
     {},
     1,
     "",
     LOCK_EX},
    {"ListWhileAnotherUpdates",
     {"list"},
     {},
     kNoDrive,
     {},
     {7, "busy", "busy"},
     {},
     1,
     "",
     LOCK_EX},
    {"UpdateWhileAnotherUpdates",
     {"update", "--yes", "--drive", "E"},
     {},
     kNoDrive,
     {{"", Normal()}},
     {7, "busy", "busy"},
     {},
     1,
     "",
     LOCK_EX},
    {"CheckBesideAnotherCheck",
     {"check"},
     {},
     kNoDrive,
     {{"", Normal()}},
     {0, "would-update", "none"},
     {},
     1,
     "",
     LOCK_SH},
    {"CheckTwoDrivesOneBusy",
     {"check"},
     {},
     {},
     {{"", Normal()}},
     {7, "busy", "busy"},
     {},
     2,
     "",
     LOCK_EX},
    {"ListTwoDrivesOneBusy", {"list"}, {}, {}, {}, {0, "listed", "none"}, {}, 2, "", LOCK_EX},

    // Arguments refused before anything runs (--json comes last unless a row gives it): a report
    // once --json has been read, none before.
    {"UpdateWithoutYes",
     {"update"},
     {},
     kNoDrive,
     {{"", Normal()}},
     {2, "usage", "usage", nullptr, "update rewrites the drive's firmware only when told --yes"},
     {},
     0},
    {"OptionOfAnotherSubcommand",
     {"list", "--yes"},
     {},
     kNoDrive,
     {},
     {2, "usage", "usage", nullptr, "--yes is not an option of this subcommand"},
     {},
     0},
    {"DriveGivenTwice",
     {"update", "--yes", "--json", "--drive", "E", "--drive", "F"},
     {},
     {},
     {{"", Normal()}},
     {2, "usage", "usage", nullptr, "--drive is given twice"},
     {},
     0},
    {"FileGivenTwiceOnceAbbreviated",
     {"check", "--json", "--file", "FOLDER/Q47AB1CD.130", "--fi", "FOLDER/Q47AB1CD.140"},
     {},
     kNoDrive,
     {{"", Normal()}},
     {2, "usage", "usage", nullptr, "--file is given twice"},
     {},
     0},
    {"JsonGivenTwice",
     {"check", "--json"},
     {},
     kNoDrive,
     {{"", Normal()}},
     {2, "usage", "usage", nullptr, "--json is given twice"},
     {},
     0},
    {"UnknownOptionAfterJson",
     {"check", "--json", "--force"},
     {},
     kNoDrive,
     {},
     {2, "usage", "usage", nullptr, "unknown argument '--force'"},
     {},
     0},
    {"UnknownOptionBeforeJson", {"check", "--force"}, {}, kNoDrive, {}, {2, "", ""}, {}, 0},
    // --json is taken as --drive's value, and so never read as an option.
    {"DriveWithoutValue", {"check", "--drive"}, {}, kNoDrive, {}, {2, "", ""}, {}, 0},
    {"UnknownSubcommand", {"flash"}, {}, kNoDrive, {}, {2, "", ""}, {}, 0},
};

// The SHA-256 of a file as 64 lower-case hex digits, from the bytes the test reads itself.
std::string FileDigest(const fs::path& path) {
    // The file is hashed from the bytes the test reads itself, so the check does not rely on the
    // program's own hashing.
    const std::string bytes = testsupport::ReadWholeFile(path);
    std::uint8_t digest[platform::native::kSha256Size];
    platform::native::Sha256(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                             digest);
    std::string hex;
    // Each byte becomes two digits, high nibble first. For example, 0xA7 gives 'a' from 0xA7 >> 4
    // = 10 and '7' from 0xA7 & 0x0F = 7.
    for (const std::uint8_t byte : digest) {
        hex += "0123456789abcdef"[byte >> 4];
        hex += "0123456789abcdef"[byte & 0x0F];
    }
    return hex;
}

// Turns a table argument or a report path into the text the program sees. A digest marker yields
// only the digest, discarding the rest of the argument. Otherwise, the first "FOLDER" becomes the
// run's folder, so "FOLDER/Q47AB1CD.130" becomes "<folder>/Q47AB1CD.130". Callers then join the
// result onto the folder, and joining an absolute path with std::filesystem's / operator yields
// that absolute path.
std::string Substituted(const std::string& argument, const fs::path& folder) {
    std::string text = argument;
    for (const std::string form : {"UPPER-SHA256-OF:", "SHA256-OF:"}) {
        if (text.starts_with(form)) {
            std::string digest = FileDigest(folder / text.substr(form.size()));
            // Only the UPPER- form gives capitals; the CheckPinnedInCapitals row uses it to show
            // that the program accepts an upper-case pin.
            if (form.starts_with("UPPER")) {
                std::transform(digest.begin(), digest.end(), digest.begin(), ::toupper);
            }
            return digest;
        }
    }
    // Only the first occurrence is replaced; no table argument holds "FOLDER" twice.
    if (const std::size_t at = text.find("FOLDER"); at != std::string::npos) {
        text.replace(at, 6, folder.string());
    }
    return text;
}

// An event with no cdb field compares an empty string and so never matches.
bool IsWriteBuffer(const json& event) {
    return event.value("ev", "") == "cmd" && event.value("cdb", std::string()).starts_with("3b");
}

// Every file a report names carries that file's SHA-256 once the file was read whole, and each
// drive that went as far as an update would carries it.
void ExpectFileDigests(const json& report, const fs::path& folder) {
    // A drive whose file is null was refused before any file was chosen, so it has no digests to
    // check.
    for (const json& drive : report["drives"]) {
        const json& file = drive["file"];
        if (file.is_null()) {
            continue;
        }
        const std::string result = drive.value("result", "");
        // These results need the file read in full, so the digest must be present. A checksum
        // refusal also needs the digest, to name it in the message.
        if (result == "would-update" || result == "updated" || drive["reason"] == "checksum") {
            EXPECT_TRUE(file["sha256"].is_string()) << drive.dump();
        }
        // A digest present with any other result must still equal the test's own. The report path
        // already starts with FOLDER, which Substituted expands back to the absolute path.
        if (file["sha256"].is_string()) {
            EXPECT_EQ(file["sha256"],
                      FileDigest(folder / Substituted(file["path"].get<std::string>(), folder)));
        }
        // A refused kernel update may stop before the kernel file is hashed, so only other results
        // require kernel_sha256. Because this is an ASSERT inside a void helper, a failure returns
        // from the helper and skips the remaining drives of this report.
        if (drive.value("kernel_update", false) && result != "refused") {
            ASSERT_TRUE(file["kernel_sha256"].is_string()) << drive.dump();
            EXPECT_EQ(
                file["kernel_sha256"],
                FileDigest(folder / Substituted(file["kernel_file"].get<std::string>(), folder)));
        }
    }
}

class Subcommands : public testing::Test {
  protected:
    // Runs one scenario, with --json last unless withJson is false; returns its report (null when
    // none was written) with FOLDER in place of the run's folder in its messages and paths.
    json Run(const SubcommandCase& row, bool withJson = true) {
        // Each call gets a fresh folder, so rows never share firmware files, profiles, locks or
        // trace files.
        TempFolder folder("subcommand");
        int held = -1;
        // The resolved path is both the program's working directory and the text later replaced by
        // FOLDER in its output, so the two match even when the temporary folder is reached through
        // a symbolic link.
        const fs::path path = fs::canonical(folder.Path());
        for (const FirmwareFile& file : row.files) {
            const std::string name =
                file.name.empty() ? tools::DefaultFirmwareFileName(file.fields) : file.name;
            const std::vector<std::uint8_t> bytes = tools::MakeFirmwareImage(file.fields);
            folder.Write(name, std::string(bytes.begin(), bytes.end()));
        }
        // For example, CheckFileThatIsAFolder makes Q47AB1CD.130 a directory, so opening it as the
        // firmware file fails with EISDIR.
        if (!row.subfolder.empty()) {
            fs::create_directory(path / row.subfolder);
        }
        // Always written but never put in the drive map. CheckDriveByProfile reaches it only
        // through --drive sim:FOLDER/alone.json.
        testsupport::WriteSimProfile(folder, "alone.json", json::object());
        ProgramOptions options;
        testsupport::UseVelmtool(options);
        options.workingDirectory = path;
        // Builds a drive map such as "E=<folder>/E.json,F=<folder>/F.json": the comma goes only
        // before a second entry, and a letter whose profile equals kNoDrive is left out.
        for (const auto& [letter, profile] : {std::pair{"E", row.driveE}, {"F", row.driveF}}) {
            if (profile != kNoDrive) {
                options.drives +=
                    std::string(options.drives.empty() ? "" : ",") + letter + "=" +
                    testsupport::WriteSimProfile(folder, std::string(letter) + ".json",
                                                 profile.is_null() ? json::object() : profile);
            }
        }
        if (row.heldLock != 0) {
            // O_CLOEXEC keeps the started program from inheriting this open file description, and
            // with it this lock. LOCK_NB makes a lock that cannot be taken fail the expectation
            // instead of blocking the test.
            held = ::open((path / "E.json").c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_EQ(::flock(held, row.heldLock | LOCK_NB), 0);
        }
        for (const std::string& argument : row.arguments) {
            options.arguments.push_back(Substituted(argument, path));
        }
        // A row that already gives --json gets a second one here; JsonGivenTwice relies on this to
        // be refused for usage.
        if (withJson) {
            options.arguments.push_back("--json");
        }
        // Set for every row, including false, because the mock UPower is shared by the whole table
        // and would otherwise keep a previous row's true.
        EXPECT_TRUE(testsupport::PrivateSystemBus::SetBoolean(
            "org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.UPower",
            "OnBattery", row.onBattery));
        options.environment = row.environment;
        // Added after the row's own environment, so every row writes its command trace to
        // trace.jsonl in its own folder for the check below.
        options.environment.emplace_back("VELM_TRACE", (path / "trace.jsonl").string());
        const ProgramRun run = RunProgram(options);
        // Kept for the tests to search, because the summary and warnings go to standard error.
        m_standardError = run.standardError;
        // Closing the descriptor releases the flock only after the program has run against it.
        if (held >= 0) {
            ::close(held);
        }
        EXPECT_EQ(run.exitStatus, row.expected.status) << run.Ending();

        std::ifstream traceFile(path / "trace.jsonl");
        // A missing trace file reads as no lines, so this check then passes without looking at
        // anything.
        for (std::string line; std::getline(traceFile, line);) {
            const json event = json::parse(line);
            // Only an update may change a drive.
            if (row.arguments[0] != "update" || row.expected.result == "refused") {
                EXPECT_FALSE(IsWriteBuffer(event)) << event.dump();
            }
        }
        // No report is expected when the row names no result word (refused before --json is read)
        // or when --json was withheld. Standard output must then be empty.
        if (row.expected.result.empty() || !withJson) {
            EXPECT_EQ(run.standardOutput, "");
            return nullptr;
        }
        std::string text = run.standardOutput;
        // Replaces every occurrence; the search resumes at the inserted "FOLDER", which never
        // contains the folder's path. For example, "<folder>/Q47AB1CD.130" becomes
        // "FOLDER/Q47AB1CD.130".
        for (std::size_t at = text.find(path.string()); at != std::string::npos;
             at = text.find(path.string(), at)) {
            text.replace(at, path.string().size(), "FOLDER");
        }
        // With exceptions off, text that is not JSON gives a discarded value instead of throwing.
        // This fails only this expectation and skips the digest checks.
        const json report = json::parse(text, nullptr, false);
        EXPECT_FALSE(report.is_discarded()) << run.standardOutput;
        if (!report.is_discarded()) {
            // The digests are checked against the real folder, because the report's paths now
            // start with FOLDER.
            ExpectFileDigests(report, path);
        }
        return report;
    }

    // The whole table runs beside a UPower of the test's own: the machine's power source never
    // decides a row.
    void SetUp() override {
        // Started once for the test, so every row's OnBattery value goes to the same mock service.
        m_bus.StartMock("upower", "org.freedesktop.UPower");
        ASSERT_TRUE(m_bus.Ready());
    }

    // Collects each row's report as <row name>.json so the schema check can read them all after
    // the loop.
    TempFolder m_reports{"reports"};
    TempFolder m_busFolder{"bus"};
    // m_busFolder is declared first, so it is built before the bus that uses it and removed after
    // the bus is gone.
    testsupport::PrivateSystemBus m_bus{m_busFolder};
    std::string m_standardError;  // the last run's
};

TEST_F(Subcommands, EachScenarioEndsWithItsStatusAndWords) {
    for (const SubcommandCase& row : kCases) {
        SCOPED_TRACE(row.name);
        const json report = Run(row);
        // Rows without a report were already checked inside Run and have nothing more to compare.
        if (report.is_null()) {
            continue;
        }
        m_reports.Write(std::string(row.name) + ".json", report.dump());
        // The report names the subcommand, which is always the row's first argument.
        EXPECT_EQ(report.value("command", ""), row.arguments[0]);
        EXPECT_EQ(report.value("status", -1), row.expected.status);
        EXPECT_EQ(report.value("result", ""), row.expected.result);
        EXPECT_EQ(report.value("reason", ""), row.expected.reason);
        // The expected part has FOLDER in place of the path, just as the rewritten report does.
        EXPECT_NE(report.value("message", "").find(row.expected.message), std::string::npos)
            << report.dump();
        EXPECT_FALSE(report.value("message", "").empty()) << report.dump();
        EXPECT_EQ(report["drives"].size(), static_cast<std::size_t>(row.drives)) << report.dump();
        EXPECT_EQ(report["warnings"], row.warnings);
        EXPECT_EQ(m_standardError.find("velmtool: warning: ") != std::string::npos,
                  !row.warnings.empty())
            << m_standardError;
        // A refused file is named with both digests, so the administrator sees which is which.
        if (row.expected.reason == "checksum") {
            // Whichever pin was wrong, the message must hold kOtherDigest together with the actual
            // digest of the file: the main file's for --sha256, or the kernel file's for
            // --kernel-sha256.
            const std::string message = report["message"];
            const json& file = report["drives"][0]["file"];
            EXPECT_NE(message.find(kOtherDigest), std::string::npos) << message;
            EXPECT_TRUE(
                message.find(file["sha256"].get<std::string>()) != std::string::npos ||
                (file["kernel_sha256"].is_string() &&
                 message.find(file["kernel_sha256"].get<std::string>()) != std::string::npos))
                << message;
        }
        for (const json& drive : report["drives"]) {
            // A file the run names is a file of the run's folder, never a placeholder.
            if (!drive["file"].is_null()) {
                EXPECT_TRUE(drive["file"]["path"].get<std::string>().starts_with("FOLDER"))
                    << drive.dump();
            }
            // The address comparison picks out the first drive. The "missing" default makes a
            // drive that omits system_error fail whether null or a value was expected.
            EXPECT_EQ(drive.value("system_error", json("missing")),
                      &drive == &report["drives"][0] ? row.expected.systemError : json(nullptr))
                << drive.dump();
        }
        if (!row.expected.systemError.is_null()) {
            // For example, CheckFileThatIsAFolder must print "[system error " followed by EISDIR's
            // number, ": Is a directory]".
            EXPECT_NE(m_standardError.find(
                          "[system error " + row.expected.systemError["code"].dump() + ": " +
                          row.expected.systemError["text"].get<std::string>() + "]"),
                      std::string::npos)
                << m_standardError;
        }
    }
    // Every report holds to the schema that programs read it by.
    ProgramOptions validate;
    // Runs once after every row, validating the schema itself and then each report with Draft
    // 2020-12. The schema path is argv[1] and the reports follow it. Any printed error, or a
    // non-zero exit such as a missing jsonschema module, fails the test.
    validate.program = "/usr/bin/python3";
    validate.workingDirectory = m_reports.Path();
    validate.arguments = {
        "-c",
        "import json, sys, jsonschema\n"
        "schema = json.load(open(sys.argv[1]))\n"
        "jsonschema.Draft202012Validator.check_schema(schema)\n"
        "for name in sys.argv[2:]:\n"
        "    for error in "
        "jsonschema.Draft202012Validator(schema).iter_errors(json.load(open(name))):\n"
        "        print(name, error.message)\n",
        std::string(VELM_SOURCE_DIR) + "/doc/velmtool-report.schema.json"};
    // Only rows that produced a report left a file here, so rows refused before --json was read
    // are not validated.
    for (const auto& entry : fs::directory_iterator(m_reports.Path())) {
        validate.arguments.push_back(entry.path().string());
    }
    const ProgramRun checked = RunProgram(validate);
    EXPECT_EQ(checked.exitStatus, 0)
        << checked.Ending() << " (python3-jsonschema: scripts/install-deps installs it)";
    EXPECT_EQ(checked.standardOutput, "");
}

// Without --json standard output stays empty whatever the run comes to: the summary a person
// reads goes to standard error.
TEST_F(Subcommands, WithoutJsonNothingReachesStandardOutput) {
    // Maps a row name to text its human-readable summary must show on standard error. Only these
    // four rows run again, without --json.
    const std::map<std::string, std::string> toldOnStandardError = {
        {"ListTwoDrives", "E: HALVERN"},
        {"CheckDiscLoaded", "E: HALVERN"},
        {"UpdateUpdated", ": updated"},
        {"UpdateWithoutYes", "only when told --yes"},
    };
    for (const SubcommandCase& row : kCases) {
        const auto told = toldOnStandardError.find(row.name);
        if (told == toldOnStandardError.end()) {
            continue;
        }
        SCOPED_TRACE(row.name);
        // With withJson false, Run returns null and has already required standard output to be
        // empty.
        Run(row, false);
        // Searches the standard error saved by that Run call, which holds the summary meant for a
        // person.
        EXPECT_NE(m_standardError.find(told->second), std::string::npos) << m_standardError;
    }
}

}  // namespace
