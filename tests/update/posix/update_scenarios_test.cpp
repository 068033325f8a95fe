// Whole updates on a simulated drive E: and the virtual clock: what reached the drive, what the
// person saw in the log, on the progress bar and in message boxes, and how the run ended.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/update/update_run.h"

namespace {

using updatetest::Fault;
using updatetest::Faults;
using updatetest::Join;
using updatetest::Kernel;
using updatetest::KernelFiles;
using updatetest::LogPiece;
using updatetest::Normal;
using updatetest::OfKind;
using updatetest::PieceSteps;
using updatetest::RunSetup;
using updatetest::Sized;
using updatetest::TimeOut;
using updatetest::Versioned;

// What the person sees from Start on.
struct Outcome {
    std::vector<LogPiece> log;       // the log at the end
    std::vector<int> progress;       // positions after Start
    std::vector<std::string> boxes;  // "caption|text" of the boxes after the confirmation
    std::string listEntry;           // the rewritten drive-list item; empty: not rewritten
};

struct Scenario {
    const char* name;
    RunSetup setup;
    std::vector<std::string> commands;  // UpdateRun::Commands()
    Outcome outcome;
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

// Drive log lines and log pieces, joined from their parts.
constexpr auto Lines = &Join<std::string>;
constexpr auto LogOf = &Join<LogPiece>;

// The first steps of every update that opens the drive: the first TEST UNIT READY after power-on
// meets the unit attention, the second finds no disc.
const std::vector<std::string> kReady = {"mcn off", "open E", "tur 06/29/00", "tur 02/3a/00"};
const std::vector<std::string> kClosing = {"close", "mcn on"};
const std::vector<std::string> kChecks = {"read f1", "read f1", "read f1"};
const std::vector<std::string> kNormalImage = {"write f0 00000..f8000"};
const std::vector<std::string> kKernelImage = {"write fe 00000..08000"};
// A kernel update's start: the INQUIRY that decides on the kernel part, the checks of both files,
// the header read.
const std::vector<std::string> kKernelChecks =
    Lines({{"inquiry"}, kChecks, kChecks, {"read f1", "t 3000"}});
// The normal image from the header read to the read-back of the new revision, then the drive let
// go: how every update that writes only the normal image ends.
const std::vector<std::string> kNormalDownload =
    Lines({{"read f1", "t 3000"}, kNormalImage, {"switch", "t 7000", "inquiry"}, kClosing});
const std::string kEntry = "HALVERN DVD-RW  MRX-270 ";
const std::vector<LogPiece> kSuccess = {126, 127, "1.30", 128, 129};
const std::vector<int> kAllPieces = PieceSteps(22, 84);

// The drive ends at 1.30 after the normal image alone, or after the kernel image and the normal
// image: the success texts, every piece on the bar, no box, the list entry rewritten.
const Outcome kUpdated = {LogOf({{118, 119, 121, 122}, kSuccess}),
                          Join({{5, 10, 20}, kAllPieces, {90, 100}}),
                          {},
                          kEntry + "1.30"};
const Outcome kUpdatedWithKernel = {LogOf({{118, 119, 120, 122, 121, 122}, kSuccess}),
                                    Join({{5, 10, 15, 20}, kAllPieces, {90, 100}}),
                                    {},
                                    kEntry + "1.30"};

const std::string kTransferBox =
    "Update stopped|Data transfer error using DMA mode\r\nPlease disable DMA transfer "
    "mode.\r\nPlease refer to README.TXT file to disable DMA mode.";

const std::string kAdapterRefusal = "The drive's adapter cannot carry the update's 32 KB pieces (";
const std::string kNothingWritten = ").\r\nNothing has been written to the drive.";

const std::vector<Scenario> kScenarios = {
    // Happy paths.
    {"NormalUpdateWithoutFirstModeSwitch", {}, Lines({kReady, kChecks, kNormalDownload}), kUpdated},
    {"NormalUpdateWithFirstModeSwitch",
     RunSetup()
         .Profile({{"secondary_vendor", "KERA    "}})
         .Files({{"", Normal("Halvern ", "KERA    ")}}),
     Lines({kReady,
            kChecks,
            {"read f1", "switch", "t 3000"},
            kNormalImage,
            {"switch", "t 7000", "inquiry"},
            kClosing}),
     kUpdated},
    // A drive that the system takes away at each restart (SATA hot-plug, a USB bridge) is found
    // again after each wait, however long it stays away within 30 s.
    {"DriveLeavesAtEachRestartAndIsFoundAgain",
     RunSetup()
         .Profile({{"secondary_vendor", "KERA    "}, {"gone_ms", 2000}})
         .Files({{"", Normal("Halvern ", "KERA    ")}}),
     Lines({kReady,
            kChecks,
            {"read f1", "switch", "t 3000", "gone", "reopen"},
            kNormalImage,
            {"switch", "t 7000", "gone", "reopen", "inquiry"},
            kClosing}),
     kUpdated},
    {"DriveAwayLongerThanTheWaitIsWaitedFor",
     RunSetup()
         .Profile({{"secondary_vendor", "KERA    "}, {"gone_ms", 10000}})
         .Files({{"", Normal("Halvern ", "KERA    ")}}),
     Lines({kReady,
            kChecks,
            {"read f1", "switch", "t 3000", "gone", "t 10000", "reopen"},
            kNormalImage,
            {"switch", "t 14000", "gone", "t 20000", "reopen", "inquiry"},
            kClosing}),
     kUpdated},
    {"KernelDriveLeavesAtEachRestartAndIsFoundAgain",
     RunSetup()
         .Profile({{"revision", "1.28"}, {"primary_vendor", "ULMOR   "}, {"gone_ms", 2000}})
         .Files(KernelFiles("ULMOR   ")),
     Lines({kReady,
            kKernelChecks,
            kKernelImage,
            {"t 7000", "gone", "reopen", "inquiry"},
            kNormalImage,
            {"switch", "t 11000", "gone", "reopen", "inquiry"},
            kClosing}),
     kUpdatedWithKernel},
    // Not back within 30 s: the handle stays lost and the update stops at its next command.
    {"DriveThatStaysAwayStopsTheUpdate",
     RunSetup()
         .Profile({{"secondary_vendor", "KERA    "}, {"gone_ms", 60000}})
         .Files({{"", Normal("Halvern ", "KERA    ")}}),
     Lines({kReady,
            kChecks,
            {"read f1", "switch", "t 3000", "gone", "t 33000", "reopen failed",
             "write f0 00000 ioctl"},
            kClosing}),
     {{118, 119, 121, "\r\n  Unexpected error (the command could not be sent)"},
      {5, 10, 20},
      {"Update stopped|Unexpected error  (the command could not be sent)"},
      ""}},
    {"NotReadyInitializingCommandRequiredGoesOn",
     RunSetup().Profile({{"no_disc_sense", "02/04/02"}}),
     Lines({{"mcn off", "open E", "tur 06/29/00", "tur 02/04/02"}, kChecks, kNormalDownload}),
     kUpdated},
    {"MakersEditionAtRevision128WritesNoKernelAndSendsNoInquiryBefore",
     RunSetup().Profile({{"revision", "1.28"}}).Files(KernelFiles("Halvern ")),
     Lines({kReady, kChecks, kNormalDownload}), kUpdated},
    {"KernelPartFromRevision128",
     RunSetup()
         .Profile({{"revision", "1.28"}, {"primary_vendor", "ULMOR   "}})
         .Files(KernelFiles("ULMOR   ")),
     Lines({kReady,
            kKernelChecks,
            kKernelImage,
            {"t 7000", "inquiry"},
            kNormalImage,
            {"switch", "t 11000", "inquiry"},
            kClosing}),
     kUpdatedWithKernel},
    {"KernelPartFromKernelModeWithStateBC",
     RunSetup()
         .Profile({{"kernel_mode", true}, {"kernel_state", 0xBC}, {"primary_vendor", "TOLVEX  "}})
         .Files(KernelFiles("TOLVEX  ")),
     Lines({kReady,
            {"inquiry", "read b0"},
            kChecks,
            kChecks,
            {"read f1", "t 3000"},
            kKernelImage,
            {"t 7000", "inquiry"},
            kNormalImage,
            {"switch", "t 11000", "inquiry"},
            kClosing}),
     kUpdatedWithKernel},
    {"KernelModeWithOtherStateWritesOnlyTheNormalImage",
     RunSetup()
         .Profile({{"kernel_mode", true}, {"kernel_state", 0xBB}, {"primary_vendor", "TOLVEX  "}})
         .Files(KernelFiles("TOLVEX  ")),
     Lines({kReady, {"inquiry", "read b0"}, kChecks, kNormalDownload}), kUpdated},
    {"OtherEditionMayCarryVersion128",
     RunSetup()
         .Profile({{"primary_vendor", "KERA    "}})
         .Files({{"", Versioned(Normal("KERA    "), "1.28")}}),
     Lines({kReady, kChecks, kNormalDownload}),
     {LogOf({{118, 119, 121, 122, 126, 127, "1.28", 128, 129}}),
      Join({{5, 10, 20}, kAllPieces, {90, 100}}),
      {},
      kEntry + "1.28"}},

    // Refusals before anything is written.
    {"DiscInDrive",
     RunSetup().Profile({{"disc", "loaded"}}),
     Lines({{"mcn off", "open E", "tur 06/29/00", "tur"}, kClosing}),
     {{117}, {}, {"Update stopped|Disc is in drive. Please remove disc from drive."}, ""}},
    {"DiscBecomingReady",
     RunSetup().Profile({{"disc", "becoming_ready"}}),
     Lines({{"mcn off", "open E", "tur 06/29/00", "tur 02/04/01"}, kClosing}),
     {{117}, {}, {"Update stopped|Disc is in drive. Please remove disc from drive."}, ""}},
    {"ReadinessSense",
     RunSetup().Profile(
         {{"faults",
           {Fault("test_unit_ready", {{"skip", 1}, {"count", 1}, {"fail", "04/4c/00"}})}}}),
     Lines({{"mcn off", "open E", "tur 06/29/00", "tur 04/4c/00"}, kClosing}),
     {{"\r\n  Unexpected error (asc 04-4c-00)"},
      {},
      {"Update stopped|Unexpected error  (asc 04-4c-00)"},
      ""}},
    {"DowngradeOfTolvexEdition",
     RunSetup()
         .Profile({{"primary_vendor", "TOLVEX  "}})
         .Files({{"", Versioned(Normal("TOLVEX  "), "1.28")}}),
     Lines({kReady, kClosing}),
     {{118, 116}, {5}, {"Update stopped|Down grade to ver. 1.28 is not allowed"}, ""}},
    {"DowngradeOfUlmorEdition",
     RunSetup()
         .Profile({{"primary_vendor", "ULMOR   "}})
         .Files({{"", Versioned(Normal("ULMOR   "), "1.28")}}),
     Lines({kReady, kClosing}),
     {{118, 116}, {5}, {"Update stopped|Down grade to ver. 1.28 is not allowed"}, ""}},
    {"KernelStateReadFails",
     RunSetup()
         .Profile(
             {{"kernel_mode", true},
              {"primary_vendor", "ULMOR   "},
              {"faults", Faults({Fault("read_buffer", {{"buffer", 0xB0}, {"fail", "05/24/00"}})})}})
         .Files(KernelFiles("ULMOR   ")),
     Lines({kReady, {"inquiry", "read b0 05/24/00"}, kClosing}),
     {{118, "\r\n  Unexpected error (asc 05-24-00)"},
      {5},
      {"Update stopped|Unexpected error  (asc 05-24-00)"},
      ""}},
    {"HardwareMismatch",
     RunSetup().Files({{"",
                        [] {
                            tools::FirmwareFileFields fields = Normal();
                            fields.hardwareVersion = "MRX999HW";
                            return fields;
                        }()}}),
     Lines({kReady, {"read f1"}, kClosing}),
     {{118, 115}, {5}, {"Update stopped|Improper Hardware Version"}, ""}},
    {"PrimaryVendorMismatch",
     RunSetup().Profile({{"primary_vendor", "TOLVEX  "}}),
     Lines({kReady, {"read f1", "read f1"}, kClosing}),
     {{118},
      {5},
      {"Update stopped|Improper firmware file : Q47AB1CD.130\r\nPlease use firmware data for "
       "TOLVEX  "},
      ""}},
    {"SecondaryVendorMismatch",
     RunSetup().Profile({{"secondary_vendor", "KERA    "}}),
     Lines({kReady, kChecks, kClosing}),
     {{118},
      {5},
      {"Update stopped|Improper firmware file : Q47AB1CD.130\r\nPlease use firmware data for "
       "KERA    "},
      ""}},
    {"KernelFileMissing",
     RunSetup()
         .Profile({{"revision", "1.28"}, {"primary_vendor", "ULMOR   "}})
         .Files({{"", Normal("ULMOR   ")}}),
     Lines({kReady, {"inquiry", "read f1"}, kClosing}),
     {{118, "\r\n Q47AB0CD.130 open failure"}, {5}, {"Error|File Q47AB0CD.130 open failure"}, ""}},
    {"NoFirmwareFileStopsAtTheHeaderRead",
     RunSetup().Files({}),
     Lines({kReady, kClosing}),
     {{118, "\r\n le to update open failure"}, {5}, {"Error|File le to update open failure"}, ""}},

    // Transfer time-outs: one retry counter per file.
    {"RetriesRecovered", RunSetup().Profile({{"faults", Faults({TimeOut(0xF0, 0x8000, 2)})}}),
     Lines({kReady,
            kChecks,
            {"read f1", "t 3000", "write f0 00000", "write f0 08000 04/08/01",
             "write f0 08000 04/08/01", "write f0 08000..f8000", "switch", "t 7000", "inquiry"},
            kClosing}),
     kUpdated},
    {"ElevenRetriesAcrossPiecesRecovered",
     RunSetup().Profile(
         {{"faults", Faults({TimeOut(0xF0, 0x8000, 2), TimeOut(0xF0, 0x18000, 9)})}}),
     Lines({kReady,
            kChecks,
            {"read f1", "t 3000", "write f0 00000", "write f0 08000 04/08/01",
             "write f0 08000 04/08/01", "write f0 08000..10000"},
            std::vector<std::string>(9, "write f0 18000 04/08/01"),
            {"write f0 18000..f8000", "switch", "t 7000", "inquiry"},
            kClosing}),
     kUpdated},
    {"RetriesExhaustedAcrossPieces",
     RunSetup().Profile(
         {{"faults", Faults({TimeOut(0xF0, 0x8000, 2), TimeOut(0xF0, 0x18000, 10)})}}),
     Lines({kReady,
            kChecks,
            {"read f1", "t 3000", "write f0 00000", "write f0 08000 04/08/01",
             "write f0 08000 04/08/01", "write f0 08000..10000"},
            std::vector<std::string>(10, "write f0 18000 04/08/01"),
            kClosing}),
     {{118, 119, 121, 134}, {5, 10, 20, 22, 24, 26}, {kTransferBox}, ""}},
    {"RetriesExhaustedInKernelImage",
     RunSetup()
         .Profile({{"revision", "1.28"},
                   {"primary_vendor", "ULMOR   "},
                   {"faults", Faults({TimeOut(0xFE, 0, 12)})}})
         .Files(KernelFiles("ULMOR   ")),
     Lines({kReady, kKernelChecks, std::vector<std::string>(12, "write fe 00000 04/08/01"),
            kClosing}),
     {{118, 119, 120, 134}, {5, 10}, {kTransferBox}, ""}},

    // Mode switch failures.
    {"FirstModeSwitchTimesOut",
     RunSetup()
         .Profile({{"secondary_vendor", "KERA    "}, {"faults", Faults({TimeOut(0xFF, 0, 1)})}})
         .Files({{"", Normal("Halvern ", "KERA    ")}}),
     Lines({kReady, kChecks, {"read f1", "switch 04/08/01"}, kClosing}),
     {{118, 134}, {5}, {kTransferBox}, ""}},
    {"FinalModeSwitchFails",
     RunSetup().Profile(
         {{"faults", Faults({Fault("write_buffer", {{"buffer", 0xFF}, {"fail", "05/26/00"}})})}}),
     Lines({kReady, kChecks, {"read f1", "t 3000"}, kNormalImage, {"switch 05/26/00"}, kClosing}),
     {{118, 119, 121, 122, "\r\n  Unexpected error (asc 05-26-00)"},
      Join({{5, 10, 20}, kAllPieces}),
      {"Update stopped|Unexpected error  (asc 05-26-00)"},
      ""}},

    // Verification.
    // A final INQUIRY without an answer leaves the drive's entry and label as they were.
    {"FinalInquiryFailsAndTheEntryStays",
     RunSetup().Profile({{"faults", Faults({Fault("inquiry", {{"skip", 2}, {"fail", "ioctl"}})})}}),
     Lines({kReady,
            kChecks,
            {"read f1", "t 3000"},
            kNormalImage,
            {"switch", "t 7000", "inquiry ioctl"},
            kClosing}),
     {{118, 119, 121, 122, 131}, Join({{5, 10, 20}, kAllPieces, {90}}), {}, ""}},
    // A short answer to the final INQUIRY carries no revision: the bytes past it are the ones
    // discovery left (1.20), while the drive holds 1.30.
    {"ShortFinalInquiryIsNoRevision",
     RunSetup().Profile(
         {{"faults", Faults({Fault("inquiry", {{"skip", 2}, {"fail", {{"short", 20}}}})})}}),
     Lines({kReady, kChecks, kNormalDownload}),
     {{118, 119, 121, 122, 131}, Join({{5, 10, 20}, kAllPieces, {90}}), {}, ""}},
    // The last INQUIRY before the update was discovery's of drive F: E's entry must not take
    // F's revision from the bytes E's short answer did not reach.
    {"ShortFinalInquiryWithTwoDrives",
     RunSetup()
         .Profile(
             {{"faults", Faults({Fault("inquiry", {{"skip", 2}, {"fail", {{"short", 20}}}})})}})
         .SecondDrive({{"revision", "1.40"}}),
     Lines({kReady, kChecks, kNormalDownload}),
     {{118, 119, 121, 122, 131}, Join({{5, 10, 20}, kAllPieces, {90}}), {}, ""}},
    // The kernel decision rests on this INQUIRY's own revision: a drive at 1.28 that answers
    // without one is not taken for a drive that needs no kernel part.
    {"KernelDecisionWithoutRevisionStops",
     RunSetup()
         .Profile({{"revision", "1.28"},
                   {"primary_vendor", "ULMOR   "},
                   {"faults", Faults({Fault("inquiry", {{"fail", {{"short", 34}}}})})}})
         .Files(KernelFiles("ULMOR   ")),
     Lines({kReady, {"inquiry"}, kClosing}),
     {{118, 131}, {5}, {}, ""}},
    {"InquiryAfterKernelImageFails",
     RunSetup()
         .Profile({{"revision", "1.28"},
                   {"primary_vendor", "ULMOR   "},
                   {"faults", Faults({Fault("inquiry", {{"skip", 3}, {"fail", "ioctl"}})})}})
         .Files(KernelFiles("ULMOR   ")),
     Lines({kReady, kKernelChecks, kKernelImage, {"t 7000", "inquiry ioctl"}, kClosing}),
     {{118, 119, 120, 122, 131}, {5, 10, 15}, {}, ""}},
    {"DriveLeftInKernelMode",
     RunSetup().Profile({{"commit_fails", true}}),
     Lines({kReady, kChecks, kNormalDownload}),
     {{118, 119, 121, 122, 130}, Join({{5, 10, 20}, kAllPieces, {90}}), {}, kEntry + "0000"}},
    // The file's name says 1.30, its header 1.20: the drive comes back at the revision it had,
    // which is a failure of its own, never "complete".
    {"DriveKeepsItsOldRevision",
     RunSetup().Files({{"Q47AB1CD.130", Versioned(Normal(), "1.20")}}),
     Lines({kReady, kChecks, kNormalDownload}),
     {{118, 119, 121, 122,
       "\r\n\r\nUpdate failure. Drive still reports version 1.20. \r\nPlease retry firmware "
       "update again."},
      Join({{5, 10, 20}, kAllPieces, {90}}),
      {},
      kEntry + "1.20"}},
    // A firmware that names itself otherwise than its file was still written and taken: the
    // dialog says so as for any new revision.
    {"DriveReportsAnotherNewRevision",
     RunSetup().Profile({{"committed_revision", "1.31"}}),
     Lines({kReady, kChecks, kNormalDownload}),
     {LogOf({{118, 119, 121, 122}, {126, 127, "1.31", 128, 129}}),
      Join({{5, 10, 20}, kAllPieces, {90, 100}}),
      {},
      kEntry + "1.31"}},

    // A piece that fails for another reason stops the download instead of leaving a hole.
    {"PieceFailsWithOtherSense",
     RunSetup().Profile({{"faults", Faults({Fault("write_buffer", {{"buffer", 0xF0},
                                                                   {"offset", 0x20000},
                                                                   {"count", 1},
                                                                   {"fail", "03/0c/00"}})})}}),
     Lines({kReady,
            kChecks,
            {"read f1", "t 3000", "write f0 00000..18000", "write f0 20000 03/0c/00"},
            kClosing}),
     {{118, 119, 121, "\r\n  Unexpected error (asc 03-0c-00)"},
      {5, 10, 20, 22, 24, 26, 28},
      {"Update stopped|Unexpected error  (asc 03-0c-00)"},
      ""}},
    // A piece or a mode-switch block that the drive took only in part, though its status says
    // good, stops with the transfer error: the drive would keep a hole, and is not asked again.
    {"PieceTakenInPartStops",
     RunSetup().Profile(
         {{"faults", Faults({Fault("write_buffer", {{"buffer", 0xF0},
                                                    {"offset", 0x20000},
                                                    {"count", 1},
                                                    {"fail", {{"short", 8192}}}})})}}),
     Lines({kReady, kChecks, {"read f1", "t 3000", "write f0 00000..20000"}, kClosing}),
     {{118, 119, 121, 134}, {5, 10, 20, 22, 24, 26, 28}, {kTransferBox}, ""}},
    {"ModeSwitchTakenInPartStops",
     RunSetup()
         .Profile({{"secondary_vendor", "KERA    "},
                   {"faults", Faults({Fault("write_buffer",
                                            {{"buffer", 0xFF}, {"fail", {{"short", 64}}}})})}})
         .Files({{"", Normal("Halvern ", "KERA    ")}}),
     Lines({kReady, kChecks, {"read f1", "switch"}, kClosing}),
     {{118, 134}, {5}, {kTransferBox}, ""}},
    {"KernelPieceFailsWithOtherSense",
     RunSetup()
         .Profile({{"revision", "1.28"},
                   {"primary_vendor", "ULMOR   "},
                   {"faults",
                    Faults({Fault("write_buffer",
                                  {{"buffer", 0xFE}, {"offset", 0x8000}, {"fail", "05/26/00"}})})}})
         .Files(KernelFiles("ULMOR   ")),
     Lines({kReady,
            {"inquiry"},
            kChecks,
            kChecks,
            {"read f1", "t 3000", "write fe 00000", "write fe 08000 05/26/00"},
            kClosing}),
     {{118, 119, 120, "\r\n  Unexpected error (asc 05-26-00)"},
      {5, 10},
      {"Update stopped|Unexpected error  (asc 05-26-00)"},
      ""}},

    // A call that failed without status or sense is reported as such, never by an earlier
    // command's sense code.
    {"PieceCallFailsSaysTheCommandCouldNotBeSent",
     RunSetup().Profile({{"faults", Faults({Fault("write_buffer", {{"buffer", 0xF0},
                                                                   {"offset", 0x20000},
                                                                   {"count", 1},
                                                                   {"fail", "ioctl"}})})}}),
     Lines({kReady,
            kChecks,
            {"read f1", "t 3000", "write f0 00000..18000", "write f0 20000 ioctl"},
            kClosing}),
     {{118, 119, 121, "\r\n  Unexpected error (the command could not be sent)"},
      {5, 10, 20, 22, 24, 26, 28},
      {"Update stopped|Unexpected error  (the command could not be sent)"},
      ""}},
    {"ReadinessCallFailsSaysTheCommandCouldNotBeSent",
     RunSetup().Profile(
         {{"faults", {Fault("test_unit_ready", {{"skip", 1}, {"count", 1}, {"fail", "ioctl"}})}}}),
     Lines({{"mcn off", "open E", "tur 06/29/00", "tur ioctl"}, kClosing}),
     {{"\r\n  Unexpected error (the command could not be sent)"},
      {},
      {"Update stopped|Unexpected error  (the command could not be sent)"},
      ""}},

    // An adapter that cannot carry a 32 KB piece from the page-aligned transfer buffer is refused
    // before anything changes the drive; one that just can is trusted.
    {"AdapterWithSmallTransfersIsRefused",
     RunSetup().Profile({{"adapter", {{"max_transfer", 16384}}}}),
     Lines({kReady, kChecks, kClosing}),
     {{118, "\r\n" + kAdapterRefusal + "largest transfer 16384 bytes" + kNothingWritten},
      {5},
      {"Update stopped|" + kAdapterRefusal + "largest transfer 16384 bytes" + kNothingWritten},
      ""}},
    {"AdapterWithTooFewPagesAndAMaskNotMetIsRefused",
     RunSetup().Profile({{"adapter", {{"max_pages", 7}, {"alignment_mask", 0xFFFFFFFF}}}}),
     Lines({kReady, kChecks, kClosing}),
     {{118, "\r\n" + kAdapterRefusal + "7 physical pages for 8; alignment mask 0xffffffff" +
                kNothingWritten},
      {5},
      {"Update stopped|" + kAdapterRefusal + "7 physical pages for 8; alignment mask 0xffffffff" +
       kNothingWritten},
      ""}},
    {"AdapterAtItsLimitsUpdates",
     RunSetup().Profile(
         {{"adapter", {{"max_transfer", 32768}, {"max_pages", 8}, {"alignment_mask", 0xFFF}}}}),
     Lines({kReady, kChecks, kNormalDownload}), kUpdated},

    // Files shorter than their image are refused before anything changes the drive.
    {"NormalFileShorterThanItsImage",
     RunSetup().Files({{"", Sized(Normal(), 1048575)}}),
     Lines({kReady, kChecks, kClosing}),
     {{118, "\r\nQ47AB1CD.130 is too short for a Normal file."},
      {5},
      {"Update stopped|Q47AB1CD.130 is too short for a Normal file."},
      ""}},
    {"NormalFileTooShortToHoldItsKind",
     RunSetup().Files({{"", Sized(Normal(), 200)}}),
     Lines({kReady, kChecks, kClosing}),
     {{118, "\r\nQ47AB1CD.130 is too short for a Normal file."},
      {5},
      {"Update stopped|Q47AB1CD.130 is too short for a Normal file."},
      ""}},
    {"KernelFileShorterThanItsImage",
     RunSetup()
         .Profile({{"revision", "1.28"}, {"primary_vendor", "ULMOR   "}})
         .Files({{"", Normal("ULMOR   ")}, {"", Sized(Kernel("ULMOR   "), 65535)}}),
     Lines({kReady, {"inquiry"}, kChecks, kChecks, kClosing}),
     {{118, "\r\nQ47AB0CD.130 is too short for a Kernel file."},
      {5},
      {"Update stopped|Q47AB0CD.130 is too short for a Kernel file."},
      ""}},
    // A whole kernel file does not carry a short normal file through: the drive would be left
    // running its kernel only.
    {"KernelUpdateWithShortNormalFileWritesNothing",
     RunSetup()
         .Profile({{"revision", "1.28"}, {"primary_vendor", "ULMOR   "}})
         .Files({{"", Sized(Normal("ULMOR   "), 1048575)}, {"", Kernel("ULMOR   ")}}),
     Lines({kReady, {"inquiry"}, kChecks, kChecks, kClosing}),
     {{118, "\r\nQ47AB1CD.130 is too short for a Normal file."},
      {5},
      {"Update stopped|Q47AB1CD.130 is too short for a Normal file."},
      ""}},

    // Files of the wrong kind are refused before anything changes the drive, too.
    {"NormalFileOfKernelKind",
     RunSetup().Files({{"Q47AB1CD.130", Sized(OfKind(Normal(), 'K'), 1048576)}}),
     Lines({kReady, kChecks, kClosing}),
     {{118, "\r\nQ47AB1CD.130 is not Normal file."},
      {5},
      {"Update stopped|Q47AB1CD.130 is not Normal file."},
      ""}},
    {"KernelFileOfNormalKind",
     RunSetup()
         .Profile({{"revision", "1.28"}, {"primary_vendor", "ULMOR   "}})
         .Files({{"", Normal("ULMOR   ")}, {"Q47AB0CD.130", Normal("ULMOR   ")}}),
     Lines({kReady, {"inquiry"}, kChecks, kChecks, kClosing}),
     {{118, "\r\nQ47AB0CD.130 is not Kernel file."},
      {5},
      {"Update stopped|Q47AB0CD.130 is not Kernel file."},
      ""}},
    // Found in the normal download, this file would leave the drive switched and running its
    // kernel only.
    {"KernelUpdateWithNormalFileOfKernelKindWritesNothing",
     RunSetup()
         .Profile({{"revision", "1.28"},
                   {"primary_vendor", "ULMOR   "},
                   {"secondary_vendor", "KERA    "}})
         .Files({{"Q47AB1CD.130", Sized(OfKind(Normal("ULMOR   ", "KERA    "), 'K'), 1048576)},
                 {"", Kernel("ULMOR   ", "KERA    ")}}),
     Lines({kReady, {"inquiry"}, kChecks, kChecks, kClosing}),
     {{118, "\r\nQ47AB1CD.130 is not Normal file."},
      {5},
      {"Update stopped|Q47AB1CD.130 is not Normal file."},
      ""}},

    // No drive selected: the worker names no drive and opens nothing.
    {"TypedTextLeavesNoDriveSelected",
     RunSetup().Script("type E:\nstart\nok\nwait\n"),
     {},
     {{113}, {}, {"Device open error|Device open failed"}, ""}},
    {"NoSupportedDrive",
     RunSetup().Profile(nullptr),
     {},
     {{113}, {}, {"Device open error|Device open failed"}, ""}},
};

class UpdateScenarioTest : public testing::TestWithParam<Scenario> {};

TEST_P(UpdateScenarioTest, RunsAsExpected) {
    const Scenario& scenario = GetParam();
    testsupport::TempFolder folder(std::string("update_") + scenario.name);
    const updatetest::UpdateRun run = updatetest::RunUpdate(folder, scenario.setup);
    ASSERT_EQ(run.program.exitStatus, 0) << run.program.Ending();

    EXPECT_EQ(run.Commands(), scenario.commands);
    EXPECT_EQ(run.FinalLog(), updatetest::Log(scenario.outcome.log));
    EXPECT_EQ(run.Progress(), scenario.outcome.progress);

    const std::vector<std::string> boxes = run.Starting("box ");
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.front().starts_with("box Message|Update firmware from ")) << boxes.front();
    std::vector<std::string> expectedBoxes;
    for (const std::string& box : scenario.outcome.boxes) {
        expectedBoxes.push_back("box " + box + "|0|1");
    }
    EXPECT_EQ(std::vector<std::string>(boxes.begin() + 1, boxes.end()), expectedBoxes);

    // The control set goes off before the worker and comes back on at its every exit.
    EXPECT_EQ(run.Starting("enable "),
              (std::vector<std::string>{"enable 1003 off", "enable 2 off", "enable 1001 off",
                                        "enable 1000 off", "enable 1003 on", "enable 2 on",
                                        "enable 1001 on", "enable 1000 on"}));
    if (scenario.outcome.listEntry.empty()) {
        EXPECT_EQ(run.Starting("list "), std::vector<std::string>{});
        EXPECT_EQ(run.Starting("text 1008 "), std::vector<std::string>{});
    } else {
        EXPECT_EQ(run.Starting("list "),
                  (std::vector<std::string>{"list delete 0",
                                            "list insert 0 E: " + scenario.outcome.listEntry,
                                            "list select 0"}));
        EXPECT_EQ(run.FinalLabel(),
                  scenario.outcome.listEntry.substr(scenario.outcome.listEntry.size() - 4));
    }
    run.ExpectPiecesFromFiles();
    // The update-in-progress flag was cleared: the person's close after the run was accepted.
    EXPECT_EQ(run.lines.back(), "end 102 2");
}

// The run's recording stands in for its drives: the person sees the same, byte for byte, and the
// drives are asked the same, with the same answers.
TEST_P(UpdateScenarioTest, ReplaysFromItsRecording) {
    const Scenario& scenario = GetParam();
    testsupport::TempFolder folder(std::string("replay_") + scenario.name);
    const updatetest::UpdateRun recorded = updatetest::RunUpdate(folder, scenario.setup);
    ASSERT_EQ(recorded.program.exitStatus, 0) << recorded.program.Ending();
    const std::filesystem::path recording = folder.Path() / "recorded.jsonl";
    std::filesystem::copy_file(folder.Path() / "trace.jsonl", recording);

    const updatetest::UpdateRun replayed =
        updatetest::RunUpdate(folder, RunSetup(scenario.setup).Replaying(recording));
    ASSERT_EQ(replayed.program.exitStatus, 0) << replayed.program.Ending();
    EXPECT_EQ(replayed.program.standardError, recorded.program.standardError);
    EXPECT_EQ(replayed.program.transcript, recorded.program.transcript);
    // Every event after the first line, which names the drives.
    ASSERT_FALSE(recorded.trace.empty());
    EXPECT_EQ(std::vector<nlohmann::json>(replayed.trace.begin() + 1, replayed.trace.end()),
              std::vector<nlohmann::json>(recorded.trace.begin() + 1, recorded.trace.end()));
}

// Under Wine (scripts/test-windows-drives drives the Windows build): a recording made by either
// system's velmtool replays on the other with the same screens (but for the file's path, each
// system's own form) and the same drive events, for a few scenarios that between them hold the
// kernel part, retries, a failed call and a drive that leaves the system and comes back.
TEST(CrossSystemReplay, EachSystemReplaysTheOthersRecording) {
    if (std::getenv("VELM_TEST_EMULATOR") == nullptr) {
        GTEST_SKIP()
            << "runs where the tests drive the Windows build (scripts/test-windows-drives)";
    }
    // Windows: the build the tests drive; Linux: this build's velmtool.
    auto run = [](bool windows, const testsupport::TempFolder& folder, const RunSetup& setup) {
        testsupport::ScopedEnv env;
        if (!windows) {
            env.Set("VELM_TEST_VELMTOOL", std::nullopt);
            env.Set("VELM_TEST_EMULATOR", std::nullopt);
        }
        return updatetest::RunUpdate(folder, setup);
    };
    const std::set<std::string> chosen = {
        "KernelPartFromRevision128", "RetriesExhaustedAcrossPieces",
        "DriveLeavesAtEachRestartAndIsFoundAgain", "PieceCallFailsSaysTheCommandCouldNotBeSent"};
    for (const Scenario& scenario : kScenarios) {
        if (!chosen.contains(scenario.name)) {
            continue;
        }
        for (const bool recordedOnWindows : {true, false}) {
            SCOPED_TRACE(std::string(scenario.name) +
                         (recordedOnWindows ? ", recorded under Wine" : ", recorded on Linux"));
            testsupport::TempFolder folder(std::string("cross_") + scenario.name);
            const updatetest::UpdateRun recorded = run(recordedOnWindows, folder, scenario.setup);
            ASSERT_EQ(recorded.program.exitStatus, 0) << recorded.program.Ending();
            const std::filesystem::path recording = folder.Path() / "recorded.jsonl";
            std::filesystem::copy_file(folder.Path() / "trace.jsonl", recording);

            const updatetest::UpdateRun replayed =
                run(!recordedOnWindows, folder, RunSetup(scenario.setup).Replaying(recording));
            ASSERT_EQ(replayed.program.exitStatus, 0) << replayed.program.Ending();
            EXPECT_EQ(replayed.program.standardError.find("replay of"), std::string::npos)
                << replayed.program.standardError;
            EXPECT_EQ(updatetest::WithoutFilePath(replayed.program.transcript),
                      updatetest::WithoutFilePath(recorded.program.transcript));
            ASSERT_FALSE(recorded.trace.empty());
            EXPECT_EQ(recorded.trace[0].value("system", ""),
                      recordedOnWindows ? "Windows" : "Linux");
            EXPECT_EQ(
                std::vector<nlohmann::json>(replayed.trace.begin() + 1, replayed.trace.end()),
                std::vector<nlohmann::json>(recorded.trace.begin() + 1, recorded.trace.end()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Update, UpdateScenarioTest, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                             return info.param.name;
                         });

// With no drive selected the run takes no media-change lock, so it releases none: the handle of
// an earlier update in the same run is left alone.
TEST(NoDriveSelected, ReleasesNoLockOfAnEarlierUpdate) {
    testsupport::TempFolder folder("update_no_drive_after_update");
    const updatetest::UpdateRun run =
        updatetest::RunUpdate(folder, RunSetup()
                                          .Profile({{"disc", "loaded"}})
                                          .Script("start\nok\nwait\ntype E:\nstart\nok\nwait\n"));
    ASSERT_EQ(run.program.exitStatus, 0) << run.program.Ending();
    EXPECT_EQ(run.Commands(), Lines({{"mcn off", "open E", "tur 06/29/00", "tur"}, kClosing}));
    EXPECT_EQ(run.FinalLog(), updatetest::Log({113}));
}

// The mode-switch block carries only its signature; the rest is what the transfer buffer held:
// the drive's information block before the download, the last piece of the image after it.
TEST(ModeSwitchBlock, CarriesTheBufferAfterItsSignature) {
    testsupport::TempFolder folder("update_switch_block");
    const updatetest::UpdateRun run =
        updatetest::RunUpdate(folder, RunSetup()
                                          .Profile({{"secondary_vendor", "KERA    "}})
                                          .Files({{"", Normal("Halvern ", "KERA    ")}}));
    ASSERT_EQ(run.program.exitStatus, 0) << run.program.Ending();
    const std::string signature = "HALVERN MRX-K910";

    const std::vector<std::uint8_t> first = run.SwitchData(0);
    ASSERT_EQ(first.size(), 256u);
    EXPECT_EQ(std::string(first.begin(), first.begin() + 16), signature);
    EXPECT_EQ(std::string(first.begin() + 16, first.begin() + 40), "MRX270HWHalvern KERA    ");

    const std::vector<std::uint8_t> second = run.SwitchData(1);
    const std::vector<std::uint8_t>& image = run.files.at("Q47AB1CD.130");
    const auto lastPiece = image.begin() + static_cast<long>(31 * updatetest::kPiece);
    ASSERT_EQ(second.size(), 256u);
    EXPECT_EQ(std::string(second.begin(), second.begin() + 16), signature);
    EXPECT_EQ(std::vector<std::uint8_t>(second.begin() + 16, second.end()),
              std::vector<std::uint8_t>(lastPiece + 16, lastPiece + 256));
}

}  // namespace
