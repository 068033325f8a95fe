/*
 * Checks how the single transfer buffer is owned. Allocation makes it read as zero and registers
 * it with the platform so that commands can resolve it. Freeing it, whether by an explicit call,
 * by destruction or by allocating again, removes that registration. A failed allocation leaves a
 * null pointer, and the SCSI layer then refuses the command before anything reaches the simulated
 * drive. Each test builds its own TransferBuffers and, where a drive is needed, a ScsiDrive opened
 * on simulated drive E.
 */
#include "transport/transfer_buffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/memory.h"
#include "platform/memory_testing.h"
#include "platform/startup.h"
#include "tests/transport/simulated_drives.h"
#include "transport/scsi_drive.h"
#include "transport/sense_evaluation.h"

namespace {

using transporttest::Bytes;
using transporttest::PutDrive;
using transporttest::ReceivedCdbs;

class TransferBuffersTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::StopPlatform(); }
    // Allocation-failure injection is switched off here too, so a test that stops early cannot
    // leave the next test's allocations failing.
    void TearDown() override {
        platform::testing::FailNthGlobalAlloc(0);
        platform::StopPlatform();
    }
};

TEST_F(TransferBuffersTest, NullUntilAllocated) {
    TransferBuffers buffers;
    EXPECT_EQ(buffers.pTransferBuf(), nullptr);
    EXPECT_EQ(buffers.FreeTransferBuffers(), 0) << "freeing nothing is harmless";
    EXPECT_EQ(buffers.pTransferBuf(), nullptr);
}

TEST_F(TransferBuffersTest, FreshTransferBufferReadsAsZero) {
    TransferBuffers buffers;
    ASSERT_EQ(buffers.AllocTransferBuffers(), 0);
    // The whole buffer is overwritten with a pattern. If the next allocation gets the same block
    // back, only a deliberate clearing can make it read as zero.
    std::memset(buffers.pTransferBuf(), 0xC3, TRANSFER_BUFFER_SIZE);
    EXPECT_EQ(buffers.FreeTransferBuffers(), 0);

    ASSERT_EQ(buffers.AllocTransferBuffers(), 0);

    EXPECT_TRUE(std::all_of(buffers.pTransferBuf(), buffers.pTransferBuf() + TRANSFER_BUFFER_SIZE,
                            [](unsigned char b) { return b == 0; }));
}

// The whole buffer is known to the layer, so commands can name any part of it, and no more.
TEST_F(TransferBuffersTest, TheWholeBufferAndNothingMoreResolves) {
    TransferBuffers buffers;
    ASSERT_EQ(buffers.AllocTransferBuffers(), 0);
    const platform::DWORD reference = platform::BufferReference(buffers.pTransferBuf());
    void* address = nullptr;
    // A reference resolves only when the requested length fits the registered block: exactly
    // TRANSFER_BUFFER_SIZE bytes pass, and one byte more is refused.
    EXPECT_TRUE(platform::ResolveBufferReference(reference, TRANSFER_BUFFER_SIZE, address));
    EXPECT_EQ(address, buffers.pTransferBuf());
    EXPECT_FALSE(platform::ResolveBufferReference(reference, TRANSFER_BUFFER_SIZE + 1, address));
}

// One allocation, the transfer buffer: when it fails nothing is allocated and commands that
// need a buffer are never sent; the next allocation succeeds.
TEST_F(TransferBuffersTest, AFailedAllocationLeavesNoBuffer) {
    auto drive = PutDrive('E');
    TransferBuffers buffers;
    // 1 makes the next global allocation fail. Setting 0 straight after switches injection off, so
    // the later allocation in this test goes through.
    platform::testing::FailNthGlobalAlloc(1);

    EXPECT_EQ(buffers.AllocTransferBuffers(), -1);
    platform::testing::FailNthGlobalAlloc(0);

    EXPECT_EQ(buffers.pTransferBuf(), nullptr);
    // The drive object keeps the null pointer it was built with. The read below passes the current
    // buffer explicitly, so after the second allocation the same object reads successfully.
    ScsiDrive scsi(buffers.pTransferBuf());
    ASSERT_EQ(scsi.OpenDrive('E'), 1);
    EXPECT_NE(scsi.ReadBuffer(0xF1, 2, 0, 48, buffers.pTransferBuf()), CMD_RESULT_GOOD);
    EXPECT_TRUE(ReceivedCdbs(*drive).empty());
    EXPECT_EQ(buffers.FreeTransferBuffers(), 0);
    EXPECT_EQ(buffers.pTransferBuf(), nullptr);

    ASSERT_EQ(buffers.AllocTransferBuffers(), 0);
    EXPECT_EQ(scsi.ReadBuffer(0xF1, 2, 0, 48, buffers.pTransferBuf()), CMD_RESULT_GOOD);
    EXPECT_EQ(Bytes(buffers.pTransferBuf() + 16, 8), "MRX270HW");
}

// Freed is forgotten: a command given the old address fails cleanly instead of writing into
// freed memory.
TEST_F(TransferBuffersTest, AFreedBufferIsNoLongerResolved) {
    auto drive = PutDrive('E');
    TransferBuffers buffers;
    ASSERT_EQ(buffers.AllocTransferBuffers(), 0);
    unsigned char* const old = buffers.pTransferBuf();
    ScsiDrive scsi(old);
    ASSERT_EQ(scsi.OpenDrive('E'), 1);

    EXPECT_EQ(buffers.FreeTransferBuffers(), 0);

    EXPECT_EQ(buffers.pTransferBuf(), nullptr);
    // A reference of 0 means the platform no longer knows the block, so the stale address cannot
    // be resolved and the read fails without reaching the drive.
    EXPECT_EQ(platform::BufferReference(old), 0u);
    EXPECT_NE(scsi.ReadBuffer(0xF1, 2, 0, 48, old), CMD_RESULT_GOOD);
    EXPECT_TRUE(ReceivedCdbs(*drive).empty());
}

// An object that goes frees its buffer; one allocated twice keeps only the second.
TEST_F(TransferBuffersTest, TheObjectOwnsItsOneBuffer) {
    unsigned char* first = nullptr;
    {
        TransferBuffers buffers;
        ASSERT_EQ(buffers.AllocTransferBuffers(), 0);
        first = buffers.pTransferBuf();
        ASSERT_NE(platform::BufferReference(first), 0u);
    }
    // Leaving the scope ran the destructor, which unregistered the block.
    EXPECT_EQ(platform::BufferReference(first), 0u);

    TransferBuffers buffers;
    ASSERT_EQ(buffers.AllocTransferBuffers(), 0);
    unsigned char* const before = buffers.pTransferBuf();
    ASSERT_EQ(buffers.AllocTransferBuffers(), 0);
    EXPECT_NE(buffers.pTransferBuf(), nullptr);
    // The allocator may hand back the same address; in that case the old and new blocks cannot be
    // told apart, so the check is skipped.
    if (buffers.pTransferBuf() != before) {
        EXPECT_EQ(platform::BufferReference(before), 0u) << "the first buffer was freed";
    }
}

}  // namespace
