/*
 * Exercises ScsiDrive's opening, closing, reconnecting and identity check, and the
 * ListSupportedDrives scan, against simulated drives that PutDrive places on drive letters. Each
 * test sets up drive profiles and makes its calls. It then checks the results, the trace of open,
 * close and other events that TracedTest records, and the command blocks each simulated drive
 * received. Identity builds a profile with chosen vendor, product and revision strings, AnswerOf
 * shortens the INQUIRY answer, and FailInquiry makes one INQUIRY fail at the ioctl. Most tests end
 * with ExpectNoHandleLeftOpen, which shows that each successful open in the trace was matched by
 * exactly one close.
 */
#include "transport/drive_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/hex_text.h"
#include "tests/transport/simulated_drives.h"
#include "transport/drive_protocol.h"
#include "transport/scsi_drive.h"

namespace {

using testsupport::HexText;
using transporttest::Bytes;
using transporttest::PutDrive;
using transporttest::QuietProfile;
using transporttest::ReceivedCdbs;
using Strings = std::vector<std::string>;

// The command block a listed drive is expected to receive; DrivesOnDAndFInLetterOrder shows a
// listed drive receives it twice.
const std::string INQUIRY_CDB = "120000006000000000000000";
// The 24 characters of vendor (8) and product (16) that IsSupportedDrive accepts; each listing
// entry carries them right after its "X: " prefix.
const std::string SUPPORTED_TEXT = "HALVERN DVD-RW  MRX-270 ";

// The revision defaults to "1.20", so a drive put on a letter with no profile of its own is listed
// ending in "1.20", as YIsTheLastLetterExamined expects.
simdrive::DriveProfile Identity(const std::string& vendor, const std::string& product,
                                const std::string& revision = "1.20") {
    simdrive::DriveProfile profile = QuietProfile();
    profile.vendor = vendor;
    profile.product = product;
    profile.revision = revision;
    return profile;
}

// A drive whose INQUIRY answer ends after `length` bytes.
simdrive::DriveProfile AnswerOf(std::uint32_t length) {
    // Only the answer length differs from QuietProfile, so the cases 31 and 32 differ in nothing
    // but where the answer ends.
    simdrive::DriveProfile profile = QuietProfile();
    profile.inquiryLength = length;
    return profile;
}

// skip counts the INQUIRY commands that succeed before the failing one: 0 fails the first, 1 the
// second. That lets the J drive in SkippedLettersGiveUpTheirEntries pass one INQUIRY and still be
// dropped.
simdrive::FaultRule FailInquiry(std::uint32_t skip) {
    simdrive::FaultRule rule;
    rule.command = simdrive::FaultCommand::Inquiry;
    rule.kind = simdrive::FaultKind::Ioctl;
    rule.skip = skip;
    return rule;
}

class DriveDiscoveryTest : public transporttest::TracedTest {
  protected:
    ScsiDrive m_drive;
};

// Every handle that an open gave is closed again.
void ExpectNoHandleLeftOpen(const std::vector<nlohmann::json>& trace) {
    // Net count per handle: only successful opens add, so a refused open is never counted; a
    // leftover +1 is a handle never closed and -1 a close with no matching open.
    std::map<int, int> open;
    for (const nlohmann::json& event : trace) {
        if (event["ev"] == "open" && event["ok"] == true) {
            ++open[event["h"].get<int>()];
        } else if (event["ev"] == "close") {
            --open[event["h"].get<int>()];
        }
    }
    for (const auto& [handle, count] : open) {
        EXPECT_EQ(count, 0) << "handle " << handle;
    }
}

// mapped false leaves the letter with no drive. expectedResult is OpenDrive's answer. closedAgain
// says whether a close appears in the trace, which the table expects only when the open succeeded
// and a later step of OpenDrive failed.
struct OpenCase {
    const char* name;
    bool mapped;
    simdrive::OpenBehaviour behaviour;
    int expectedResult;
    bool closedAgain;
};

// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

const OpenCase OPEN_CASES[] = {
    {"opens", true, simdrive::OpenBehaviour::Ok, 1, false},
    {"unmapped_letter", false, simdrive::OpenBehaviour::Ok, 0, false},
    {"open_refused", true, simdrive::OpenBehaviour::Fail, 0, false},
    {"capabilities_fail_closes_the_handle", true, simdrive::OpenBehaviour::CapsFail, 0, true},
    {"address_fails_closes_the_handle", true, simdrive::OpenBehaviour::AddressFail, 0, true},
};

class OpenDriveTest : public DriveDiscoveryTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenDriveTest, ResultHandleAndAddress) {
    const OpenCase& c = GetParam();
    if (c.mapped) {
        simdrive::DriveProfile profile = QuietProfile();
        profile.open = c.behaviour;
        // These four bytes reappear as the tail of the address hex checked below.
        profile.address = {7, 2, 3, 4};
        PutDrive('E', profile);
    }

    EXPECT_EQ(m_drive.OpenDrive('E'), c.expectedResult);

    const std::vector<nlohmann::json> trace = Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace[0]["ev"], "open");
    EXPECT_EQ(trace[0]["path"], "\\\\.\\E:");
    EXPECT_EQ(trace[0]["access"], "0xc0000000");
    const bool closed = std::any_of(trace.begin(), trace.end(),
                                    [](const nlohmann::json& e) { return e["ev"] == "close"; });
    EXPECT_EQ(closed, c.closedAgain);
    EXPECT_EQ(m_drive.IsOpen(), c.expectedResult == 1);
    if (c.expectedResult == 1) {
        // The stored address reads as 08000000 followed by the profile's 07 02 03 04.
        EXPECT_EQ(HexText(&m_drive.ScsiAddress(), sizeof(platform::SCSI_ADDRESS)),
                  "0800000007020304");
        EXPECT_NE(m_drive.ScsiCapabilities().MaximumTransferLength, 0u);
        // CloseDrive answers 0 and leaves the object reporting no open handle.
        EXPECT_EQ(m_drive.CloseDrive(), 0);
        EXPECT_FALSE(m_drive.IsOpen());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OpenDriveTest, ::testing::ValuesIn(OPEN_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct IdentityCase {
    const char* name;
    simdrive::DriveProfile profile;
    int expected;
};

void PrintTo(const IdentityCase& c, std::ostream* os) {
    *os << c.name;
}

class IsSupportedDriveTest : public DriveDiscoveryTest,
                             public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(IsSupportedDriveTest, ComparesVendorAndProductExactly) {
    // IsSupportedDrive answers 1 on a match, 0 on a mismatch and -1 when the INQUIRY fails or its
    // answer is too short to hold vendor and product.
    PutDrive('E', GetParam().profile);
    ASSERT_EQ(m_drive.OpenDrive('E'), 1);
    EXPECT_EQ(m_drive.IsSupportedDrive(), GetParam().expected);
    m_drive.CloseDrive();
}

simdrive::DriveProfile FailingInquiry() {
    simdrive::DriveProfile profile = QuietProfile();
    profile.faults = {FailInquiry(0)};
    return profile;
}

// Vendor and product are compared byte for byte, so case and blank position matter; the revision
// takes no part, as the "0000" case shows.
INSTANTIATE_TEST_SUITE_P(
    Table, IsSupportedDriveTest,
    ::testing::Values(
        IdentityCase{"supported", Identity("HALVERN ", "DVD-RW  MRX-270 "), 1},
        IdentityCase{"other_revision_still_supported",
                     Identity("HALVERN ", "DVD-RW  MRX-270 ", "0000"), 1},
        IdentityCase{"product_differs_in_case", Identity("HALVERN ", "DVD-RW  mrx-270 "), 0},
        IdentityCase{"product_differs_in_a_blank", Identity("HALVERN ", "DVD-RW MRX-270  "), 0},
        IdentityCase{"vendor_differs_in_case", Identity("Halvern ", "DVD-RW  MRX-270 "), 0},
        IdentityCase{"all_zero_identity_matches_the_empty_slot",
                     Identity(std::string(8, '\0'), std::string(16, '\0')), 1},
        IdentityCase{"zero_vendor_only", Identity(std::string(8, '\0'), "DVD-RW  MRX-270 "), 0},
        IdentityCase{"inquiry_fails", FailingInquiry(), -1},
        // Bytes past a short answer are an earlier device's: they identify nothing.
        IdentityCase{"answer_ends_inside_the_identification", AnswerOf(31), -1},
        IdentityCase{"answer_ends_after_the_identification", AnswerOf(32), 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Every closing of the drive: the object closes its handle once, when told or when it goes.
TEST_F(DriveDiscoveryTest, ADriveThatGoesClosesItsHandle) {
    PutDrive('E');
    {
        // This object closes its handle through its destructor at the end of the block.
        ScsiDrive drive;
        ASSERT_EQ(drive.OpenDrive('E'), 1);
    }
    ScsiDrive closedTwice;
    ASSERT_EQ(closedTwice.OpenDrive('E'), 1);
    EXPECT_EQ(closedTwice.CloseDrive(), 0);
    // The second CloseDrive still answers 0 but adds no close event, so the whole test sees
    // exactly two closes.
    EXPECT_EQ(closedTwice.CloseDrive(), 0);

    Strings closes;
    for (const nlohmann::json& event : Trace()) {
        if (event["ev"] == "close") {
            closes.push_back(std::to_string(event["h"].get<int>()));
        }
    }
    EXPECT_EQ(closes.size(), 2u);
    ExpectNoHandleLeftOpen(Trace());
}

// Opening again closes the handle of the earlier open: one object, one handle.
TEST_F(DriveDiscoveryTest, OpeningAgainClosesTheEarlierHandle) {
    PutDrive('D');
    PutDrive('E');
    ASSERT_EQ(m_drive.OpenDrive('D'), 1);
    // If this second open did not close D's handle first, D's count in ExpectNoHandleLeftOpen
    // would stay at +1.
    ASSERT_EQ(m_drive.OpenDrive('E'), 1);
    m_drive.CloseDrive();
    ExpectNoHandleLeftOpen(Trace());
}

// While the drive stays on the system, reconnecting does nothing and answers 1; a drive object
// with no handle has nothing to reconnect.
TEST_F(DriveDiscoveryTest, ReconnectKeepsADriveThatStayed) {
    auto drive = PutDrive('E');
    // With no handle open yet, reconnecting answers 0.
    ASSERT_EQ(m_drive.ReconnectDrive(reinterpret_cast<const unsigned char*>(SUPPORTED_TEXT.data())),
              0);
    ASSERT_EQ(m_drive.OpenDrive('E'), 1);

    EXPECT_EQ(m_drive.ReconnectDrive(reinterpret_cast<const unsigned char*>(SUPPORTED_TEXT.data())),
              1);

    // A reconnect of a drive that stayed sends it no command, and the Inquiry after it shows the
    // handle is still usable.
    EXPECT_TRUE(ReceivedCdbs(*drive).empty());
    EXPECT_EQ(m_drive.Inquiry(), 0);
    for (const nlohmann::json& event : Trace()) {
        EXPECT_NE(event["ev"], "gone");
        EXPECT_NE(event["ev"], "reopen");
    }
}

class ListSupportedDrivesTest : public DriveDiscoveryTest {
  protected:
    void SetUp() override {
        DriveDiscoveryTest::SetUp();
        for (DriveListEntry& entry : m_list) {
            // Filling with 0xFF means an entry only compares equal to EMPTY_ENTRY if the scan
            // wrote zeros over it.
            entry.fill(0xFF);
        }
    }

    std::string Entry(std::size_t index) const {
        return Bytes(m_list[index].data(), protocol::DRIVE_LIST_ENTRY_SIZE);
    }

    DriveList m_list;
};

std::string ListedEntry(const std::string& text31) {
    // text31 is "X: " (3) plus 24 identity bytes plus a 4-byte revision, 31 in all; a shorter
    // text, such as an entry with no revision, is padded the same way.
    return text31 + std::string(protocol::DRIVE_LIST_ENTRY_SIZE - text31.size(), '\0');
}

const std::string EMPTY_ENTRY(protocol::DRIVE_LIST_ENTRY_SIZE, '\0');

TEST_F(ListSupportedDrivesTest, DrivesOnDAndFInLetterOrder) {
    auto d = PutDrive('D', Identity("HALVERN ", "DVD-RW  MRX-270 ", "1.20"));
    PutDrive('E', Identity("OTHERCO ", "DVD-ROM XY-100  "));
    PutDrive('F', Identity("HALVERN ", "DVD-RW  MRX-270 ", "1.30"));

    // E is skipped for its identity, and the two listed drives fill entries 0 and 1 with no gap
    // between them.
    EXPECT_EQ(ListSupportedDrives(m_list), 2);

    EXPECT_EQ(Entry(0), ListedEntry("D: " + SUPPORTED_TEXT + "1.20"));
    EXPECT_EQ(Entry(1), ListedEntry("F: " + SUPPORTED_TEXT + "1.30"));
    EXPECT_EQ(Entry(2), EMPTY_ENTRY);
    EXPECT_EQ(Entry(protocol::DRIVE_LIST_ENTRIES - 1), EMPTY_ENTRY);
    EXPECT_EQ(ReceivedCdbs(*d), (Strings{INQUIRY_CDB, INQUIRY_CDB}));
    ExpectNoHandleLeftOpen(Trace());
}

TEST_F(ListSupportedDrivesTest, YIsTheLastLetterExamined) {
    PutDrive('Y');
    auto z = PutDrive('Z');

    EXPECT_EQ(ListSupportedDrives(m_list), 1);

    EXPECT_EQ(Entry(0), ListedEntry("Y: " + SUPPORTED_TEXT + "1.20"));
    // Z is never sent a command and no trace event names it.
    EXPECT_TRUE(ReceivedCdbs(*z).empty());
    for (const nlohmann::json& event : Trace()) {
        EXPECT_NE(event.value("letter", ""), "Z");
    }
}

TEST_F(ListSupportedDrivesTest, CIsTheFirstLetterExamined) {
    auto b = PutDrive('B');
    PutDrive('C');

    // B comes before the first letter examined, so only C is found.
    EXPECT_EQ(ListSupportedDrives(m_list), 1);

    EXPECT_EQ(Entry(0), ListedEntry("C: " + SUPPORTED_TEXT + "1.20"));
    EXPECT_TRUE(ReceivedCdbs(*b).empty());
}

TEST_F(ListSupportedDrivesTest, SkippedLettersGiveUpTheirEntries) {
    simdrive::DriveProfile noInquiry = QuietProfile();
    noInquiry.faults = {FailInquiry(0)};
    PutDrive('C', noInquiry);
    PutDrive('D', Identity("HALVERN ", "DVD-RW  mrx-270 "));
    PutDrive('E', Identity("HALVERN ", "DVD-RW MRX-270  "));
    PutDrive('F', Identity("Halvern ", "DVD-RW  MRX-270 "));
    PutDrive('G', Identity(std::string(8, '\0'), std::string(16, '\0'), "0.90"));
    simdrive::DriveProfile noCapabilities = QuietProfile();
    noCapabilities.open = simdrive::OpenBehaviour::CapsFail;
    PutDrive('H', noCapabilities);
    simdrive::DriveProfile secondInquiryFails = QuietProfile();
    secondInquiryFails.faults = {FailInquiry(1)};
    PutDrive('J', secondInquiryFails);
    PutDrive('K', Identity("HALVERN ", "DVD-RW  MRX-270 ", "1.30"));

    // Of the eight drives only G and K are listed. C's INQUIRY fails, D, E and F differ in case or
    // a blank, H fails its capabilities query on open, and J's second INQUIRY fails.
    EXPECT_EQ(ListSupportedDrives(m_list), 2);

    // The all-zero identity is listed: its text ends after "G: ", its revision is still there.
    EXPECT_EQ(HexText(m_list[0].data(), 31), "473a20" + std::string(48, '0') + HexText("0.90", 4));
    // 31 + 225 bytes cover the whole 256-byte entry, and everything after the revision is zero.
    EXPECT_EQ(HexText(m_list[0].data() + 31, 225), std::string(450, '0'));
    EXPECT_EQ(Entry(1), ListedEntry("K: " + SUPPORTED_TEXT + "1.30"));
    EXPECT_EQ(Entry(2), EMPTY_ENTRY);
    ExpectNoHandleLeftOpen(Trace());
}

// An answer that ends before the revision lists the drive without one, never with the revision
// that the drive examined before it left in the INQUIRY data.
TEST_F(ListSupportedDrivesTest, AnAnswerWithoutRevisionListsNone) {
    PutDrive('D', Identity("HALVERN ", "DVD-RW  MRX-270 ", "1.20"));
    // E's answer ends at byte 32, right after the product.
    PutDrive('E', AnswerOf(32));

    EXPECT_EQ(ListSupportedDrives(m_list), 2);

    EXPECT_EQ(Entry(0), ListedEntry("D: " + SUPPORTED_TEXT + "1.20"));
    // The expected entry is zero after the 27-byte text, so any byte of D's "1.20" carried over
    // into E's entry fails the test.
    EXPECT_EQ(Entry(1), ListedEntry("E: " + SUPPORTED_TEXT));
}

TEST_F(ListSupportedDrivesTest, NoSupportedDriveFindsNone) {
    PutDrive('E', Identity("OTHERCO ", "DVD-ROM XY-100  "));

    EXPECT_EQ(ListSupportedDrives(m_list), 0);

    // The letter written before the drive was examined is cleared again: nothing reads as found.
    EXPECT_EQ(Entry(0), EMPTY_ENTRY);
    EXPECT_EQ(Entry(1), EMPTY_ENTRY);
    ExpectNoHandleLeftOpen(Trace());
}

TEST_F(ListSupportedDrivesTest, NoDriveAtAllClearsTheTable) {
    EXPECT_EQ(ListSupportedDrives(m_list), 0);

    // Every entry of the table is checked, not only the first few.
    for (std::size_t i = 0; i < protocol::DRIVE_LIST_ENTRIES; ++i) {
        ASSERT_EQ(Entry(i), EMPTY_ENTRY) << "entry " << i;
    }
}

// Discovery has a drive object of its own: the caller's drive keeps its handle and data.
TEST_F(ListSupportedDrivesTest, LeavesTheCallersDriveAlone) {
    PutDrive('D', Identity("HALVERN ", "DVD-RW  MRX-270 ", "1.20"));
    PutDrive('E', Identity("HALVERN ", "DVD-RW  MRX-270 ", "1.30"));
    ASSERT_EQ(m_drive.OpenDrive('D'), 1);
    ASSERT_EQ(m_drive.Inquiry(), 0);

    EXPECT_EQ(ListSupportedDrives(m_list), 2);

    EXPECT_TRUE(m_drive.IsOpen());
    // The caller's INQUIRY data still holds D's revision at offset 32, although E, with revision
    // 1.30, was scanned afterwards.
    EXPECT_EQ(Bytes(m_drive.InquiryData() + 32, 4), "1.20");
    EXPECT_EQ(m_drive.Inquiry(), 0);
}

}  // namespace
