/*
 * Tests the device layer's handling of a mapped drive letter from the system's side: CreateFileA,
 * DeviceIoControl and CloseHandle. A fake target from fake_device_target.h stands behind letter E
 * and records what reaches it. Each test opens a handle, drives a control code, and checks both
 * the block written back and the fake's state. Replacement global allocation operators count
 * allocations while a flag is set, so a pass-through can be shown to allocate nothing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "fake_device_target.h"
#include "platform/device.h"
#include "platform/devices/device_trace.h"
#include "platform/devices/drive_map_testing.h"
#include "platform/memory.h"
#include "platform/startup.h"
#include "tests/support/hex_text.h"
#include "tests/support/pass_through_request.h"
#include "tests/support/program_run.h"

// Counts allocations while asked to, so that a test can show that a drive command allocates none.
// The replacement pairs malloc with free throughout, which GCC cannot see across the operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Set only around the calls being measured. Allocations at any other time, such as gtest's own,
// are not counted.
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
}  // namespace

// The counted path pairs with the free calls in the delete operators below. The array forms route
// through here, so new[] is counted too.
void* operator new(std::size_t size) {
    if (g_counting.load()) {
        g_allocations.fetch_add(1);
    }
    // A zero-byte request still gets its own memory, because malloc(0) may return null and that
    // must not be taken for a failed allocation.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
// The sized forms ignore the size and free, matching the malloc above.
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

using namespace platform;
using devicetest::FakeDriveState;
using testsupport::HexBytes;

using Block = testsupport::PassThroughBlock;

// Each test gets a fresh fake state behind letter E and a 0x50000-byte zeroed global block to use
// as data memory. The data pointer stays locked until TearDown, so pass-through requests can point
// into it.
class DeviceControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state = std::make_shared<FakeDriveState>();
        devices::testing::SetDriveTarget('E',
                                         std::make_shared<devicetest::FakeDeviceTarget>(state));
        buffer = GlobalAlloc(GMEM_ZEROINIT, 0x50000);
        data = static_cast<std::uint8_t*>(GlobalLock(buffer));
    }
    void TearDown() override {
        GlobalUnlock(buffer);
        GlobalFree(buffer);
        // Stopping the platform after each test closes any handles the test left open. The next
        // test's SetUp then starts from zero open handles.
        StopPlatform();
    }

    // Defaults to letter E opened for read and write with both sharing flags, which is how most
    // tests open it.
    HANDLE Open(const char* path = "\\\\.\\E:", DWORD access = GENERIC_READ | GENERIC_WRITE) {
        return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    }

    // A READ BUFFER block as the system builds it: 12-byte CDB, 18 sense bytes at offset 48.
    Block ReadBufferBlock(std::uint32_t length) {
        return testsupport::PassThroughRequest(
            {0x3C, 0x02, 0xF1, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(length)},
            SCSI_IOCTL_DATA_IN, length, 5, data);
    }

    // outSize lets a test hand over a shorter output buffer than the block itself.
    BOOL Send(HANDLE drive, Block& block, DWORD outSize = sizeof(Block)) {
        return testsupport::SendPassThrough(drive, block, outSize);
    }

    std::shared_ptr<FakeDriveState> state;
    HGLOBAL buffer = nullptr;
    std::uint8_t* data = nullptr;
};

TEST_F(DeviceControlTest, OpensMappedLettersOnlyWithTheirAccessMask) {
    // The lower-case letter must map to the same drive as upper case.
    HANDLE drive = Open("\\\\.\\e:", GENERIC_READ | GENERIC_WRITE);
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    HANDLE notify = Open("\\\\.\\E:", 0);
    ASSERT_NE(notify, INVALID_HANDLE_VALUE);
    EXPECT_NE(drive, notify);
    // 0xC0000000 is GENERIC_READ | GENERIC_WRITE. The notify handle reaches the target with access
    // 0.
    EXPECT_EQ(state->openedAccess, (std::vector<std::uint32_t>{0xC0000000u, 0}));
    EXPECT_EQ(state->openHandles, 2);

    // The three opens below fail at different stages: the letter is unmapped, the path is not a
    // drive path, and the mapped target returns no handle.
    EXPECT_EQ(Open("\\\\.\\F:"), INVALID_HANDLE_VALUE) << "an unmapped letter";
    EXPECT_EQ(Open("\\\\.\\EE:"), INVALID_HANDLE_VALUE) << "not a drive path, and no such file";
    state->openFails = true;
    EXPECT_EQ(Open(), INVALID_HANDLE_VALUE) << "the target refuses";

    EXPECT_TRUE(CloseHandle(drive));
    EXPECT_EQ(state->openHandles, 1);
    // A second close of the same handle fails. The send after it must also fail without reaching
    // the target.
    EXPECT_FALSE(CloseHandle(drive));
    Block block = ReadBufferBlock(48);
    EXPECT_FALSE(Send(drive, block)) << "a closed handle";

    StopPlatform();
    // The notify handle was never closed by the test. After StopPlatform the handle is dead, so a
    // media-change control on it fails.
    EXPECT_EQ(state->openHandles, 0) << "stopping the layer closes what the system left open";
    std::uint8_t byte = 0;
    EXPECT_FALSE(
        DeviceIoControl(notify, IOCTL_STORAGE_MCN_CONTROL, &byte, 1, nullptr, 0, nullptr, nullptr));
}

TEST_F(DeviceControlTest, CapabilitiesAddressAndMediaChange) {
    HANDLE drive = Open();
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);

    SCSI_ADDRESS address{};
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(drive, IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &address, sizeof address,
                                &returned, nullptr));
    // The fake reports address {8, 1, 0, 2, 0}, so 8 bytes are written back. A 7-byte output
    // buffer is refused.
    EXPECT_EQ(returned, 8u);
    EXPECT_EQ(address.PortNumber, 1);
    EXPECT_EQ(address.TargetId, 2);
    EXPECT_FALSE(
        DeviceIoControl(drive, IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &address, 7, &returned, nullptr))
        << "output too small";

    IO_SCSI_CAPABILITIES capabilities{};
    ASSERT_TRUE(DeviceIoControl(drive, IOCTL_SCSI_GET_CAPABILITIES, nullptr, 0, &capabilities,
                                sizeof capabilities, &returned, nullptr));
    EXPECT_EQ(returned, 24u);
    // The 0x10000 comes from the fake's capabilities record, passed through unchanged.
    EXPECT_EQ(capabilities.MaximumTransferLength, 0x10000u);
    state->capabilitiesOk = false;
    EXPECT_FALSE(DeviceIoControl(drive, IOCTL_SCSI_GET_CAPABILITIES, nullptr, 0, &capabilities,
                                 sizeof capabilities, &returned, nullptr));

    // The lock carries a nonzero byte and unlock a zero. Each is expected to reach the fake as
    // true and false, and the call without an input byte must not reach it at all.
    PREVENT_MEDIA_REMOVAL lock{0x45};
    PREVENT_MEDIA_REMOVAL unlock{0};
    EXPECT_TRUE(DeviceIoControl(drive, IOCTL_STORAGE_MCN_CONTROL, &lock, 1, nullptr, 0, &returned,
                                nullptr));
    EXPECT_TRUE(DeviceIoControl(drive, IOCTL_STORAGE_MCN_CONTROL, &unlock, 1, nullptr, 0, &returned,
                                nullptr));
    EXPECT_FALSE(DeviceIoControl(drive, IOCTL_STORAGE_MCN_CONTROL, nullptr, 0, nullptr, 0,
                                 &returned, nullptr));
    EXPECT_EQ(state->mediaChangeCalls, (std::vector<bool>{true, false}));
    // An unrecognised control code is refused.
    EXPECT_FALSE(DeviceIoControl(drive, 0x12345, nullptr, 0, nullptr, 0, &returned, nullptr));
    CloseHandle(drive);
}

TEST_F(DeviceControlTest, PassThroughCarriesTheRequestAndWritesBackStatusAndSense) {
    HANDLE drive = Open();
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    const std::string checkSense = "70 00 05 00 00 00 00 0a 00 00 00 00 24 00 00 00 00 00";

    // One row per pass-through outcome. The outcome lists, in order, whether the command was
    // delivered, its status, the sense bytes the drive claims and the bytes it claims it moved.
    // The last four fields are what the block must hold afterwards and what direction the request
    // must carry.
    struct Case {
        const char* name;
        std::uint32_t length;
        std::uint8_t dataIn;
        platform::devices::ScsiOutcome outcome;
        std::string sense;  // what the drive writes
        bool succeeds;
        std::uint8_t status;
        std::uint8_t senseLength;
        platform::devices::DataDirection direction;
        std::uint32_t transferred;  // DataTransferLength written back
    };
    using platform::devices::DataDirection;
    // Worked rows: a claim of 100 bytes on a 48-byte request is written back as 48. A claim of 30
    // sense bytes is cut to the 18-byte capacity. When transport fails, status, sense length and
    // transferred are all written as 0, even though the outcome carried 2, 18 and 48.
    const Case cases[] = {
        {"good data-in", 48, 1, {true, 0, 0, 48}, "", true, 0, 0, DataDirection::In, 48},
        {"short data-in: only the bytes that came",
         48,
         1,
         {true, 0, 0, 20},
         "",
         true,
         0,
         0,
         DataDirection::In,
         20},
        {"a drive claiming more than asked moved no more than asked",
         48,
         1,
         {true, 0, 0, 100},
         "",
         true,
         0,
         0,
         DataDirection::In,
         48},
        {"check condition with sense",
         48,
         1,
         {true, 2, 18, 0},
         checkSense,
         true,
         2,
         18,
         DataDirection::In,
         0},
        {"more sense than asked for is cut",
         48,
         1,
         {true, 2, 30, 0},
         checkSense,
         true,
         2,
         18,
         DataDirection::In,
         0},
        {"check condition without sense",
         0,
         1,
         {true, 2, 0, 0},
         "",
         true,
         2,
         0,
         DataDirection::None,
         0},
        {"data-out", 256, 0, {true, 0, 0, 256}, "", true, 0, 0, DataDirection::Out, 256},
        {"transport failure: no status, no sense, no data",
         48,
         1,
         {false, 2, 18, 48},
         checkSense,
         false,
         0,
         0,
         DataDirection::In,
         0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        state->outcome = row.outcome;
        state->sense = HexBytes(row.sense);
        // The data-in bytes are set on every row, but only data-in rows with a data buffer get
        // them copied.
        state->dataIn = HexBytes("11 22 33");
        int executedBefore = state->executed;
        Block block = ReadBufferBlock(row.length);
        block.Spt.DataIn = row.dataIn;
        block.Spt.ScsiStatus = 0x55;  // leftovers that the call must overwrite

        EXPECT_EQ(Send(drive, block), row.succeeds ? TRUE : FALSE);
        EXPECT_EQ(block.Spt.ScsiStatus, row.status);
        EXPECT_EQ(block.Spt.SenseInfoLength, row.senseLength);
        EXPECT_EQ(block.Spt.DataTransferLength, row.transferred);
        // Every row must reach the drive exactly once, including the transport failure. The
        // counter is shared across rows, so it is compared with its value before the send.
        ASSERT_EQ(state->executed, executedBefore + 1);
        const auto& request = state->lastRequest;
        EXPECT_EQ(request.direction, row.direction);
        EXPECT_EQ(request.dataLength, row.length);
        // A zero-length request carries a null data pointer rather than a pointer into the buffer.
        EXPECT_EQ(request.data, row.length == 0 ? nullptr : data);
        EXPECT_EQ(request.timeoutSeconds, 5u);
        EXPECT_EQ(request.cdbLength, 12);
        EXPECT_EQ(state->lastCdb[0], 0x3C);
        // The sense pointer handed to the drive is the output block at offset 48, so the drive
        // writes sense straight into the caller's block.
        EXPECT_EQ(request.sense, reinterpret_cast<std::uint8_t*>(&block) + 48)
            << "sense lands in the output block";
        EXPECT_EQ(request.senseCapacity, 18);
        if (row.senseLength > 0) {
            EXPECT_EQ(std::vector<std::uint8_t>(block.SenseBuffer, block.SenseBuffer + 18),
                      HexBytes(checkSense));
        }
    }
    CloseHandle(drive);
}

TEST_F(DeviceControlTest, AnOutputApartFromTheInputGetsTheRecordStatusAndSense) {
    HANDLE drive = Open();
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    state->outcome = {true, 2, 18, 0};
    state->sense = HexBytes("70 00 06 00 00 00 00 0a 00 00 00 00 29 00 00 00 00 00");
    Block in = ReadBufferBlock(48);
    // Filling the separate output with 0xEE means every field checked below must have been written
    // by the call, not left from zero-initialisation.
    Block out{};
    std::memset(&out, 0xEE, sizeof out);
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(drive, IOCTL_SCSI_PASS_THROUGH_DIRECT, &in, sizeof in, &out,
                                sizeof out, &returned, nullptr));
    EXPECT_EQ(out.Spt.ScsiStatus, 2);
    EXPECT_EQ(out.Spt.SenseInfoLength, 18);
    EXPECT_EQ(out.Spt.DataTransferLength, 0u) << "a check condition moved no data";
    // The whole 16-byte CDB area is copied from input to output.
    EXPECT_EQ(std::memcmp(out.Spt.Cdb, in.Spt.Cdb, 16), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(out.SenseBuffer, out.SenseBuffer + 18), state->sense);
    // The input block keeps its zeroed status and sense, so writes go only to the output buffer.
    EXPECT_EQ(in.Spt.ScsiStatus, 0) << "the input is left alone";
    EXPECT_EQ(in.SenseBuffer[2], 0);
    CloseHandle(drive);
}

TEST_F(DeviceControlTest, AnUnsoundBlockNeverReachesTheDrive) {
    HANDLE drive = Open();
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    struct Case {
        const char* name;
        void (*spoil)(Block&);
        DWORD outSize;
    };
    // Each row spoils one field of an otherwise valid 48-byte data-in block. Worked limits: a
    // sense length of 33 at offset 48 ends at 81, past an 80-byte output. An output of 60 ends
    // before the 18 sense bytes at 48 end at 66. An offset of 40 overlaps the 44-byte record. A
    // length of 0x50001 passes the 0x50000-byte buffer. An output of 40 is smaller than the
    // 44-byte record.
    const Case cases[] = {
        {"Length not 44", [](Block& b) { b.Spt.Length = 80; }, 80},
        {"CDB longer than 16", [](Block& b) { b.Spt.CdbLength = 17; }, 80},
        {"no CDB", [](Block& b) { b.Spt.CdbLength = 0; }, 80},
        {"direction neither in nor out", [](Block& b) { b.Spt.DataIn = 2; }, 80},
        {"sense past the output buffer", [](Block& b) { b.Spt.SenseInfoLength = 33; }, 80},
        {"output buffer cut before the sense", [](Block&) {}, 60},
        {"sense over the request record", [](Block& b) { b.Spt.SenseInfoOffset = 40; }, 80},
        {"unknown data reference", [](Block& b) { b.Spt.DataBuffer = 0x0BAD0000; }, 80},
        {"length past the buffer", [](Block& b) { b.Spt.DataTransferLength = 0x50001; }, 80},
        {"data reference 0 with a length", [](Block& b) { b.Spt.DataBuffer = 0; }, 80},
        {"output smaller than the record", [](Block&) {}, 40},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Block block = ReadBufferBlock(48);
        row.spoil(block);
        EXPECT_FALSE(Send(drive, block, row.outSize));
        // executed is never reset between rows, so any row that reached the drive would fail its
        // own check and every later one.
        EXPECT_EQ(state->executed, 0);
    }
    CloseHandle(drive);
}

TEST_F(DeviceControlTest, APassThroughAllocatesNothing) {
    HANDLE drive = Open();
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    state->outcome = {true, 2, 18, 0};
    state->sense = HexBytes("70 00 02 00 00 00 00 0a 00 00 00 00 3a 00 00 00 00 00");
    // The request is sent as data-out, so the fake copies no data into it, but it still writes 18
    // sense bytes.
    Block block = ReadBufferBlock(0x8000);
    block.Spt.DataIn = SCSI_IOCTL_DATA_OUT;

    // The count is not reset before the traced send, so the second check covers both sends
    // together.
    g_allocations = 0;
    g_counting = true;
    BOOL sent = Send(drive, block);
    g_counting = false;
    EXPECT_TRUE(sent);
    EXPECT_EQ(g_allocations.load(), 0);

    testsupport::TempFolder folder("no_allocation");
    std::string error;
    ASSERT_TRUE(devices::OpenDeviceTrace((folder.Path() / "trace.jsonl").string(), error));
    g_counting = true;
    sent = Send(drive, block);
    g_counting = false;
    devices::CloseDeviceTrace();
    EXPECT_TRUE(sent);
    EXPECT_EQ(g_allocations.load(), 0) << "nor with the trace on";
    CloseHandle(drive);

    // The count is live: opening a drive does allocate.
    g_counting = true;
    drive = Open();
    g_counting = false;
    EXPECT_GT(g_allocations.load(), 0);
    CloseHandle(drive);
}

}  // namespace
