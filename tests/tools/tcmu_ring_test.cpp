// The ring server on a map laid out as the kernel lays it out: mailbox, command ring, data area.
// Each test writes commands the way the kernel does and reads back what the kernel would read.

#include "tools/tcmu_ring.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/hex_text.h"

namespace {

using testsupport::HexBytes;
using testsupport::HexText;
using tools::tcmu::CommandEntry;
using tools::tcmu::EntryHeader;
using tools::tcmu::IoVector;
using tools::tcmu::Mailbox;
using tools::tcmu::RingServer;

// The layout under test: the mailbox at 0, the command ring from 128 for 2048 bytes, and the data
// area from 4096 for 65536 bytes, 69632 bytes in all.
constexpr std::uint32_t RING_OFFSET = 128;
constexpr std::uint32_t RING_SIZE = 2048;
constexpr std::uint64_t DATA_OFFSET = 4096;
constexpr std::size_t MAP_SIZE = DATA_OFFSET + 65536;

// Rounds up to a multiple of 8: 53 becomes 56, and 56 stays 56.
std::uint32_t Align8(std::size_t n) {
    return static_cast<std::uint32_t>((n + 7) & ~std::size_t{7});
}

// The kernel's side of the ring: queues commands at the head, the way the kernel sizes them.
class FakeKernel {
  public:
    // The map starts zeroed, so cmdHead and cmdTail both start at ring position 0; the default
    // flags tell the server the kernel can take a read length.
    explicit FakeKernel(std::uint16_t flags = tools::tcmu::MAILBOX_FLAG_CAP_READ_LEN)
        : map_(MAP_SIZE, 0) {
        Mailbox& mailbox = Box();
        mailbox.version = 2;
        mailbox.flags = flags;
        mailbox.cmdrOffset = RING_OFFSET;
        mailbox.cmdrSize = RING_SIZE;
    }

    Mailbox& Box() { return *reinterpret_cast<Mailbox*>(map_.data()); }
    std::uint8_t* Map() { return map_.data(); }

    // Queues a command whose data (vectorLengths, laid out one after another in the data area)
    // holds dataOut; returns the entry's ring position.
    std::uint32_t Queue(const std::vector<std::uint8_t>& cdb,
                        const std::vector<std::uint32_t>& vectorLengths,
                        const std::vector<std::uint8_t>& dataOut = {}, std::uint16_t id = 1) {
        // The fixed part is 48 bytes plus 16 for each data vector, but never less than a whole
        // CommandEntry, so the answer has room; the command block follows it and the whole is
        // rounded up to 8.
        const std::size_t base =
            std::max<std::size_t>(48 + 16 * vectorLengths.size(), sizeof(CommandEntry));
        const std::uint32_t length = Align8(base + cdb.size());
        const std::uint32_t at = Box().cmdHead;
        std::uint8_t* entry = Ring() + at;
        // 0xEE marks the bytes the entry does not otherwise set, so a server that reads past them
        // sees non-zero bytes.
        std::memset(entry, 0xEE, length);
        auto* command = reinterpret_cast<CommandEntry*>(entry);
        // The length is a multiple of 8, which leaves the low bits free for the op.
        command->header.lenOp = length | tools::tcmu::OP_CMD;
        command->header.cmdId = id;
        command->header.kflags = 0;
        command->header.uflags = 0;
        command->request.iovCount = static_cast<std::uint32_t>(vectorLengths.size());
        command->request.iovBidiCount = 0;
        command->request.iovDifCount = 0;
        // cdbOffset counts from the start of the map, not the ring, hence RING_OFFSET.
        command->request.cdbOffset = RING_OFFSET + at + base;
        std::memcpy(entry + base, cdb.data(), cdb.size());
        std::uint64_t dataAt = DATA_OFFSET;
        for (std::size_t i = 0; i < vectorLengths.size(); ++i) {
            const IoVector vector{dataAt, vectorLengths[i]};
            std::memcpy(entry + 48 + 16 * i, &vector, sizeof vector);
            dataAt += vectorLengths[i] + 512;  // vectors need not touch
        }
        std::size_t copied = 0;
        // dataOut is spread over the vectors in order, each getting at most its own length; bytes
        // beyond their total are dropped.
        for (std::size_t i = 0; i < vectorLengths.size() && copied < dataOut.size(); ++i) {
            const IoVector vector = Vector(at, i);
            const std::size_t part = std::min<std::size_t>(vector.length, dataOut.size() - copied);
            std::memcpy(map_.data() + vector.offset, dataOut.data() + copied, part);
            copied += part;
        }
        // The head wraps by modulo, but no pad is written at the ring's end, so callers must leave
        // room for the entry before the end and before the tail.
        Box().cmdHead = (at + length) % RING_SIZE;
        return at;
    }

    // Queues an entry that is not a command (a pad or a task-management note).
    void QueueOther(std::uint32_t op, std::uint32_t length) {
        // Only the header is written; the rest of the entry keeps whatever the ring held.
        const std::uint32_t at = Box().cmdHead;
        auto* header = reinterpret_cast<EntryHeader*>(Ring() + at);
        header->lenOp = length | op;
        Box().cmdHead = (at + length) % RING_SIZE;
    }

    // Queues the kernel's note that it gave up on the commands ids.
    void QueueNote(const std::vector<std::uint16_t>& ids) {
        const std::uint32_t at = Box().cmdHead;
        // The fixed note is followed by 2 bytes for each id, rounded up to 8.
        const std::uint32_t length =
            Align8(sizeof(tools::tcmu::TaskManagementEntry) + 2 * ids.size());
        auto* note = reinterpret_cast<tools::tcmu::TaskManagementEntry*>(Ring() + at);
        std::memset(note, 0, length);
        note->header.lenOp = length | tools::tcmu::OP_TMR;
        note->commandCount = static_cast<std::uint32_t>(ids.size());
        std::memcpy(Ring() + at + sizeof *note, ids.data(), 2 * ids.size());
        Box().cmdHead = (at + length) % RING_SIZE;
    }

    CommandEntry& Entry(std::uint32_t at) { return *reinterpret_cast<CommandEntry*>(Ring() + at); }

    // The vector is copied out of the entry, so callers get a value rather than a view into the
    // ring.
    IoVector Vector(std::uint32_t at, std::size_t index) {
        IoVector vector;
        std::memcpy(&vector, Ring() + at + 48 + 16 * index, sizeof vector);
        return vector;
    }

  private:
    std::uint8_t* Ring() { return map_.data() + RING_OFFSET; }
    std::vector<std::uint8_t> map_;
};

// With unit attention off, the first command is answered as itself rather than with unit-attention
// sense.
std::unique_ptr<simdrive::SimulatedDrive> QuietDrive(
    const std::vector<simdrive::FaultRule>& faults = {}) {
    simdrive::DriveProfile profile;
    profile.unitAttention = false;
    profile.faults = faults;
    std::string error;
    auto drive = simdrive::SimulatedDrive::Create(
        profile, [] { return 0; }, error);
    EXPECT_TRUE(drive) << error;
    return drive;
}

// readLength and uflags are what the server must write back; cdbLength is how much of the command
// block the drive must receive.
struct AnswerCase {
    const char* name;
    std::string cdb;  // as the kernel stores it: the block may run on past its group's length
    std::vector<std::uint32_t> vectors;
    std::uint8_t status;
    std::string sense;   // the first 18 bytes of the answer's sense
    std::string dataIn;  // what lands in the data area, vectors one after another
    std::uint8_t uflags;
    std::uint32_t readLength;
    std::size_t cdbLength;  // what the drive was given
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class AnswerTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTest, KernelReadsTheDrivesAnswer) {
    const AnswerCase& c = GetParam();
    FakeKernel kernel;
    auto drive = QuietDrive();
    const std::uint32_t at = kernel.Queue(HexBytes(c.cdb), c.vectors);
    // What the answer will overwrite, kept to check against the drive's log.
    std::vector<IoVector> vectors;
    for (std::size_t i = 0; i < c.vectors.size(); ++i) {
        vectors.push_back(kernel.Vector(at, i));
    }

    RingServer server(*drive);
    std::string error;
    // Serve returns how many commands it answered, -1 on a damaged map.
    ASSERT_EQ(server.Serve(kernel.Map(), MAP_SIZE, error), 1) << error;

    const CommandEntry& entry = kernel.Entry(at);
    // Tail meeting head shows the server consumed every queued entry.
    EXPECT_EQ(kernel.Box().cmdTail, kernel.Box().cmdHead);
    EXPECT_EQ(entry.header.cmdId, 1);
    EXPECT_EQ(entry.response.scsiStatus, c.status);
    EXPECT_EQ(HexText(entry.response.sense, 18), c.sense);
    EXPECT_EQ(entry.header.uflags, c.uflags);
    EXPECT_EQ(entry.response.readLength, c.readLength);
    std::string landed;
    for (const IoVector& vector : vectors) {
        landed += HexText(kernel.Map() + vector.offset, vector.length);
    }
    // Only the start of the data area is compared, as long as the expected text.
    EXPECT_EQ(landed.substr(0, c.dataIn.size()), c.dataIn);
    const auto records = drive->Log().Records();
    ASSERT_EQ(records.size(), 1u);
    // The drive gets only the length of the opcode's group, even when the kernel stored more.
    EXPECT_EQ(records[0].cdbLength, c.cdbLength);
}

// 18 zero bytes as hex text, 36 characters.
const std::string NO_SENSE(36, '0');
// The cases below: a 200-byte buffer for a 96-byte answer reports 96 as read length, an 8 + 88
// split must come out joined, and a 12-byte block stored for opcode 0x3c reaches the drive as 10.
const std::string INQUIRY_HEAD = "058002025b00000048414c5645524e20";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Commands, AnswerTest,
    testing::Values(
        // The kernel cuts INQUIRY to six bytes; what follows in the ring is not the command's.
        AnswerCase{"InquiryExactLength", "120000006000eeeeeeeeeeee", {96}, 0, NO_SENSE, INQUIRY_HEAD, 0, 0, 6},
        AnswerCase{"InquiryShortOfTheBufferReportsItsLength", "120000006000", {200}, 0, NO_SENSE, INQUIRY_HEAD, tools::tcmu::UFLAG_READ_LEN, 96, 6},
        AnswerCase{"InquirySpreadOverTwoVectors", "120000006000", {8, 88}, 0, NO_SENSE, INQUIRY_HEAD, 0, 0, 6},
        AnswerCase{"EmptyDriveAnswersTestUnitReadyWithSense", "000000000000", {}, 2, "700002000000000a000000003a0000000000", "", 0, 0, 6},
        AnswerCase{"EmptyDataVectorMovesNothing", "000000000000", {0}, 2, "700002000000000a000000003a0000000000", "", 0, 0, 6},
        AnswerCase{"KernelPollRefusedAsAnUnknownCommand", "4a01000010000000080000", {8}, 2, "700005000000000a00000000200000000000", "", tools::tcmu::UFLAG_READ_LEN, 0, 10},
        AnswerCase{"ReadBufferCutToTen", "3c02f1000000000030000000", {48}, 0, NO_SENSE, "002e01004d52582d32373020494e464f", 0, 0, 10}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(TcmuRing, WriteBufferPieceGatheredFromItsVectorsReachesTheDrive) {
    FakeKernel kernel;
    auto drive = QuietDrive();
    std::vector<std::uint8_t> piece(32768);
    // Adding i / 251 breaks the 256-byte period of i * 7, so a piece gathered in the wrong order
    // changes the CRC.
    for (std::size_t i = 0; i < piece.size(); ++i) {
        piece[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    // The 10-byte WRITE BUFFER asks for 32768 bytes, which arrive in two vectors of 4096 and
    // 28672.
    const std::uint32_t at = kernel.Queue(HexBytes("3b07f000800000800000"), {4096, 28672}, piece);

    RingServer server(*drive);
    std::string error;
    ASSERT_EQ(server.Serve(kernel.Map(), MAP_SIZE, error), 1) << error;

    EXPECT_EQ(kernel.Entry(at).response.scsiStatus, 0);
    EXPECT_EQ(kernel.Entry(at).header.uflags, 0);  // nothing comes back: no read length
    const auto records = drive->Log().Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].direction, simdrive::DataDirection::Out);
    EXPECT_EQ(records[0].transferred, 32768u);
    EXPECT_EQ(records[0].crc32, ::crc32(0L, piece.data(), piece.size()));
    EXPECT_STREQ(records[0].note, "staged");
}

// One Ioctl fault is what makes the drive leave its command unanswered.
simdrive::FaultRule Unanswered(simdrive::FaultCommand command) {
    simdrive::FaultRule rule;
    rule.command = command;
    rule.kind = simdrive::FaultKind::Ioctl;
    rule.count = 1;
    return rule;
}

// A command the drive leaves unanswered stays unanswered until the kernel gives up on it; the
// answers in between take the free slots at the tail, each naming its own command.
TEST(TcmuRing, UnansweredCommandIsHeldUntilTheKernelGivesUp) {
    FakeKernel kernel;
    auto drive = QuietDrive({Unanswered(simdrive::FaultCommand::TestUnitReady)});
    RingServer server(*drive);
    std::string error;
    // Queued at ring position 0 with id 5.
    const std::uint32_t first = kernel.Queue(HexBytes("000000000000"), {}, {}, 5);
    // Serve answers nothing: the command is held, and the tail stays on its entry, so the kernel
    // cannot reuse that slot.
    ASSERT_EQ(server.Serve(kernel.Map(), MAP_SIZE, error), 0) << error;
    EXPECT_EQ(server.HeldCount(), 1u);
    EXPECT_EQ(kernel.Box().cmdTail, first);

    const std::uint32_t second = kernel.Queue(HexBytes("120000006000"), {96}, {}, 6);
    ASSERT_EQ(server.Serve(kernel.Map(), MAP_SIZE, error), 1) << error;
    // The answer for id 6 lands in the slot at the tail, the first entry's.
    EXPECT_EQ(kernel.Entry(first).header.cmdId, 6);
    EXPECT_EQ(kernel.Entry(first).response.scsiStatus, 0);
    EXPECT_EQ(kernel.Box().cmdTail, second);

    kernel.QueueNote({5});
    // The kernel's note ends id 5: its aborted answer takes the next free slot, the second
    // entry's.
    ASSERT_EQ(server.Serve(kernel.Map(), MAP_SIZE, error), 1) << error;
    EXPECT_EQ(kernel.Entry(second).header.cmdId, 5);
    EXPECT_EQ(kernel.Entry(second).response.scsiStatus, tools::tcmu::STATUS_TASK_ABORTED);
    EXPECT_EQ(kernel.Box().cmdTail, kernel.Box().cmdHead);
    EXPECT_EQ(server.HeldCount(), 0u);
    // The two records are the faulted TEST UNIT READY and the INQUIRY.
    EXPECT_EQ(drive->Log().Records().size(), 2u) << "the aborted command is not run again";
}

TEST(TcmuRing, CommandTheKernelGaveUpOnBeforeItRanIsNotRun) {
    FakeKernel kernel;
    auto drive = QuietDrive();
    RingServer server(*drive);
    std::string error;
    const std::uint32_t at = kernel.Queue(HexBytes("000000000000"), {}, {}, 5);
    // An id the server never took is passed over without an error.
    kernel.QueueNote({5, 99});  // 99: a command this server never took

    ASSERT_EQ(server.Serve(kernel.Map(), MAP_SIZE, error), 1) << error;
    EXPECT_EQ(kernel.Entry(at).header.cmdId, 5);
    EXPECT_EQ(kernel.Entry(at).response.scsiStatus, tools::tcmu::STATUS_TASK_ABORTED);
    EXPECT_EQ(kernel.Box().cmdTail, kernel.Box().cmdHead);
    // The note came before Serve looked at the command, so the drive never saw it.
    EXPECT_TRUE(drive->Log().Records().empty());
}

TEST(TcmuRing, ReleaseEndsHeldCommandsSoTheRingIsWhole) {
    FakeKernel kernel;
    // With FaultCommand::Any the first command, whatever it is, goes unanswered.
    auto drive = QuietDrive({Unanswered(simdrive::FaultCommand::Any)});
    RingServer server(*drive);
    std::string error;
    const std::uint32_t at = kernel.Queue(HexBytes("000000000000"), {}, {}, 9);
    ASSERT_EQ(server.Serve(kernel.Map(), MAP_SIZE, error), 0) << error;

    // ReleaseHeld returns how many held commands it ended.
    EXPECT_EQ(server.ReleaseHeld(kernel.Map(), MAP_SIZE), 1);
    EXPECT_EQ(kernel.Entry(at).header.cmdId, 9);
    EXPECT_EQ(kernel.Entry(at).response.scsiStatus, tools::tcmu::STATUS_TASK_ABORTED);
    EXPECT_EQ(kernel.Box().cmdTail, kernel.Box().cmdHead);
    EXPECT_EQ(server.HeldCount(), 0u);
}

TEST(TcmuRing, OlderKernelWithoutReadLengthGetsNoFlag) {
    FakeKernel kernel(0);
    auto drive = QuietDrive();
    const std::uint32_t at = kernel.Queue(HexBytes("120000006000"), {200});

    RingServer server(*drive);
    std::string error;
    ASSERT_EQ(server.Serve(kernel.Map(), MAP_SIZE, error), 1) << error;
    // Without the capability flag neither the flag nor readLength is set, though the 200-byte
    // buffer exceeds the 96-byte answer.
    EXPECT_EQ(kernel.Entry(at).header.uflags, 0);
    EXPECT_EQ(kernel.Entry(at).response.readLength, 0u);
}

TEST(TcmuRing, SkipsPadsAndNotesAndFollowsTheRingRoundItsEnd) {
    FakeKernel kernel;
    auto drive = QuietDrive();
    RingServer server(*drive);
    std::string error;
    // Move both ends close to the ring's end, as after a long run.
    kernel.Box().cmdHead = kernel.Box().cmdTail = RING_SIZE - 256;
    kernel.QueueOther(2, 40);  // a task-management note
    const std::uint32_t first = kernel.Queue(HexBytes("000000000000"), {}, {}, 7);
    // The pad fills the ring from the head to its end, so the head wraps to 0 and the next command
    // starts at the ring's start.
    kernel.QueueOther(tools::tcmu::OP_PAD, RING_SIZE - kernel.Box().cmdHead);
    ASSERT_EQ(kernel.Box().cmdHead, 0u);
    const std::uint32_t second = kernel.Queue(HexBytes("120000006000"), {96}, {}, 8);

    // Only the two commands count; the note and the pad are stepped over.
    ASSERT_EQ(server.Serve(kernel.Map(), MAP_SIZE, error), 2) << error;
    EXPECT_EQ(kernel.Box().cmdTail, kernel.Box().cmdHead);
    EXPECT_EQ(kernel.Entry(first).header.cmdId, 7);
    // The quiet drive has no disc, so TEST UNIT READY answers CHECK CONDITION.
    EXPECT_EQ(kernel.Entry(first).response.scsiStatus, 2);
    EXPECT_EQ(kernel.Entry(second).header.cmdId, 8);
    EXPECT_EQ(kernel.Entry(second).response.scsiStatus, 0);
    EXPECT_EQ(server.Serve(kernel.Map(), MAP_SIZE, error), 0) << "nothing new waits";
}

struct DamageCase {
    const char* name;
    void (*damage)(FakeKernel&);
    const char* error;
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class DamageTest : public testing::TestWithParam<DamageCase> {};

// Every damage must come back as -1 with its message, the map byte for byte as before and no
// command given to the drive.
TEST_P(DamageTest, RefusedWithoutTouchingTheMap) {
    FakeKernel kernel;
    auto drive = QuietDrive();
    // A real entry at position 0 gives the damages something to corrupt.
    kernel.Queue(HexBytes("000000000000"), {});
    GetParam().damage(kernel);
    const std::vector<std::uint8_t> before(kernel.Map(), kernel.Map() + MAP_SIZE);

    RingServer server(*drive);
    std::string error;
    EXPECT_EQ(server.Serve(kernel.Map(), MAP_SIZE, error), -1);
    EXPECT_EQ(error, GetParam().error);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), kernel.Map()));
    EXPECT_TRUE(drive->Log().Records().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Mailboxes, DamageTest,
    testing::Values(DamageCase{"RingPastTheMap", [](FakeKernel& k) { k.Box().cmdrSize = MAP_SIZE; },
                               "the mailbox places the command ring outside the shared map"},
                    DamageCase{"RingOverTheMailbox", [](FakeKernel& k) { k.Box().cmdrOffset = 16; },
                               "the mailbox places the command ring outside the shared map"},
                    DamageCase{"TailPastTheRing",
                               [](FakeKernel& k) { k.Box().cmdTail = RING_SIZE + 8; },
                               "the ring's tail points past its end"},
                    DamageCase{"TailInsideAnEntry", [](FakeKernel& k) { k.Box().cmdTail = 4; },
                               "the ring's tail is not on an entry boundary"},
                    DamageCase{"RingOffEntryAlignment",
                               [](FakeKernel& k) { k.Box().cmdrOffset = RING_OFFSET + 4; },
                               "the mailbox places the command ring off an 8-byte boundary"},
                    DamageCase{"HeadPastTheRing",
                               [](FakeKernel& k) { k.Box().cmdHead = RING_SIZE; },
                               "the ring's head points past its end"},
                    // A head inside an entry would send the walk round the ring for ever.
                    DamageCase{"HeadInsideAnEntry", [](FakeKernel& k) { k.Box().cmdHead = 56; },
                               "the ring's entries do not fit it or do not lead to its head"},
                    DamageCase{"EntryOfLengthZero",
                               [](FakeKernel& k) { k.Entry(0).header.lenOp = tools::tcmu::OP_CMD; },
                               "the ring's entries do not fit it or do not lead to its head"},
                    // Its answer would spill over the entry after it.
                    DamageCase{"CommandTooShortForItsAnswer",
                               [](FakeKernel& k) {
                                   // An 8-byte entry holds only its header. Moving the head to 8
                                   // keeps the walk consistent, so the only fault left is the
                                   // entry's size.
                                   k.Entry(0).header.lenOp = 8 | tools::tcmu::OP_CMD;
                                   k.Box().cmdHead = 8;
                               },
                               "a command entry in the ring is too short for its answer"},
                    DamageCase{"EntryLongerThanTheRing",
                               [](FakeKernel& k) { k.Entry(0).header.lenOp = (RING_SIZE + 8) | 1; },
                               "the ring's entries do not fit it or do not lead to its head"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// A bad vector does not fail Serve: the command is held unanswered, the map is left as it was, and
// the drive is not asked.
TEST(TcmuRing, DataVectorOutsideTheDataAreaIsNotFollowed) {
    const struct {
        const char* name;
        IoVector wild;
    } cases[] = {
        {"PastTheMapEnd", {MAP_SIZE - 16, 96}},
        // Inquiry data written there would overwrite the mailbox's tail or the ring's entries.
        {"OverTheMailbox", {0, 96}},
        {"OverTheRing", {RING_OFFSET + RING_SIZE - 64, 96}},
    };
    for (const auto& c : cases) {
        FakeKernel kernel;
        auto drive = QuietDrive();
        const std::uint32_t at = kernel.Queue(HexBytes("120000006000"), {96});
        // Overwrites the entry's first vector at entry + 48.
        std::memcpy(kernel.Map() + RING_OFFSET + at + 48, &c.wild, sizeof c.wild);
        const std::vector<std::uint8_t> before(kernel.Map(), kernel.Map() + MAP_SIZE);

        RingServer server(*drive);
        std::string error;
        ASSERT_EQ(server.Serve(kernel.Map(), MAP_SIZE, error), 0) << c.name << ": " << error;
        EXPECT_EQ(server.HeldCount(), 1u) << c.name;
        EXPECT_TRUE(drive->Log().Records().empty()) << c.name;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), kernel.Map())) << c.name;
    }
}

// The length follows the opcode's top three bits: group 0 gives 6, groups 1 and 2 give 10, group 4
// gives 16, group 5 gives 12, and the cases from 0xc0 up give 10.
TEST(TcmuRing, CommandBlockLengthByGroup) {
    const struct {
        std::uint8_t opcode;
        std::size_t length;
    } cases[] = {{0x00, 6},  {0x12, 6},  {0x28, 10}, {0x3b, 10}, {0x4a, 10}, {0x5a, 10},
                 {0x88, 16}, {0xa0, 12}, {0xbe, 12}, {0xc0, 10}, {0xff, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(tools::tcmu::CommandBlockLength(c.opcode), c.length) << int{c.opcode};
    }
}

}  // namespace
