/*
 * Tests that ScsiDrive builds its pass-through block and CDB correctly, against simulated drives
 * placed on drive letters. Each test follows the same order: put a drive on a letter, open that
 * letter, send commands through the shared transfer buffer, then check three things. These are the
 * block's fields, the CDBs the simulated drive logged, and the drive object's result, sense class
 * and sense text. The fixture rebuilds the transfer buffers and one ScsiDrive for every test. A
 * replaced global operator new counts every allocation, so one test can prove that commands
 * allocate nothing.
 */
#include "transport/pass_through.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>

#include "platform/memory.h"
#include "platform/startup.h"
#include "tests/support/hex_text.h"
#include "tests/transport/simulated_drives.h"
#include "transport/drive_protocol.h"
#include "transport/scsi_drive.h"
#include "transport/sense_evaluation.h"
#include "transport/transfer_buffers.h"

// Counts every allocation of the test program, so that a test can show that commands make none.
std::atomic<long> g_allocations{0};

// Increments the counter on every call, including calls from gtest and the simulator. A zero-size
// request asks malloc for one byte so that a unique non-null pointer still comes back. Failure
// throws std::bad_alloc, as the standard operator new must.
[[gnu::noinline]] void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// Every block came from malloc in the replaced operator new, so it goes back through free.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
// The sized form must also free, or sized deletes would return malloc memory to the library's
// allocator.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using testsupport::HexText;
using transporttest::Bytes;
using transporttest::PutDrive;
using transporttest::QuietProfile;
using transporttest::ReceivedCdbs;

// A drive object naming an allocated transfer buffer, as a run has them.
class PassThroughTest : public ::testing::Test {
  protected:
    // StopPlatform runs first so that letters and handles left by an earlier test cannot answer
    // this one.
    void SetUp() override {
        platform::StopPlatform();
        // AllocTransferBuffers returns 0 on success; without a buffer, every buffer command would
        // be refused.
        ASSERT_EQ(m_buffers.AllocTransferBuffers(), 0);
        m_drive = std::make_unique<ScsiDrive>(m_buffers.pTransferBuf());
    }
    // The drive is destroyed before the buffer it was handed is freed, so it never outlives that
    // buffer.
    void TearDown() override {
        m_drive.reset();
        m_buffers.FreeTransferBuffers();
        platform::StopPlatform();
    }

    ScsiDrive& Drive() { return *m_drive; }
    unsigned char* Buf() { return m_buffers.pTransferBuf(); }

    TransferBuffers m_buffers;
    std::unique_ptr<ScsiDrive> m_drive;
};

using Command = std::function<int(ScsiDrive&, unsigned char* transferBuf)>;

// One row of the command table: how to send the command, and what the block and the drive must
// then show.
struct CommandCase {
    const char* name;
    Command send;
    const char* cdbHex;  // the 12 bytes that reach the drive
    // 1 for commands that read from the drive (INQUIRY, TEST UNIT READY, READ BUFFER) and 0 for
    // WRITE BUFFER.
    platform::UCHAR dataIn;
    // Compared with the length the simulated drive logged, not with the CDB. The last row asks for
    // 0x10030: the drive sees all of it, while the CDB carries only 0x000030.
    platform::ULONG transferLength;
    // The rows expect 2 seconds for INQUIRY and TEST UNIT READY, and 5 for the buffer commands.
    platform::ULONG timeoutSeconds;
    // Gives the address DataBuffer must name. INQUIRY uses the drive's own array, and the other
    // commands use the transfer buffer or a point inside it.
    std::function<const void*(const ScsiDrive&, unsigned char* transferBuf)> dataBuffer;
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

const void* InquiryBuffer(const ScsiDrive& drive, unsigned char*) {
    return drive.InquiryData();
}
const void* TransferBuffer(const ScsiDrive&, unsigned char* transferBuf) {
    return transferBuf;
}

// The CDB layout, traced for ReadBuffer(0xF1, 2, 0, 48). This gives 3c (opcode), 02 (mode), f1
// (buffer id), 000000 (three offset bytes), 000030 (three length bytes), then two zero bytes.
// INQUIRY's 0x60 is an allocation length of 96.
const CommandCase COMMAND_CASES[] = {
    {"inquiry", [](ScsiDrive& d, unsigned char*) { return d.Inquiry(); },
     "120000006000000000000000", 1, 96, 2, InquiryBuffer},
    {"test_unit_ready_names_the_transfer_buffer",
     [](ScsiDrive& d, unsigned char*) { return d.TestUnitReady(); }, "000000000000000000000000", 1,
     0, 2, TransferBuffer},
    {"read_drive_information",
     [](ScsiDrive& d, unsigned char* b) { return d.ReadBuffer(0xF1, 2, 0, 48, b); },
     "3c02f1000000000030000000", 1, 48, 5, TransferBuffer},
    {"read_kernel_state",
     [](ScsiDrive& d, unsigned char* b) { return d.ReadBuffer(0xB0, 2, 0xFFF8, 16, b); },
     "3c02b000fff8000010000000", 1, 16, 5, TransferBuffer},
    {"write_mode_switch",
     [](ScsiDrive& d, unsigned char* b) { return d.WriteBuffer(0xFF, 4, 0, 256, b); },
     "3b04ff000000000100000000", 0, 256, 5, TransferBuffer},
    {"write_kernel_piece",
     [](ScsiDrive& d, unsigned char* b) { return d.WriteBuffer(0xFE, 7, 0x8000, 0x8000, b); },
     "3b07fe008000008000000000", 0, 0x8000, 5, TransferBuffer},
    {"write_normal_piece_at_0x18000",
     [](ScsiDrive& d, unsigned char* b) { return d.WriteBuffer(0xF0, 7, 0x18000, 0x8000, b); },
     "3b07f0018000008000000000", 0, 0x8000, 5, TransferBuffer},
    {"arguments_wider_than_their_fields_keep_their_low_bits",
     [](ScsiDrive& d, unsigned char* b) {
         // Every field keeps only its low bits. Buffer id 0x3F1 becomes f1, mode 0x102 becomes 02,
         // and offset 0x7ABCDEF becomes abcdef. The data pointer lies 0x100 bytes into the
         // transfer buffer, and such a pointer is accepted.
         return d.ReadBuffer(0x3F1, 0x102, 0x7ABCDEF, 0x30, b + 0x100);
     },
     "3c02f1abcdef000030000000", 1, 48, 5,
     [](const ScsiDrive&, unsigned char* b) { return static_cast<const void*>(b + 0x100); }},
    {"length_above_16_bits_loses_its_top_byte_in_the_cdb_only",
     [](ScsiDrive& d, unsigned char* b) { return d.ReadBuffer(0xF1, 2, 0, 0x10030, b); },
     "3c02f1000000000030000000", 1, 0x10030, 5, TransferBuffer},
};

class CommandBlockTest : public PassThroughTest,
                         public ::testing::WithParamInterface<CommandCase> {};

// One parameterised test checks every field of the block after a single command.
TEST_P(CommandBlockTest, BlockAndCdbAsSent) {
    const CommandCase& c = GetParam();
    simdrive::DriveProfile profile = QuietProfile();
    // The block below must carry PathId 2, TargetId 3 and Lun 4, the last three of these values.
    profile.address = {1, 2, 3, 4};
    auto drive = PutDrive('E', profile);
    ASSERT_EQ(Drive().OpenDrive('E'), 1);
    // Leftovers of an earlier command must not survive into this one: a refused command with
    // every CDB field set leaves status, sense and CDB bytes in the block.
    ASSERT_NE(Drive().ReadBuffer(0xFF, 0xFF, 0xFFFFFF, 0xFFFF, Buf()), CMD_RESULT_GOOD);
    // A nonzero status proves the block really holds leftovers before the command under test runs.
    ASSERT_NE(Drive().Block().Spt.ScsiStatus, 0);

    // The result is ignored here; only what reached the drive and the block is checked.
    c.send(Drive(), Buf());

    // Two CDBs: the refused READ BUFFER above and this command.
    ASSERT_EQ(ReceivedCdbs(*drive).size(), 2u);
    ASSERT_EQ(ReceivedCdbs(*drive).back(), c.cdbHex);
    const PassThroughBlock& block = Drive().Block();
    const platform::SCSI_PASS_THROUGH_DIRECT& spt = block.Spt;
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
    // BufferReference maps only memory the layer knows of; the next line shows this address is
    // known.
    EXPECT_EQ(spt.DataBuffer, platform::BufferReference(c.dataBuffer(Drive(), Buf())));
    EXPECT_NE(spt.DataBuffer, 0u);
    // The sense bytes start 48 bytes into the block, after Spt and Filler.
    EXPECT_EQ(spt.SenseInfoOffset, 48u);
    // The CDB field holds 16 bytes; the 12 sent are followed by four zero bytes.
    EXPECT_EQ(HexText(spt.Cdb, 16), std::string(c.cdbHex) + "00000000");
    EXPECT_EQ(block.Filler, 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandBlockTest, ::testing::ValuesIn(COMMAND_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The builders alone, on a block full of leftovers: every byte they do not set is zero.
TEST(PassThroughBuild, BuildersClearTheWholeBlock) {
    // The builders take PathId 2, TargetId 3 and Lun 4 from this address.
    const platform::SCSI_ADDRESS address{8, 1, 2, 3, 4};
    struct Case {
        const char* name;
        std::function<void(PassThroughBlock&)> build;
        const char* cdbHex;
    };
    // Buffer references are passed as plain numbers here, since the builders only store them.
    const Case cases[] = {
        {"inquiry", [&](PassThroughBlock& b) { BuildInquiry(b, address, 0x10000); },
         "120000006000000000000000"},
        {"test unit ready", [&](PassThroughBlock& b) { BuildTestUnitReady(b, address, 0); },
         "000000000000000000000000"},
        {"read buffer",
         [&](PassThroughBlock& b) { BuildReadBuffer(b, address, 0xF1, 2, 0, 48, 0x20000); },
         "3c02f1000000000030000000"},
        {"write buffer",
         [&](PassThroughBlock& b) { BuildWriteBuffer(b, address, 0xFF, 4, 0, 256, 0x20000); },
         "3b04ff000000000100000000"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        PassThroughBlock block;
        // Fills the block with 0xA5 so that any byte a builder skips shows up as a mismatch.
        std::memset(&block, 0xA5, sizeof block);
        row.build(block);
        EXPECT_EQ(HexText(block.Spt.Cdb, 16), std::string(row.cdbHex) + "00000000");
        EXPECT_EQ(block.Spt.ScsiStatus, 0);
        EXPECT_EQ(block.Spt.PathId, 2);
        EXPECT_EQ(block.Spt.TargetId, 3);
        EXPECT_EQ(block.Spt.Lun, 4);
        EXPECT_EQ(block.Spt.SenseInfoLength, 18);
        EXPECT_EQ(block.Filler, 0u);
        // All 32 sense bytes must be zero, giving 64 hex zeros.
        EXPECT_EQ(HexText(block.SenseBuffer, 32), std::string(64, '0'));
    }
}

// One ScsiDrive keeps a single INQUIRY array across close and reopen. A 32-byte answer from the
// second drive overwrites only bytes 0 to 31, and bytes 32 onwards still hold the first drive's
// answer.
TEST_F(PassThroughTest, ShortInquiryKeepsTheOlderBytes) {
    PutDrive('D');
    simdrive::DriveProfile shortProfile = QuietProfile();
    shortProfile.vendor = "SHORTVND";
    shortProfile.product = "ONLY32BYTESHERE ";
    shortProfile.revision = "9.99";
    shortProfile.inquiryLength = 32;
    PutDrive('E', shortProfile);

    ASSERT_EQ(Drive().OpenDrive('D'), 1);
    ASSERT_EQ(Drive().Inquiry(), CMD_RESULT_GOOD);
    // The same object is closed and reused on letter E, so the array carries over.
    Drive().CloseDrive();
    unsigned char before[protocol::INQUIRY_DATA_SIZE];
    std::memcpy(before, Drive().InquiryData(), sizeof before);
    // The default profile answers revision "1.20" at bytes 32 to 35.
    ASSERT_EQ(Bytes(before + 32, 4), "1.20");

    ASSERT_EQ(Drive().OpenDrive('E'), 1);
    EXPECT_EQ(Drive().Inquiry(), CMD_RESULT_GOOD);

    EXPECT_EQ(Bytes(Drive().InquiryData() + 8, 24), "SHORTVNDONLY32BYTESHERE ");
    EXPECT_EQ(HexText(Drive().InquiryData() + 32, 64), HexText(before + 32, 64));
    // The older bytes are there, but nothing may take them for this drive's answer.
    EXPECT_TRUE(Drive().InquiryAnswerReaches(32));
    EXPECT_FALSE(Drive().InquiryAnswerReaches(33));
}

TEST_F(PassThroughTest, FailedInquiryReachesNothing) {
    simdrive::DriveProfile profile = QuietProfile();
    simdrive::FaultRule rule;
    rule.command = simdrive::FaultCommand::Inquiry;
    rule.kind = simdrive::FaultKind::Ioctl;
    // The first INQUIRY passes, as the assertion below shows, and the second fails at the call
    // itself.
    rule.skip = 1;
    profile.faults = {rule};
    PutDrive('E', profile);
    ASSERT_EQ(Drive().OpenDrive('E'), 1);
    ASSERT_EQ(Drive().Inquiry(), CMD_RESULT_GOOD);
    ASSERT_TRUE(Drive().InquiryAnswerReaches(protocol::INQUIRY_TEXT_END));

    EXPECT_NE(Drive().Inquiry(), CMD_RESULT_GOOD);

    // After the failure the answer length is 0: nothing in the array counts as an answer, though
    // earlier bytes remain.
    EXPECT_FALSE(Drive().InquiryAnswerReaches(1));
    EXPECT_TRUE(Drive().InquiryAnswerReaches(0));
}

TEST_F(PassThroughTest, ShortReadBufferLeavesZerosAndNothingBeyondTheLength) {
    simdrive::DriveProfile profile = QuietProfile();
    // The drive answers only 40 of the 48 bytes asked for.
    profile.infoLength = 40;
    PutDrive('E', profile);
    ASSERT_EQ(Drive().OpenDrive('E'), 1);
    // 64 bytes of 0xEE: 48 requested bytes plus 16 beyond the request, which must stay untouched.
    std::memset(Buf(), 0xEE, 64);

    EXPECT_EQ(Drive().ReadBuffer(0xF1, 2, 0, 48, Buf()), CMD_RESULT_GOOD);

    EXPECT_EQ(Bytes(Buf() + 16, 8), "MRX270HW");
    // Bytes 40 to 47 were asked for but not answered, and read zero.
    EXPECT_EQ(HexText(Buf() + 40, 8), "0000000000000000");
    // Bytes 48 to 63 were never part of the request and keep their 0xEE.
    EXPECT_EQ(HexText(Buf() + 48, 16), std::string(32, 'e'));
    EXPECT_TRUE(Drive().LastTransferFellShort());

    // Asking for exactly the 40 bytes the drive has is not a short transfer.
    EXPECT_EQ(Drive().ReadBuffer(0xF1, 2, 0, 40, Buf()), CMD_RESULT_GOOD);
    EXPECT_FALSE(Drive().LastTransferFellShort());
}

struct NoDriveCase {
    const char* name;
    std::function<void(ScsiDrive&)> arrange;
};

void PrintTo(const NoDriveCase& c, std::ostream* os) {
    *os << c.name;
}

// Every way the object can end up with no open drive. Each must leave IsOpen false and make every
// command fail.
const NoDriveCase NO_DRIVE_CASES[] = {
    {"never_opened", [](ScsiDrive&) {}},
    {"after_close",
     [](ScsiDrive& drive) {
         PutDrive('E');
         ASSERT_EQ(drive.OpenDrive('E'), 1);
         drive.CloseDrive();
     }},
    {"after_open_of_an_unmapped_letter",
     [](ScsiDrive& drive) { ASSERT_EQ(drive.OpenDrive('K'), 0); }},
    {"after_open_whose_address_query_failed",
     [](ScsiDrive& drive) {
         simdrive::DriveProfile profile = QuietProfile();
         profile.open = simdrive::OpenBehaviour::AddressFail;
         PutDrive('E', profile);
         ASSERT_EQ(drive.OpenDrive('E'), 0);
     }},
    // A failed open must not leave the commands going to the drive opened before it.
    {"after_a_failed_open_that_followed_a_good_one",
     [](ScsiDrive& drive) {
         PutDrive('D');
         ASSERT_EQ(drive.OpenDrive('D'), 1);
         // The failed open on K must drop the drive on D that was open before it.
         ASSERT_EQ(drive.OpenDrive('K'), 0);
     }},
};

class NoDriveTest : public PassThroughTest, public ::testing::WithParamInterface<NoDriveCase> {};

TEST_P(NoDriveTest, EveryCommandFails) {
    GetParam().arrange(Drive());
    EXPECT_FALSE(Drive().IsOpen());
    const Command commands[] = {
        [](ScsiDrive& d, unsigned char*) { return d.Inquiry(); },
        [](ScsiDrive& d, unsigned char*) { return d.TestUnitReady(); },
        [](ScsiDrive& d, unsigned char* b) { return d.ReadBuffer(0xF1, 2, 0, 48, b); },
        [](ScsiDrive& d, unsigned char* b) { return d.WriteBuffer(0xFF, 4, 0, 256, b); },
    };
    for (const auto& command : commands) {
        EXPECT_NE(command(Drive(), Buf()), CMD_RESULT_GOOD);
        // A command refused for having no drive reads no sense, so the class stays NONE.
        EXPECT_EQ(Drive().SenseClass(), SENSE_CLASS_NONE);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NoDriveTest, ::testing::ValuesIn(NO_DRIVE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// One fault on the given command, with the given sense, or all zeros when none is passed.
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
    // No disc, so TEST UNIT READY answers no medium with 02-3a-00.
    profile.disc = simdrive::DiscState::None;
    profile.faults = {FailOnce(simdrive::FaultCommand::ReadBuffer, simdrive::FaultKind::Status)};
    PutDrive('E', profile);
    ASSERT_EQ(Drive().OpenDrive('E'), 1);

    EXPECT_EQ(Drive().TestUnitReady(), CMD_RESULT_CHECK_CONDITION);
    EXPECT_EQ(Drive().SenseClass(), SENSE_CLASS_NO_MEDIUM);
    EXPECT_EQ(Drive().SenseCode(), "02-3a-00");

    // A good INQUIRY clears status and sense bytes in the block, yet the sense text of the failure
    // before it stays.
    EXPECT_EQ(Drive().Inquiry(), CMD_RESULT_GOOD);
    EXPECT_EQ(Drive().CmdResult(), CMD_RESULT_GOOD);
    EXPECT_EQ(Drive().SenseClass(), SENSE_CLASS_NONE);
    EXPECT_EQ(Drive().Block().Spt.ScsiStatus, 0);
    EXPECT_EQ(HexText(Drive().Block().SenseBuffer, 32), std::string(64, '0'));
    EXPECT_EQ(Drive().SenseCode(), "02-3a-00");

    // A condition without sense must not pick up an earlier command's sense bytes.
    EXPECT_EQ(Drive().TestUnitReady(), CMD_RESULT_CHECK_CONDITION);
    // The injected fault gives a check condition without sense. The sense bytes were cleared by
    // this command, so the result formats as 00-00-00, not as the earlier 02-3a-00.
    EXPECT_EQ(Drive().ReadBuffer(0xF1, 2, 0, 48, Buf()), CMD_RESULT_CHECK_CONDITION);
    EXPECT_EQ(Drive().CmdResult(), CMD_RESULT_CHECK_CONDITION);
    EXPECT_EQ(Drive().SenseClass(), SENSE_CLASS_NONE);
    EXPECT_EQ(Drive().SenseCode(), "00-00-00");
    // The call itself succeeded, so this is not a failed call without sense.
    EXPECT_FALSE(Drive().CallFailedWithoutSense());
}

TEST_F(PassThroughTest, SenseFromTheDriveReachesTheResult) {
    simdrive::DriveProfile profile = QuietProfile();
    profile.faults = {FailOnce(simdrive::FaultCommand::WriteBuffer, simdrive::FaultKind::Sense,
                               {0x04, 0x08, 0x01})};
    PutDrive('E', profile);
    ASSERT_EQ(Drive().OpenDrive('E'), 1);

    EXPECT_EQ(Drive().WriteBuffer(0xF0, 7, 0, 0x8000, Buf()), CMD_RESULT_CHECK_CONDITION);
    EXPECT_EQ(Drive().SenseClass(), SENSE_CLASS_COMM_TIMEOUT);
    EXPECT_EQ(Drive().SenseCode(), "04-08-01");
    // The sense length the drive reported, 18, is left in the block.
    EXPECT_EQ(Drive().Block().Spt.SenseInfoLength, 18);
}

TEST_F(PassThroughTest, BufferCommandsWithoutAUsableBufferNeverReachTheDrive) {
    simdrive::DriveProfile profile = QuietProfile();
    profile.disc = simdrive::DiscState::Loaded;
    profile.faults = {
        FailOnce(simdrive::FaultCommand::Inquiry, simdrive::FaultKind::Sense, {0x06, 0x29, 0x00})};
    auto drive = PutDrive('E', profile);
    ASSERT_EQ(Drive().OpenDrive('E'), 1);
    // An earlier command's sense text, which a command never sent must leave alone.
    ASSERT_NE(Drive().Inquiry(), CMD_RESULT_GOOD);
    ASSERT_EQ(Drive().SenseCode(), "06-29-00");
    // A marker inside the buffer, to prove the refused read below writes nothing.
    Buf()[0x4FFF0] = 0x5A;

    // Runs past the end of the transfer buffer: refused before anything is cleared or sent.
    EXPECT_EQ(Drive().ReadBuffer(0xF1, 2, 0, 0x20, Buf() + 0x4FFF0), CMD_RESULT_CHECK_CONDITION);
    EXPECT_EQ(Buf()[0x4FFF0], 0x5A);
    EXPECT_EQ(Drive().SenseCode(), "06-29-00");
    // Refused before sending, the command reads no sense and leaves the earlier text. The flag
    // marks that text as belonging to an earlier command.
    EXPECT_TRUE(Drive().CallFailedWithoutSense());

    // The old pointer is kept only to show that it is refused once the buffers are freed.
    unsigned char* const freed = Buf();
    m_buffers.FreeTransferBuffers();
    ASSERT_EQ(m_buffers.pTransferBuf(), nullptr);
    EXPECT_EQ(Drive().ReadBuffer(0xF1, 2, 0, 48, nullptr), CMD_RESULT_CHECK_CONDITION);
    EXPECT_EQ(Drive().SenseClass(), SENSE_CLASS_NONE);
    EXPECT_EQ(Drive().WriteBuffer(0xFF, 4, 0, 256, nullptr), CMD_RESULT_CHECK_CONDITION);
    EXPECT_EQ(Drive().ReadBuffer(0xF1, 2, 0, 48, freed), CMD_RESULT_CHECK_CONDITION);
    // Only the first INQUIRY reached the drive; none of the refused buffer commands did.
    EXPECT_EQ(ReceivedCdbs(*drive), std::vector<std::string>{"120000006000000000000000"});

    // Moving no data, TEST UNIT READY still goes out, naming the freed buffer.
    EXPECT_EQ(Drive().TestUnitReady(), CMD_RESULT_GOOD);
    EXPECT_EQ(ReceivedCdbs(*drive),
              (std::vector<std::string>{"120000006000000000000000", "000000000000000000000000"}));
}

TEST_F(PassThroughTest, CommandsAllocateNothing) {
    simdrive::DriveProfile profile = QuietProfile();
    profile.faults = {FailOnce(simdrive::FaultCommand::WriteBuffer, simdrive::FaultKind::Sense,
                               {0x04, 0x08, 0x01})};
    const long beforeSetUp = g_allocations.load();
    PutDrive('E', profile);
    // PutDrive must allocate; if the count did not rise, a zero difference below would prove
    // nothing.
    ASSERT_GT(g_allocations.load(), beforeSetUp) << "the counting allocator is not in use";
    ASSERT_EQ(Drive().OpenDrive('E'), 1);

    // The object made its INQUIRY data known when it was made: even the first INQUIRY is free.
    const long before = g_allocations.load();
    // The first INQUIRY is counted as well, since the object registered its INQUIRY data when it
    // was made.
    Drive().Inquiry();
    Drive().Inquiry();
    Drive().TestUnitReady();
    Drive().ReadBuffer(0xF1, 2, 0, 48, Buf());
    // The one-time fault makes this first write fail with sense 04-08-01. The next write succeeds
    // and keeps that text.
    Drive().WriteBuffer(0xF0, 7, 0, 0x8000, Buf());
    Drive().WriteBuffer(0xF0, 7, 0x8000, 0x8000, Buf());
    const long after = g_allocations.load();

    EXPECT_EQ(Drive().SenseCode(), "04-08-01");  // the failed piece was evaluated like any other
    EXPECT_EQ(after - before, 0);
}

// Two objects on two drives: each keeps its own INQUIRY data, answer length and sense.
TEST_F(PassThroughTest, TwoDrivesShareNothing) {
    simdrive::DriveProfile other = QuietProfile();
    other.vendor = "OTHERCO ";
    other.product = "DVD-ROM XY-100  ";
    other.revision = "2.00";
    other.inquiryLength = 32;
    other.disc = simdrive::DiscState::None;
    PutDrive('D');
    PutDrive('E', other);
    // Both objects share one transfer buffer, but each has its own INQUIRY array, as the address
    // comparison below checks.
    ScsiDrive second(Buf());
    ASSERT_EQ(Drive().OpenDrive('D'), 1);
    ASSERT_EQ(second.OpenDrive('E'), 1);

    ASSERT_EQ(Drive().Inquiry(), CMD_RESULT_GOOD);
    ASSERT_EQ(second.Inquiry(), CMD_RESULT_GOOD);
    EXPECT_EQ(second.TestUnitReady(), CMD_RESULT_CHECK_CONDITION);

    EXPECT_EQ(Bytes(Drive().InquiryData() + 8, 28), "HALVERN DVD-RW  MRX-270 1.20");
    EXPECT_EQ(Bytes(second.InquiryData() + 8, 24), "OTHERCO DVD-ROM XY-100  ");
    // The second drive answered 32 bytes, so its bytes 32 to 35 are its own zeros, not the first
    // drive's "1.20".
    EXPECT_EQ(HexText(second.InquiryData() + 32, 4), "00000000") << "never the other's revision";
    EXPECT_TRUE(Drive().InquiryAnswerReaches(protocol::INQUIRY_TEXT_END));
    EXPECT_FALSE(second.InquiryAnswerReaches(protocol::INQUIRY_TEXT_END));
    EXPECT_NE(platform::BufferReference(Drive().InquiryData()),
              platform::BufferReference(second.InquiryData()));
    EXPECT_EQ(Drive().CmdResult(), CMD_RESULT_GOOD);
    EXPECT_EQ(Drive().SenseClass(), SENSE_CLASS_NONE);
    // This object has had no failing command, so its sense text was never set; the second object's
    // holds its own no-medium text.
    EXPECT_EQ(Drive().SenseCode(), "");
    EXPECT_EQ(second.SenseClass(), SENSE_CLASS_NO_MEDIUM);
    EXPECT_EQ(second.SenseCode(), "02-3a-00");
}

// The INQUIRY data is known to the layer exactly while its object lives: a drive made later in
// the same storage registers afresh, and nothing resolves to a dead object's array.
TEST_F(PassThroughTest, InquiryDataIsKnownWhileItsObjectLives) {
    PutDrive('E');
    // An optional lets the object be destroyed and rebuilt in the same storage.
    std::optional<ScsiDrive> drive;
    drive.emplace(Buf());
    const void* const data = drive->InquiryData();
    ASSERT_NE(platform::BufferReference(data), 0u);
    ASSERT_EQ(drive->OpenDrive('E'), 1);
    ASSERT_EQ(drive->Inquiry(), CMD_RESULT_GOOD);

    drive.reset();
    // Once the object is destroyed, its INQUIRY array no longer resolves to a reference.
    EXPECT_EQ(platform::BufferReference(data), 0u);

    drive.emplace(Buf());
    // The new object lies at the same address, so what follows checks that it registers afresh and
    // does not reuse the dead registration.
    ASSERT_EQ(static_cast<const void*>(drive->InquiryData()), data);
    ASSERT_EQ(drive->OpenDrive('E'), 1);
    EXPECT_EQ(drive->Inquiry(), CMD_RESULT_GOOD);
    EXPECT_EQ(Bytes(drive->InquiryData() + 32, 4), "1.20");
    // INQUIRY names the array by its new registration.
    EXPECT_EQ(drive->Block().Spt.DataBuffer, platform::BufferReference(data));
}

}  // namespace
