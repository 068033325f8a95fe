/*
 * Runs a simulated drive through the harness and checks what each update leaves behind: the
 * revision INQUIRY reports, the answer to the next TEST UNIT READY and the drive's kernel state.
 * The harness has a virtual clock, `h.now`, that the tests move forward by hand. A table of commit
 * cases runs one fixed updater sequence against different profiles and downloads. The timing tests
 * set the clock one millisecond before each silence ends and then exactly at its end. The
 * lifecycle tests cover kernel updates, repeated updates, switches with no download, refused
 * switches and the text of the command log.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "sim_harness.h"
#include "tools/firmware_generator.h"

namespace {

using simtest::Harness;

// Lets the table cases write `Image({...})` with designated initializers. An empty field set gives
// the generator's default image, which the successful cases expect to report revision 1.30 after a
// commit.
std::vector<std::uint8_t> Image(tools::FirmwareFileFields fields) {
    return tools::MakeFirmwareImage(fields);
}

// Takes the four bytes at offsets 32 to 35 of the INQUIRY data, which is where the drive reports
// its revision. The data must be at least 36 bytes long, or the iterators run past its end.
std::string RevisionOf(const simtest::Result& inquiry) {
    return std::string(inquiry.data.begin() + 32, inquiry.data.begin() + 36);
}

// What the updater does for a drive of the maker's own edition: mode switch, the normal image,
// mode switch, and the read-back after the waits.
struct CommitCase {
    // Becomes the suffix of the gtest instance name through the generator below, so it must be a
    // valid identifier that no other case uses.
    const char* name;
    std::string profile;
    // Runs between the two mode switches. Some cases check what WriteImage returns, and others
    // ignore it because the fault only shows at the commit.
    std::function<void(Harness&)> download;
    std::string revision;  // read back after the restart
    // Is 0 for the commits that succeed and 0xBC (188) for each case that leaves the drive running
    // its kernel. The kernel-mode case starts at 188 and keeps that value.
    std::uint8_t kernelState;
    std::string nextTestUnitReady;  // first TEST UNIT READY after the restart
};

// gtest calls this to name a failing parameter. Printing only the name keeps the std::function
// member out of the output.
void PrintTo(const CommitCase& c, std::ostream* out) {
    *out << c.name;
}

// Each case that ends in the kernel expects revision "0000", kernel state 0xBC and no unit
// attention from the restart. The short-piece fault targets the write to buffer 240 (0xF0) at
// offset 65536 (0x10000) and cuts it to 100 bytes. WriteImage still reports good in that case, so
// the damage only shows at the commit.
const CommitCase kCommitCases[] = {
    {"CompleteImageOfTheDrivesHardwareRuns", "{}",
     [](Harness& h) { EXPECT_EQ(h.WriteImage(0xF0, Image({})), "good"); }, "1.30", 0,
     "check 06/29/00"},
    {"NoUnitAttentionWhenTheProfileSaysSo", R"({"unit_attention":false})",
     [](Harness& h) { h.WriteImage(0xF0, Image({})); }, "1.30", 0, "check 02/3a/00"},
    {"DriveRunningOnlyItsKernelGetsItsFirmwareBack", R"({"kernel_mode":true,"kernel_state":188})",
     [](Harness& h) { h.WriteImage(0xF0, Image({.version = "1.31"})); }, "1.31", 188,
     "check 06/29/00"},
    {"MissingPieceLeavesTheKernel", "{}",
     [](Harness& h) {
         // Writes the image in 0x8000-byte pieces and skips the piece at 0x10000, which leaves a
         // hole in the buffer. This assumes the image size is a multiple of 0x8000; otherwise the
         // last piece's end iterator overruns the image.
         auto image = Image({});
         for (std::uint32_t offset = 0; offset < image.size(); offset += 0x8000) {
             if (offset != 0x10000) {
                 h.WriteBuffer(0xF0, 7, offset,
                               {image.begin() + offset, image.begin() + offset + 0x8000});
             }
         }
     },
     "0000", 0xBC, "check 02/3a/00"},
    {"KernelImageInTheNormalBufferLeavesTheKernel", "{}",
     [](Harness& h) { h.WriteImage(0xF0, Image({.kind = 'K', .size = 1048576})); }, "0000", 0xBC,
     "check 02/3a/00"},
    {"ImageForOtherHardwareLeavesTheKernel", "{}",
     [](Harness& h) { h.WriteImage(0xF0, Image({.hardwareVersion = "MRX270HX"})); }, "0000", 0xBC,
     "check 02/3a/00"},
    {"FlashFailureLeavesTheKernel", R"({"commit_fails":true})",
     [](Harness& h) { h.WriteImage(0xF0, Image({})); }, "0000", 0xBC, "check 02/3a/00"},
    {"PieceCutShortByAFaultLeavesTheKernel",
     R"({"faults":[{"cmd":"write_buffer","buffer":240,"offset":65536,"fail":{"short":100}}]})",
     [](Harness& h) { EXPECT_EQ(h.WriteImage(0xF0, Image({})), "good"); }, "0000", 0xBC,
     "check 02/3a/00"},
};

// Has no state of its own; every input comes from the CommitCase parameter.
class CommitOutcomes : public ::testing::TestWithParam<CommitCase> {};

TEST_P(CommitOutcomes, RestartIntoWhatWasWritten) {
    const CommitCase& c = GetParam();
    // A profile of "{}" gives the default drive.
    Harness h(c.profile);
    h.TestUnitReady();  // takes the power-on unit attention
    // The first switch opens a download and does not commit anything.
    ASSERT_EQ(h.ModeSwitch().Outcome(), "good");
    // 3000 ms is longer than the default switch_ms of 1500, so the drive answers again before the
    // download starts.
    h.now += 3000;
    c.download(h);
    // With the pieces in place, this switch commits them and restarts the drive.
    ASSERT_EQ(h.ModeSwitch().Outcome(), "good");
    // 4000 ms is longer than the default restart_ms of 2500.
    h.now += 4000;
    const auto inquiry = h.Inquiry();
    ASSERT_EQ(inquiry.Outcome(), "good");
    EXPECT_EQ(RevisionOf(inquiry), c.revision);
    EXPECT_EQ(h.TestUnitReady().Outcome(), c.nextTestUnitReady);
    EXPECT_EQ(h.drive->KernelState(), c.kernelState);
}

// Names each instance after its case, for example
// Table/CommitOutcomes.RestartIntoWhatWasWritten/FlashFailureLeavesTheKernel.
INSTANTIATE_TEST_SUITE_P(Table, CommitOutcomes, ::testing::ValuesIn(kCommitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DriveTiming, SilentForSwitchMsAfterAModeSwitchThatOpensADownload) {
    // Turning unit attention off means the outcomes depend on timing alone.
    Harness h(R"({"unit_attention":false,"switch_ms":700})");
    h.now = 1000;
    ASSERT_EQ(h.ModeSwitch().Outcome(), "good");
    // The switch at t=1000 with switch_ms 700 keeps the drive silent up to t=1699. At t=1700 it
    // answers again.
    h.now = 1699;
    EXPECT_EQ(h.Inquiry().Outcome(), "no answer");
    EXPECT_EQ(h.TestUnitReady().Outcome(), "no answer");
    h.now = 1700;
    EXPECT_EQ(h.Inquiry().Outcome(), "good");
}

TEST(DriveTiming, OffTheSystemForGoneMsAfterEachRestart) {
    // Setting switch_ms and restart_ms to 0 isolates gone_ms. The opening switch already counts as
    // one restart.
    Harness h(R"({"unit_attention":false,"switch_ms":0,"restart_ms":0,"gone_ms":500})");
    EXPECT_FALSE(h.drive->OffTheSystem()) << "a drive that never restarted is there";
    h.now = 1000;
    ASSERT_EQ(h.ModeSwitch().Outcome(), "good");
    EXPECT_EQ(h.drive->Restarts(), 1u);
    // 1000 + 500 = 1500, so the drive is off the system at 1499 and back on the system at 1500.
    h.now = 1499;
    EXPECT_TRUE(h.drive->OffTheSystem());
    h.now = 1500;
    EXPECT_FALSE(h.drive->OffTheSystem());
    // The download and the committing switch both happen at t=1500. The second restart therefore
    // takes the drive off the system again at once.
    ASSERT_EQ(h.WriteImage(0xF0, tools::MakeFirmwareImage({})), "good");
    ASSERT_EQ(h.ModeSwitch().Outcome(), "good");
    EXPECT_EQ(h.drive->Restarts(), 2u);
    EXPECT_TRUE(h.drive->OffTheSystem()) << "the commit is a restart too";
}

TEST(DriveTiming, SilentForRestartMsAfterACommitAndKeepsItsUnitAttention) {
    Harness h(R"({"restart_ms":900})");
    h.TestUnitReady();
    // No opening switch is sent, so the switch at t=5000 commits the pieces.
    h.WriteImage(0xF0, Image({}));
    h.now = 5000;
    ASSERT_EQ(h.ModeSwitch().Outcome(), "good");
    // The drive stays silent from 5000 to 5899 (5000 + 900). The first answer after that still
    // carries the unit attention, and the test after it gives the no-unit-attention answer.
    h.now = 5899;
    EXPECT_EQ(h.TestUnitReady().Outcome(), "no answer");
    h.now = 5900;
    EXPECT_EQ(h.TestUnitReady().Outcome(), "check 06/29/00");
    EXPECT_EQ(h.TestUnitReady().Outcome(), "check 02/3a/00");
}

TEST(DriveTiming, SilentForRestartMsAfterTheSecondKernelPiece) {
    Harness h(R"({"unit_attention":false,"restart_ms":300})");
    // The kernel goes to buffer 0xFE in two pieces. The drive still answers after the first piece;
    // the second piece restarts it without any mode switch.
    const auto kernel = Image({.kind = 'K'});
    h.now = 100;
    EXPECT_EQ(h.WriteBuffer(0xFE, 7, 0, {kernel.begin(), kernel.begin() + 0x8000}).Outcome(),
              "good");
    EXPECT_EQ(h.Inquiry().Outcome(), "good");
    EXPECT_EQ(h.WriteBuffer(0xFE, 7, 0x8000, {kernel.begin() + 0x8000, kernel.end()}).Outcome(),
              "good");
    // The second piece was written at t=100, so with restart_ms 300 the drive is silent through
    // t=399.
    h.now = 399;
    EXPECT_EQ(h.Inquiry().Outcome(), "no answer");
    h.now = 400;
    EXPECT_EQ(h.Inquiry().Outcome(), "good");
}

// The order of a kernel update on the drive: mode switch, kernel image, 4000 ms, INQUIRY, normal
// image, mode switch, 4000 ms, INQUIRY.
TEST(DriveLife, KernelUpdateBringsUpTheKernelThenTheNewFirmware) {
    // primary_vendor is padded to eight characters, while the images carry the unpadded "TOLVEX".
    Harness h(R"({"revision":"1.28","primary_vendor":"TOLVEX  "})");
    // The first readiness test takes the power-on unit attention, and the second gives the plain
    // answer.
    EXPECT_EQ(h.TestUnitReady().Outcome(), "check 06/29/00");
    EXPECT_EQ(h.TestUnitReady().Outcome(), "check 02/3a/00");
    EXPECT_EQ(RevisionOf(h.Inquiry()), "1.28");
    EXPECT_EQ(h.ModeSwitch().Outcome(), "good");
    h.now += 3000;
    // No mode switch follows the kernel download; the restart comes from the download itself.
    EXPECT_EQ(h.WriteImage(0xFE, Image({.kind = 'K', .primaryVendor = "TOLVEX"})), "good");
    h.now += 4000;
    const auto afterKernel = h.Inquiry();
    EXPECT_EQ(afterKernel.Outcome(), "good");
    // Revision "0000" with kernel state 0 means the new kernel runs and no failure was recorded.
    EXPECT_EQ(RevisionOf(afterKernel), "0000");
    EXPECT_EQ(h.drive->KernelState(), 0);
    const auto normal = Image({.primaryVendor = "TOLVEX"});
    EXPECT_EQ(h.WriteImage(0xF0, normal), "good");
    EXPECT_EQ(h.ModeSwitch().Outcome(), "good");
    h.now += 4000;
    EXPECT_EQ(RevisionOf(h.Inquiry()), "1.30");
    ASSERT_TRUE(h.drive->LastNormalImage().has_value());
    // The drive records the zlib crc32 of the whole normal image, seeded with 0, together with its
    // size.
    EXPECT_EQ(h.drive->LastNormalImage()->crc32, ::crc32(0L, normal.data(), normal.size()));
    EXPECT_EQ(h.drive->LastNormalImage()->size, normal.size());
}

TEST(DriveLife, KernelImageOfOtherHardwareLeavesTheKernelStateSet) {
    Harness h(R"({"unit_attention":false})");
    EXPECT_EQ(h.WriteImage(0xFE, Image({.kind = 'K', .hardwareVersion = "OTHER-HW"})), "good");
    h.now += 4000;
    EXPECT_EQ(RevisionOf(h.Inquiry()), "0000");
    // Reads 16 bytes of buffer 0xB0 at 0xFFF8. Its first byte, as hex text, is bc, which is the
    // kernel state 188.
    EXPECT_EQ(h.ReadBuffer(0xB0, 2, 0xFFF8, 16).Moved().substr(0, 2), "bc");
}

TEST(DriveLife, SecondUpdateInOneRunOpensANewDownload) {
    Harness h;
    h.TestUnitReady();
    h.ModeSwitch();
    h.now += 3000;
    h.WriteImage(0xF0, Image({}));
    h.ModeSwitch();
    h.now += 4000;
    EXPECT_EQ(RevisionOf(h.Inquiry()), "1.30");

    // The updater's two readiness tests take the unit attention of the restart.
    EXPECT_EQ(h.TestUnitReady().Outcome(), "check 06/29/00");
    // After the restart the drive needs a fresh opening switch before the next download is
    // accepted.
    EXPECT_EQ(h.TestUnitReady().Outcome(), "check 02/3a/00");
    EXPECT_EQ(h.ModeSwitch().Outcome(), "good");
    h.now += 3000;
    EXPECT_EQ(RevisionOf(h.Inquiry()), "1.30");  // the switch opened a download, it did not commit
    EXPECT_EQ(h.WriteImage(0xF0, Image({.version = "1.31"})), "good");
    h.ModeSwitch();
    h.now += 4000;
    EXPECT_EQ(RevisionOf(h.Inquiry()), "1.31");
}

TEST(DriveLife, PiecesWithoutAnOpeningSwitchAreCommitted) {
    // A drive whose secondary vendor field is blank gets no mode switch before the download.
    Harness h(R"({"unit_attention":false})");
    // The download goes in with no opening switch, and the switch at 208 commits it.
    EXPECT_EQ(h.WriteImage(0xF0, Image({.version = "2.01"})), "good");
    EXPECT_EQ(h.ModeSwitch().Outcome(), "good");
    h.now += 4000;
    EXPECT_EQ(RevisionOf(h.Inquiry()), "2.01");
}

TEST(DriveLife, ModeSwitchesWithoutADownloadChangeNothing) {
    Harness h(R"({"unit_attention":false})");
    h.ModeSwitch();
    h.now += 3000;
    h.ModeSwitch();
    h.now += 3000;
    // The second switch ends the empty download without committing, so the revision stays at the
    // default 1.20.
    EXPECT_EQ(RevisionOf(h.Inquiry()), "1.20");
    EXPECT_FALSE(h.drive->KernelMode());
    EXPECT_EQ(h.TestUnitReady().Outcome(), "check 02/3a/00");
}

TEST(DriveLife, RefusedModeSwitchNeitherCommitsNorSilences) {
    Harness h(R"({"unit_attention":false})");
    h.WriteImage(0xF0, Image({}));
    // A switch that carries a different signature is refused. The pieces already written stay
    // pending, and the drive is not silenced, so the INQUIRY that follows answers at once.
    EXPECT_EQ(h.ModeSwitch("HALVERN MRX-K000").Outcome(), "check 05/24/00");
    EXPECT_EQ(RevisionOf(h.Inquiry()), "1.20");
    // The default switch then commits the pending image.
    EXPECT_EQ(h.ModeSwitch().Outcome(), "good");
    h.now += 4000;
    EXPECT_EQ(RevisionOf(h.Inquiry()), "1.30");
}

TEST(DriveLife, CommandLogShowsWhatCameAndWhatWasAnswered) {
    Harness h;
    h.now = 42;
    h.TestUnitReady();
    h.ModeSwitch();
    // The log holds one record per command, each with the time, the command bytes, the transfer
    // direction and length, and the answer.
    const auto records = h.drive->Log().Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(simdrive::FormatCommandRecord(records[0]),
              "t=42 000000000000000000000000 none 0 -> status 02 sense 06/29/00 (unit attention)");
    // Rebuilds the 256-byte block the harness sends with a mode switch: 0x5A filler with the
    // signature at its start. Its crc32 is expected in the log line.
    std::vector<std::uint8_t> block(256, 0x5A);
    const std::string signature = "HALVERN MRX-K910";
    std::copy(signature.begin(), signature.end(), block.begin());
    char crc[16];
    // "%08lx" matches the unsigned long that crc32 returns; eight digits plus the terminator fit
    // in the 16-byte buffer.
    std::snprintf(crc, sizeof crc, "%08lx", ::crc32(0L, block.data(), 256));
    EXPECT_EQ(simdrive::FormatCommandRecord(records[1]),
              "t=42 3b04ff000000000100000000 out 256 -> good 256 crc=" + std::string(crc) +
                  " (download opened)");
}

}  // namespace
