#include "transport/drive_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/window.h"
#include "platform/window/window_backend.h"
#include "resources/resource_ids.h"
#include "resources/resource_table.h"
#include "tests/support/hex_text.h"
#include "tests/support/recording_window_backend.h"
#include "tests/transport/simulated_drives.h"
#include "transport/pass_through.h"
#include "transport/transfer_buffers.h"

namespace {

using testsupport::HexText;
using transporttest::Bytes;
using transporttest::PutDrive;
using transporttest::QuietProfile;
using transporttest::ReceivedCdbs;
using Strings = std::vector<std::string>;

const std::string INQUIRY_CDB = "120000006000000000000000";
const std::string SUPPORTED_TEXT = "HALVERN DVD-RW  MRX-270 ";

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
    simdrive::DriveProfile profile = QuietProfile();
    profile.inquiryLength = length;
    return profile;
}

simdrive::FaultRule FailInquiry(std::uint32_t skip) {
    simdrive::FaultRule rule;
    rule.command = simdrive::FaultCommand::Inquiry;
    rule.kind = simdrive::FaultKind::Ioctl;
    rule.skip = skip;
    return rule;
}

class DriveDiscoveryTest : public transporttest::TracedTest {
  protected:
    void SetUp() override {
        TracedTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(AllocTransferBuffers(), 0);
    }
    void TearDown() override {
        FreeTransferBuffers();
        TracedTest::TearDown();
    }
};

// Every handle that an open gave is closed again.
void ExpectNoHandleLeftOpen(const std::vector<nlohmann::json>& trace) {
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

struct OpenCase {
    const char* name;
    bool mapped;
    simdrive::OpenBehaviour behaviour;
    int expectedResult;
    platform::HANDLE expectedHandle;  // for the failures; a success gets a fresh handle
    bool closedAgain;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

const OpenCase OPEN_CASES[] = {
    {"opens", true, simdrive::OpenBehaviour::Ok, 1, nullptr, false},
    {"unmapped_letter", false, simdrive::OpenBehaviour::Ok, 0, platform::INVALID_HANDLE_VALUE,
     false},
    {"open_refused", true, simdrive::OpenBehaviour::Fail, 0, platform::INVALID_HANDLE_VALUE, false},
    {"capabilities_fail_closes_the_handle", true, simdrive::OpenBehaviour::CapsFail, 0, nullptr,
     true},
    {"address_fails_closes_the_handle", true, simdrive::OpenBehaviour::AddressFail, 0, nullptr,
     true},
};

class OpenDriveTest : public DriveDiscoveryTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenDriveTest, ResultHandleAndAddress) {
    const OpenCase& c = GetParam();
    if (c.mapped) {
        simdrive::DriveProfile profile = QuietProfile();
        profile.open = c.behaviour;
        profile.address = {7, 2, 3, 4};
        PutDrive('E', profile);
    }

    EXPECT_EQ(OpenDrive('E'), c.expectedResult);

    const std::vector<nlohmann::json> trace = Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace[0]["ev"], "open");
    EXPECT_EQ(trace[0]["path"], "\\\\.\\E:");
    EXPECT_EQ(trace[0]["access"], "0xc0000000");
    const bool closed = std::any_of(trace.begin(), trace.end(),
                                    [](const nlohmann::json& e) { return e["ev"] == "close"; });
    EXPECT_EQ(closed, c.closedAgain);
    if (c.expectedResult == 1) {
        EXPECT_NE(g_hDrive, nullptr);
        EXPECT_NE(g_hDrive, platform::INVALID_HANDLE_VALUE);
        EXPECT_EQ(HexText(&g_ScsiAddress, sizeof g_ScsiAddress), "0800000007020304");
        EXPECT_EQ(CloseDrive(), 0);
        EXPECT_EQ(g_hDrive, nullptr);
    } else {
        EXPECT_EQ(g_hDrive, c.expectedHandle);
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
    PutDrive('E', GetParam().profile);
    ASSERT_EQ(OpenDrive('E'), 1);
    EXPECT_EQ(IsSupportedDrive(), GetParam().expected);
    CloseDrive();
}

simdrive::DriveProfile FailingInquiry() {
    simdrive::DriveProfile profile = QuietProfile();
    profile.faults = {FailInquiry(0)};
    return profile;
}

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

// Runs discovery inside a shown main window, as its initialisation does, and returns what a
// person saw; then runs afterwards and appends what that showed.
class ListSupportedDrivesTest : public DriveDiscoveryTest {
  protected:
    void SetUp() override {
        DriveDiscoveryTest::SetUp();
        platform::RegisterResources(ProgramResources());
        m_backend = &testsupport::RecordingWindowBackend::Install();
        std::memset(g_DriveList, 0xFF, sizeof g_DriveList);
    }

    Strings Discover(const std::function<void(platform::HWND dialog)>& afterwards = {}) {
        platform::CWinApp app;
        platform::CDialog dialog(IDD_UPDATER_DIALOG);
        app.m_pMainWnd = &dialog;
        Strings seen;
        m_backend->Then([&] {
            const std::size_t before = m_backend->Events().size();
            ListSupportedDrives();
            if (afterwards) {
                afterwards(dialog.GetSafeHwnd());
            }
            seen.assign(m_backend->Events().begin() + before, m_backend->Events().end());
        });
        EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
        return seen;
    }

    testsupport::RecordingWindowBackend* m_backend = nullptr;
};

std::string Entry(int index) {
    return Bytes(g_DriveList[index], DRIVE_LIST_ENTRY_SIZE);
}

std::string ListedEntry(const std::string& text31) {
    return text31 + std::string(DRIVE_LIST_ENTRY_SIZE - text31.size(), '\0');
}

TEST_F(ListSupportedDrivesTest, DrivesOnDAndFInLetterOrder) {
    auto d = PutDrive('D', Identity("HALVERN ", "DVD-RW  MRX-270 ", "1.20"));
    PutDrive('E', Identity("OTHERCO ", "DVD-ROM XY-100  "));
    PutDrive('F', Identity("HALVERN ", "DVD-RW  MRX-270 ", "1.30"));

    const Strings seen = Discover([](platform::HWND dialog) {
        platform::SelectItem(platform::GetDlgItem(dialog, IDC_DRIVE_LIST), 1);
    });

    EXPECT_EQ(seen,
              (Strings{
                  "list reset", "list insert 0 D: " + SUPPORTED_TEXT + "1.20",
                  "list insert 1 F: " + SUPPORTED_TEXT + "1.30", "list select 0", "text 1008 1.20",
                  "list select 1",  // the person picks F; discovery itself leaves the label
              }));
    EXPECT_EQ(Entry(0), ListedEntry("D: " + SUPPORTED_TEXT + "1.20"));
    EXPECT_EQ(Entry(1), ListedEntry("F: " + SUPPORTED_TEXT + "1.30"));
    EXPECT_EQ(Entry(2), std::string(DRIVE_LIST_ENTRY_SIZE, '\0'));
    EXPECT_EQ(ReceivedCdbs(*d), (Strings{INQUIRY_CDB, INQUIRY_CDB}));
    ExpectNoHandleLeftOpen(Trace());
}

TEST_F(ListSupportedDrivesTest, YIsTheLastLetterExamined) {
    PutDrive('Y');
    auto z = PutDrive('Z');

    const Strings seen = Discover();

    EXPECT_EQ(seen, (Strings{"list reset", "list insert 0 Y: " + SUPPORTED_TEXT + "1.20",
                             "list select 0", "text 1008 1.20"}));
    EXPECT_TRUE(ReceivedCdbs(*z).empty());
    for (const nlohmann::json& event : Trace()) {
        EXPECT_NE(event.value("letter", ""), "Z");
    }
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

    const Strings seen = Discover();

    // The all-zero identity is listed; its item text ends after "G: ", the label still shows
    // its revision.
    EXPECT_EQ(seen, (Strings{"list reset",
                             "list insert 0 G: ", "list insert 1 K: " + SUPPORTED_TEXT + "1.30",
                             "list select 0", "text 1008 0.90"}));
    EXPECT_EQ(HexText(g_DriveList[0], 31), "473a20" + std::string(48, '0') + HexText("0.90", 4));
    EXPECT_EQ(Entry(1), ListedEntry("K: " + SUPPORTED_TEXT + "1.30"));
    ExpectNoHandleLeftOpen(Trace());
}

// An answer that ends before the revision lists the drive without one, never with the revision
// that the drive examined before it left in the INQUIRY data.
TEST_F(ListSupportedDrivesTest, AnAnswerWithoutRevisionListsNone) {
    PutDrive('D', Identity("HALVERN ", "DVD-RW  MRX-270 ", "1.20"));
    PutDrive('E', AnswerOf(32));

    const Strings seen = Discover();

    EXPECT_EQ(seen,
              (Strings{"list reset", "list insert 0 D: " + SUPPORTED_TEXT + "1.20",
                       "list insert 1 E: " + SUPPORTED_TEXT, "list select 0", "text 1008 1.20"}));
    EXPECT_EQ(Entry(1), ListedEntry("E: " + SUPPORTED_TEXT));
}

TEST_F(ListSupportedDrivesTest, NoSupportedDriveLeavesTheListEmpty) {
    PutDrive('E', Identity("OTHERCO ", "DVD-ROM XY-100  "));

    const Strings seen = Discover();

    EXPECT_EQ(seen, Strings{"list reset"});
    EXPECT_EQ(Entry(0), ListedEntry("E: "));  // written before the drive was examined
    EXPECT_EQ(Entry(1), std::string(DRIVE_LIST_ENTRY_SIZE, '\0'));
}

TEST_F(ListSupportedDrivesTest, WithoutAMainWindowOnlyTheTableIsFilled) {
    PutDrive('E');

    ListSupportedDrives();

    EXPECT_EQ(Entry(0), ListedEntry("E: " + SUPPORTED_TEXT + "1.20"));
    EXPECT_TRUE(m_backend->Events().empty());
}

}  // namespace
