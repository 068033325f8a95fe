#include "transport/transfer_buffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

#include "platform/memory_testing.h"
#include "platform/startup.h"
#include "tests/transport/simulated_drives.h"
#include "transport/drive_discovery.h"
#include "transport/pass_through.h"
#include "transport/sense_evaluation.h"

namespace {

using transporttest::Bytes;
using transporttest::PutDrive;
using transporttest::ReceivedCdbs;

class TransferBuffersTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::StopPlatform(); }
    void TearDown() override {
        platform::testing::FailNthGlobalAlloc(0);
        CloseDrive();
        FreeTransferBuffers();
        platform::StopPlatform();
    }
};

TEST_F(TransferBuffersTest, FreshTransferBufferReadsAsZero) {
    ASSERT_EQ(AllocTransferBuffers(), 0);
    std::memset(g_pTransferBuf, 0xC3, TRANSFER_BUFFER_SIZE);
    EXPECT_EQ(FreeTransferBuffers(), 0);

    ASSERT_EQ(AllocTransferBuffers(), 0);

    EXPECT_TRUE(std::all_of(g_pTransferBuf, g_pTransferBuf + TRANSFER_BUFFER_SIZE,
                            [](unsigned char b) { return b == 0; }));
}

TEST_F(TransferBuffersTest, AllocationClearsTheCommandAddress) {
    g_ScsiAddress = {8, 1, 2, 3, 4};
    ASSERT_EQ(AllocTransferBuffers(), 0);
    EXPECT_EQ(g_ScsiAddress.PathId, 0);
    EXPECT_EQ(g_ScsiAddress.TargetId, 0);
    EXPECT_EQ(g_ScsiAddress.Lun, 0);
}

struct FailureCase {
    const char* name;
    int failingAllocation;
    bool transferBufferUsable;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class AllocationFailureTest : public TransferBuffersTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AllocationFailureTest, FailsWithTheEarlierBuffersKept) {
    const FailureCase& c = GetParam();
    auto drive = PutDrive('E');
    platform::testing::FailNthGlobalAlloc(c.failingAllocation);

    EXPECT_EQ(AllocTransferBuffers(), -1);
    platform::testing::FailNthGlobalAlloc(0);

    ASSERT_EQ(OpenDrive('E'), 1);
    const int result = ReadBuffer(0xF1, 2, 0, 48, g_pTransferBuf);
    if (c.transferBufferUsable) {
        ASSERT_NE(g_pTransferBuf, nullptr);
        EXPECT_EQ(result, CMD_RESULT_GOOD);
        EXPECT_EQ(Bytes(g_pTransferBuf + 16, 8), "MRX270HW");
    } else {
        EXPECT_EQ(g_pTransferBuf, nullptr);
        EXPECT_NE(result, CMD_RESULT_GOOD);
        EXPECT_TRUE(ReceivedCdbs(*drive).empty());
    }
    EXPECT_EQ(FreeTransferBuffers(), 0);
    EXPECT_EQ(g_pTransferBuf, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, AllocationFailureTest,
                         ::testing::Values(FailureCase{"transfer_buffer", 1, false},
                                           FailureCase{"second_buffer", 2, true},
                                           FailureCase{"third_buffer", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
