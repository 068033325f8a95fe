#include "transport/pass_through.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <ostream>
#include <string>

#include "platform/memory.h"
#include "platform/startup.h"
#include "tests/support/hex_text.h"
#include "tests/transport/simulated_drives.h"
#include "transport/drive_discovery.h"
#include "transport/sense_evaluation.h"
#include "transport/transfer_buffers.h"

// Counts every allocation of the test program, so that a test can show that commands make none.
std::atomic<long> g_allocations{0};

[[gnu::noinline]] void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using testsupport::HexText;
using transporttest::Bytes;
using transporttest::PutDrive;
using transporttest::QuietProfile;
using transporttest::ReceivedCdbs;

class PassThroughTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::StopPlatform();
        ASSERT_EQ(AllocTransferBuffers(), 0);
    }
    void TearDown() override {
        CloseDrive();
        FreeTransferBuffers();
        platform::StopPlatform();
    }
};

struct CommandCase {
    const char* name;
    std::function<int()> send;
    const char* cdbHex;  // the 12 bytes that reach the drive
    platform::UCHAR dataIn;
    platform::ULONG transferLength;
    platform::ULONG timeoutSeconds;
    std::function<const void*()> dataBuffer;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

const void* InquiryBuffer() {
    return g_InquiryData;
}
const void* TransferBuffer() {
    return g_pTransferBuf;
}

const CommandCase COMMAND_CASES[] = {
    {"inquiry", [] { return Inquiry(); }, "120000006000000000000000", 1, 96, 2, InquiryBuffer},
    {"test_unit_ready_names_the_transfer_buffer", [] { return TestUnitReady(); },
     "000000000000000000000000", 1, 0, 2, TransferBuffer},
    {"read_drive_information", [] { return ReadBuffer(0xF1, 2, 0, 48, g_pTransferBuf); },
     "3c02f1000000000030000000", 1, 48, 5, TransferBuffer},
    {"read_kernel_state", [] { return ReadBuffer(0xB0, 2, 0xFFF8, 16, g_pTransferBuf); },
     "3c02b000fff8000010000000", 1, 16, 5, TransferBuffer},
    {"write_mode_switch", [] { return WriteBuffer(0xFF, 4, 0, 256, g_pTransferBuf); },
     "3b04ff000000000100000000", 0, 256, 5, TransferBuffer},
    {"write_kernel_piece", [] { return WriteBuffer(0xFE, 7, 0x8000, 0x8000, g_pTransferBuf); },
     "3b07fe008000008000000000", 0, 0x8000, 5, TransferBuffer},
    {"write_normal_piece_at_0x18000",
     [] { return WriteBuffer(0xF0, 7, 0x18000, 0x8000, g_pTransferBuf); },
     "3b07f0018000008000000000", 0, 0x8000, 5, TransferBuffer},
    {"arguments_wider_than_their_fields_keep_their_low_bits",
     [] { return ReadBuffer(0x3F1, 0x102, 0x7ABCDEF, 0x30, g_pTransferBuf + 0x100); },
     "3c02f1abcdef000030000000", 1, 48, 5, [] { return (const void*)(g_pTransferBuf + 0x100); }},
    {"length_above_16_bits_loses_its_top_byte_in_the_cdb_only",
     [] { return ReadBuffer(0xF1, 2, 0, 0x10030, g_pTransferBuf); }, "3c02f1000000000030000000", 1,
     0x10030, 5, TransferBuffer},
};

class CommandBlockTest : public PassThroughTest,
                         public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandBlockTest, BlockAndCdbAsSent) {
    const CommandCase& c = GetParam();
    simdrive::DriveProfile profile = QuietProfile();
    profile.address = {1, 2, 3, 4};
    auto drive = PutDrive('E', profile);
    ASSERT_EQ(OpenDrive('E'), 1);
    // Leftovers of an earlier command must not survive into this one.
    std::memset(&g_PassThroughBlock, 0xA5, sizeof g_PassThroughBlock);

    c.send();

    ASSERT_EQ(ReceivedCdbs(*drive), std::vector<std::string>{c.cdbHex});
    const platform::SCSI_PASS_THROUGH_DIRECT& spt = g_PassThroughBlock.Spt;
    EXPECT_EQ(spt.Length, 44);
    EXPECT_EQ(spt.PathId, 2);
    EXPECT_EQ(spt.TargetId, 3);
    EXPECT_EQ(spt.Lun, 4);
    EXPECT_EQ(spt.CdbLength, 12);
    EXPECT_EQ(spt.DataIn, c.dataIn);
    EXPECT_EQ(HexText(spt.Reserved, 3), "000000");
    const simdrive::CommandRecord received = drive->CommandLog().back();
    EXPECT_EQ(received.dataLength, c.transferLength);
    EXPECT_EQ(spt.DataTransferLength, received.transferred) << "written back: the bytes moved";
    EXPECT_EQ(spt.TimeOutValue, c.timeoutSeconds);
    EXPECT_EQ(spt.DataBuffer, platform::BufferReference(c.dataBuffer()));
    EXPECT_NE(spt.DataBuffer, 0u);
    EXPECT_EQ(spt.SenseInfoOffset, 48u);
    EXPECT_EQ(HexText(spt.Cdb, 16), std::string(c.cdbHex) + "00000000");
    EXPECT_EQ(g_PassThroughBlock.Filler, 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandBlockTest, ::testing::ValuesIn(COMMAND_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PassThroughTest, ShortInquiryKeepsTheOlderBytes) {
    PutDrive('D');
    simdrive::DriveProfile shortProfile = QuietProfile();
    shortProfile.vendor = "SHORTVND";
    shortProfile.product = "ONLY32BYTESHERE ";
    shortProfile.revision = "9.99";
    shortProfile.inquiryLength = 32;
    PutDrive('E', shortProfile);

    ASSERT_EQ(OpenDrive('D'), 1);
    ASSERT_EQ(Inquiry(), CMD_RESULT_GOOD);
    CloseDrive();
    unsigned char before[INQUIRY_DATA_SIZE];
    std::memcpy(before, g_InquiryData, sizeof before);
    ASSERT_EQ(Bytes(before + 32, 4), "1.20");

    ASSERT_EQ(OpenDrive('E'), 1);
    EXPECT_EQ(Inquiry(), CMD_RESULT_GOOD);

    EXPECT_EQ(Bytes(g_InquiryData + 8, 24), "SHORTVNDONLY32BYTESHERE ");
    EXPECT_EQ(HexText(g_InquiryData + 32, 64), HexText(before + 32, 64));
    // The older bytes are there, but nothing may take them for this drive's answer.
    EXPECT_TRUE(InquiryAnswerReaches(32));
    EXPECT_FALSE(InquiryAnswerReaches(33));
}

TEST_F(PassThroughTest, ShortReadBufferLeavesZerosAndNothingBeyondTheLength) {
    simdrive::DriveProfile profile = QuietProfile();
    profile.infoLength = 40;
    PutDrive('E', profile);
    ASSERT_EQ(OpenDrive('E'), 1);
    std::memset(g_pTransferBuf, 0xEE, 64);

    EXPECT_EQ(ReadBuffer(0xF1, 2, 0, 48, g_pTransferBuf), CMD_RESULT_GOOD);

    EXPECT_EQ(Bytes(g_pTransferBuf + 16, 8), "MRX270HW");
    EXPECT_EQ(HexText(g_pTransferBuf + 40, 8), "0000000000000000");
    EXPECT_EQ(HexText(g_pTransferBuf + 48, 16), std::string(32, 'e'));
}

struct NoDriveCase {
    const char* name;
    std::function<void()> arrange;
};

void PrintTo(const NoDriveCase& c, std::ostream* os) {
    *os << c.name;
}

const NoDriveCase NO_DRIVE_CASES[] = {
    {"never_opened", [] { g_hDrive = nullptr; }},
    {"after_close",
     [] {
         PutDrive('E');
         ASSERT_EQ(OpenDrive('E'), 1);
         CloseDrive();
     }},
    {"after_open_of_an_unmapped_letter", [] { ASSERT_EQ(OpenDrive('K'), 0); }},
    {"after_open_whose_address_query_failed",
     [] {
         simdrive::DriveProfile profile = QuietProfile();
         profile.open = simdrive::OpenBehaviour::AddressFail;
         PutDrive('E', profile);
         ASSERT_EQ(OpenDrive('E'), 0);
     }},
};

class NoDriveTest : public PassThroughTest, public ::testing::WithParamInterface<NoDriveCase> {};

TEST_P(NoDriveTest, EveryCommandFails) {
    GetParam().arrange();
    const std::function<int()> commands[] = {
        [] { return Inquiry(); },
        [] { return TestUnitReady(); },
        [] { return ReadBuffer(0xF1, 2, 0, 48, g_pTransferBuf); },
        [] { return WriteBuffer(0xFF, 4, 0, 256, g_pTransferBuf); },
    };
    for (const auto& command : commands) {
        EXPECT_NE(command(), CMD_RESULT_GOOD);
        EXPECT_EQ(g_nSenseClass, SENSE_CLASS_NONE);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NoDriveTest, ::testing::ValuesIn(NO_DRIVE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

simdrive::FaultRule FailOnce(simdrive::FaultCommand command, simdrive::FaultKind kind,
                             simdrive::SenseTriple sense = {}) {
    simdrive::FaultRule rule;
    rule.command = command;
    rule.kind = kind;
    rule.sense = sense;
    rule.count = 1;
    return rule;
}

TEST_F(PassThroughTest, SecondCommandStartsFromACleanBlock) {
    simdrive::DriveProfile profile = QuietProfile();
    profile.disc = simdrive::DiscState::None;
    profile.faults = {FailOnce(simdrive::FaultCommand::ReadBuffer, simdrive::FaultKind::Status)};
    PutDrive('E', profile);
    ASSERT_EQ(OpenDrive('E'), 1);

    EXPECT_EQ(TestUnitReady(), CMD_RESULT_CHECK_CONDITION);
    EXPECT_EQ(g_nSenseClass, SENSE_CLASS_NO_MEDIUM);
    EXPECT_EQ(g_strSenseCode, "02-3a-00");

    EXPECT_EQ(Inquiry(), CMD_RESULT_GOOD);
    EXPECT_EQ(g_nSenseClass, SENSE_CLASS_NONE);
    EXPECT_EQ(g_PassThroughBlock.Spt.ScsiStatus, 0);
    EXPECT_EQ(HexText(g_PassThroughBlock.SenseBuffer, 32), std::string(64, '0'));
    EXPECT_EQ(g_strSenseCode, "02-3a-00");

    // A condition without sense must not pick up an earlier command's sense bytes.
    EXPECT_EQ(TestUnitReady(), CMD_RESULT_CHECK_CONDITION);
    EXPECT_EQ(ReadBuffer(0xF1, 2, 0, 48, g_pTransferBuf), CMD_RESULT_CHECK_CONDITION);
    EXPECT_EQ(g_nSenseClass, SENSE_CLASS_NONE);
    EXPECT_EQ(g_strSenseCode, "00-00-00");
}

TEST_F(PassThroughTest, SenseFromTheDriveReachesTheResult) {
    simdrive::DriveProfile profile = QuietProfile();
    profile.faults = {FailOnce(simdrive::FaultCommand::WriteBuffer, simdrive::FaultKind::Sense,
                               {0x04, 0x08, 0x01})};
    PutDrive('E', profile);
    ASSERT_EQ(OpenDrive('E'), 1);

    EXPECT_EQ(WriteBuffer(0xF0, 7, 0, 0x8000, g_pTransferBuf), CMD_RESULT_CHECK_CONDITION);
    EXPECT_EQ(g_nSenseClass, SENSE_CLASS_COMM_TIMEOUT);
    EXPECT_EQ(g_strSenseCode, "04-08-01");
    EXPECT_EQ(g_PassThroughBlock.Spt.SenseInfoLength, 18);
}

TEST_F(PassThroughTest, BufferCommandsWithoutAUsableBufferNeverReachTheDrive) {
    simdrive::DriveProfile profile = QuietProfile();
    profile.disc = simdrive::DiscState::Loaded;
    auto drive = PutDrive('E', profile);
    ASSERT_EQ(OpenDrive('E'), 1);
    g_pTransferBuf[0x4FFF0] = 0x5A;

    // Runs past the end of the transfer buffer: refused before anything is cleared or sent.
    g_strSenseCode = "earlier";
    EXPECT_EQ(ReadBuffer(0xF1, 2, 0, 0x20, g_pTransferBuf + 0x4FFF0), CMD_RESULT_CHECK_CONDITION);
    EXPECT_EQ(g_pTransferBuf[0x4FFF0], 0x5A);
    EXPECT_EQ(g_strSenseCode, "earlier");

    FreeTransferBuffers();
    ASSERT_EQ(g_pTransferBuf, nullptr);
    EXPECT_EQ(ReadBuffer(0xF1, 2, 0, 48, g_pTransferBuf), CMD_RESULT_CHECK_CONDITION);
    EXPECT_EQ(g_nSenseClass, SENSE_CLASS_NONE);
    EXPECT_EQ(WriteBuffer(0xFF, 4, 0, 256, g_pTransferBuf), CMD_RESULT_CHECK_CONDITION);
    EXPECT_TRUE(ReceivedCdbs(*drive).empty());

    // Moving no data, TEST UNIT READY still goes out.
    EXPECT_EQ(TestUnitReady(), CMD_RESULT_GOOD);
    EXPECT_EQ(ReceivedCdbs(*drive), std::vector<std::string>{"000000000000000000000000"});
}

TEST_F(PassThroughTest, CommandsAllocateNothing) {
    simdrive::DriveProfile profile = QuietProfile();
    profile.faults = {FailOnce(simdrive::FaultCommand::WriteBuffer, simdrive::FaultKind::Sense,
                               {0x04, 0x08, 0x01})};
    const long beforeSetUp = g_allocations.load();
    PutDrive('E', profile);
    ASSERT_GT(g_allocations.load(), beforeSetUp) << "the counting allocator is not in use";
    ASSERT_EQ(OpenDrive('E'), 1);
    Inquiry();  // the first INQUIRY makes its buffer known to the layer once

    const long before = g_allocations.load();
    Inquiry();
    TestUnitReady();
    ReadBuffer(0xF1, 2, 0, 48, g_pTransferBuf);
    WriteBuffer(0xF0, 7, 0, 0x8000, g_pTransferBuf);
    WriteBuffer(0xF0, 7, 0x8000, 0x8000, g_pTransferBuf);
    const long after = g_allocations.load();

    EXPECT_EQ(g_strSenseCode, "04-08-01");  // the failed piece was evaluated like any other
    EXPECT_EQ(after - before, 0);
}

}  // namespace
