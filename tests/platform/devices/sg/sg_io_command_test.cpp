/*
 * Checks how the sg target's handle turns a ScsiRequest into an SG_IO header, and the kernel's
 * answer back into a ScsiOutcome. Each kCases row gives the request, what the fake ioctl writes
 * into the header, and the header fields and outcome expected. The fixture builds a fake machine
 * with sr0 and sg0, makes a target on /dev/sr0 and opens it read-write. Each test then drives
 * Execute and inspects the single logged ioctl. Two more tests check that SIGINT is held back only
 * during the ioctl, and that command blocks of unusable length never reach the kernel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/devices/sg/sg_target.h"
#include "platform/files.h"
#include "sg_fake_system.h"
#include "tests/support/hex_text.h"

namespace {

using platform::devices::DataDirection;
using platform::devices::ScsiOutcome;
using platform::devices::ScsiRequest;
using testsupport::HexBytes;
using testsupport::HexText;

// Command blocks as spaced hex, 12 bytes each; kNotReadyNoDisc is an 18-byte sense reply that the
// fake writes back.
constexpr const char* kInquiry = "12 00 00 00 60 00 00 00 00 00 00 00";
constexpr const char* kTestUnitReady = "00 00 00 00 00 00 00 00 00 00 00 00";
constexpr const char* kWriteBuffer = "3b 07 f0 01 80 00 00 80 00 00 00 00";
constexpr const char* kNotReadyNoDisc = "70 00 02 00 00 00 00 0a 00 00 00 00 3a 00 00 00 00 00";

// resid is the count of bytes not moved, so transferred is length minus resid on delivered rows.
// Fields left out of a row stay zero or empty.
struct CommandCase {
    const char* name = "";
    // The request.
    const char* cdb = "";
    DataDirection direction = DataDirection::None;
    std::uint32_t length = 0;
    std::uint32_t timeoutSeconds = 0;
    std::uint8_t senseCapacity = 0;
    // What the kernel answers.
    int ioctlErrno = 0;  // non-zero: the ioctl fails with it
    std::uint8_t status = 0;
    std::uint16_t hostStatus = 0;
    std::uint16_t driverStatus = 0;
    int resid = 0;
    const char* senseWritten = "";
    // What must come of it.
    int sentDirection = 0;
    unsigned sentTimeoutMs = 0;
    bool delivered = false;
    std::uint8_t outStatus = 0;
    const char* outSense = "";
    std::uint32_t transferred = 0;
};

// Worked rows: in the INQUIRY case, 96 requested and 56 resid give 40 transferred. Timeouts go
// from seconds to milliseconds (2 to 2000), and 0xFFFFFFFF seconds stays at 0xFFFFFFFF. A data-in
// of length 0 is sent as SG_DXFER_NONE. An ioctl error, a non-zero host status or driver status
// 0x06 makes a row undelivered with no sense, even with status 2 and sense written. Status 2 with
// driver status 0x08 is delivered with its sense. Rows named descriptor sense come back in the
// 18-byte fixed form, even when the capacity is 32.
const CommandCase kCases[] = {
    {.name = "data-in: INQUIRY answered with 40 of 96 bytes",
     .cdb = kInquiry,
     .direction = DataDirection::In,
     .length = 96,
     .timeoutSeconds = 2,
     .senseCapacity = 18,
     .resid = 56,
     .senseWritten = "",
     .sentDirection = SG_DXFER_FROM_DEV,
     .sentTimeoutMs = 2000,
     .delivered = true,
     .outSense = "",
     .transferred = 40},
    {.name = "data-out: a WRITE BUFFER piece of 32 KB",
     .cdb = kWriteBuffer,
     .direction = DataDirection::Out,
     .length = 0x8000,
     .timeoutSeconds = 5,
     .senseCapacity = 18,
     .senseWritten = "",
     .sentDirection = SG_DXFER_TO_DEV,
     .sentTimeoutMs = 5000,
     .delivered = true,
     .outSense = "",
     .transferred = 0x8000},
    {.name = "no data: data-in with length 0 goes without a transfer",
     .cdb = kTestUnitReady,
     .direction = DataDirection::In,
     .length = 0,
     .timeoutSeconds = 2,
     .senseCapacity = 18,
     .senseWritten = "",
     .sentDirection = SG_DXFER_NONE,
     .sentTimeoutMs = 2000,
     .delivered = true,
     .outSense = "",
     .transferred = 0},
    {.name = "CHECK CONDITION: the drive's fixed sense is handed on with its length",
     .cdb = kTestUnitReady,
     .direction = DataDirection::In,
     .length = 0,
     .timeoutSeconds = 2,
     .senseCapacity = 18,
     .status = 2,
     .driverStatus = 0x08,
     .senseWritten = kNotReadyNoDisc,
     .sentDirection = SG_DXFER_NONE,
     .sentTimeoutMs = 2000,
     .delivered = true,
     .outStatus = 2,
     .outSense = kNotReadyNoDisc},
    {.name = "CHECK CONDITION: short fixed sense keeps its own length",
     .cdb = kTestUnitReady,
     .direction = DataDirection::In,
     .length = 0,
     .timeoutSeconds = 2,
     .senseCapacity = 18,
     .status = 2,
     .driverStatus = 0x08,
     .senseWritten = "70 00 06 00 00 00 00 06 00 00 00 00 29 00",
     .sentDirection = SG_DXFER_NONE,
     .sentTimeoutMs = 2000,
     .delivered = true,
     .outStatus = 2,
     .outSense = "70 00 06 00 00 00 00 06 00 00 00 00 29 00"},
    {.name = "CHECK CONDITION without sense",
     .cdb = kTestUnitReady,
     .direction = DataDirection::In,
     .length = 0,
     .timeoutSeconds = 2,
     .senseCapacity = 18,
     .status = 2,
     .senseWritten = "",
     .sentDirection = SG_DXFER_NONE,
     .sentTimeoutMs = 2000,
     .delivered = true,
     .outStatus = 2,
     .outSense = ""},
    {.name = "descriptor sense becomes fixed: key 5, ASC 24, ASCQ 00",
     .cdb = kWriteBuffer,
     .direction = DataDirection::Out,
     .length = 256,
     .timeoutSeconds = 5,
     .senseCapacity = 18,
     .status = 2,
     .driverStatus = 0x08,
     .senseWritten = "72 05 24 00 00 00 00 00",
     .sentDirection = SG_DXFER_TO_DEV,
     .sentTimeoutMs = 5000,
     .delivered = true,
     .outStatus = 2,
     .outSense = "70 00 05 00 00 00 00 0a 00 00 00 00 24 00 00 00 00 00",
     .transferred = 256},
    {.name = "descriptor sense keeps its information and sense-key specific bytes",
     .cdb = kWriteBuffer,
     .direction = DataDirection::Out,
     .length = 0x8000,
     .timeoutSeconds = 5,
     .senseCapacity = 32,
     .status = 2,
     .driverStatus = 0x08,
     .resid = 0x8000,
     .senseWritten = "72 04 08 01 00 00 00 14 00 0a 80 00 00 00 00 00 00 01 80 00 "
                     "02 06 00 00 80 00 10 00",
     .sentDirection = SG_DXFER_TO_DEV,
     .sentTimeoutMs = 5000,
     .delivered = true,
     .outStatus = 2,
     .outSense = "f0 00 04 00 01 80 00 0a 00 00 00 00 08 01 00 80 00 10",
     .transferred = 0},
    {.name = "deferred descriptor sense becomes deferred fixed sense",
     .cdb = kTestUnitReady,
     .direction = DataDirection::In,
     .length = 0,
     .timeoutSeconds = 2,
     .senseCapacity = 18,
     .status = 2,
     .driverStatus = 0x08,
     .senseWritten = "73 06 29 00 00 00 00 00",
     .sentDirection = SG_DXFER_NONE,
     .sentTimeoutMs = 2000,
     .delivered = true,
     .outStatus = 2,
     .outSense = "71 00 06 00 00 00 00 0a 00 00 00 00 29 00 00 00 00 00"},
    {.name = "BUSY status is handed on",
     .cdb = kInquiry,
     .direction = DataDirection::In,
     .length = 96,
     .timeoutSeconds = 2,
     .senseCapacity = 18,
     .status = 0x08,
     .resid = 96,
     .senseWritten = "",
     .sentDirection = SG_DXFER_FROM_DEV,
     .sentTimeoutMs = 2000,
     .delivered = true,
     .outStatus = 0x08,
     .outSense = "",
     .transferred = 0},
    {.name = "transport error: the ioctl fails (srN refusing WRITE BUFFER)",
     .cdb = kWriteBuffer,
     .direction = DataDirection::Out,
     .length = 0x8000,
     .timeoutSeconds = 5,
     .senseCapacity = 18,
     .ioctlErrno = EPERM,
     .senseWritten = "",
     .sentDirection = SG_DXFER_TO_DEV,
     .sentTimeoutMs = 5000,
     .delivered = false,
     .outSense = ""},
    {.name = "transport error: host adapter timed out",
     .cdb = kWriteBuffer,
     .direction = DataDirection::Out,
     .length = 0x8000,
     .timeoutSeconds = 5,
     .senseCapacity = 18,
     .hostStatus = 0x03,
     .resid = 0x8000,
     .senseWritten = "",
     .sentDirection = SG_DXFER_TO_DEV,
     .sentTimeoutMs = 5000,
     .delivered = false,
     .outSense = ""},
    {.name = "transport error: no connection, even with a status and sense",
     .cdb = kTestUnitReady,
     .direction = DataDirection::In,
     .length = 0,
     .timeoutSeconds = 2,
     .senseCapacity = 18,
     .status = 2,
     .hostStatus = 0x01,
     .driverStatus = 0x08,
     .senseWritten = kNotReadyNoDisc,
     .sentDirection = SG_DXFER_NONE,
     .sentTimeoutMs = 2000,
     .delivered = false,
     .outSense = ""},
    {.name = "transport error: driver timed out",
     .cdb = kInquiry,
     .direction = DataDirection::In,
     .length = 96,
     .timeoutSeconds = 2,
     .senseCapacity = 18,
     .driverStatus = 0x06,
     .senseWritten = "",
     .sentDirection = SG_DXFER_FROM_DEV,
     .sentTimeoutMs = 2000,
     .delivered = false,
     .outSense = ""},
    {.name = "a timeout too long for milliseconds is held at the largest",
     .cdb = kTestUnitReady,
     .direction = DataDirection::None,
     .length = 0,
     .timeoutSeconds = 0xFFFFFFFF,
     .senseCapacity = 18,
     .senseWritten = "",
     .sentDirection = SG_DXFER_NONE,
     .sentTimeoutMs = 0xFFFFFFFF,
     .delivered = true,
     .outSense = ""},
};

class SgCommandTest : public testing::Test {
  protected:
    // machine_ is declared first, so it is built before system_ reads its sys path. The drive is
    // added and the target opened read-write in the body. The error text is not checked; each test
    // asserts that handle_ is not null before using it.
    SgCommandTest() : system_(std::make_shared<sgtest::FakeSystem>(machine_)) {
        machine_.AddDrive(0, 0);
        std::string error;
        target_ = platform::devices::sg::MakeSgTarget(machine_.Dev("sr0"), system_, error);
        handle_ = target_->Open(platform::GENERIC_READ | platform::GENERIC_WRITE);
    }

    sgtest::FakeMachine machine_;
    std::shared_ptr<sgtest::FakeSystem> system_;
    std::unique_ptr<platform::devices::DeviceTarget> target_;
    std::unique_ptr<platform::devices::DeviceHandle> handle_;
};

TEST_F(SgCommandTest, TranslatesRequestAndOutcome) {
    ASSERT_NE(handle_, nullptr);
    for (const CommandCase& row : kCases) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, so the count of 1 below refers to that row's Execute alone.
        system_->calls.clear();
        // The fake kernel either fails with the row's errno, or writes the row's sense, statuses
        // and resid into the header it was handed.
        system_->ioctl = [&](unsigned long, void* argument) {
            if (row.ioctlErrno != 0) {
                errno = row.ioctlErrno;
                return -1;
            }
            auto* header = static_cast<sg_io_hdr_t*>(argument);
            std::vector<std::uint8_t> sense = HexBytes(row.senseWritten);
            if (!sense.empty()) {
                std::memcpy(header->sbp, sense.data(), sense.size());
            }
            header->sb_len_wr = static_cast<unsigned char>(sense.size());
            header->status = row.status;
            header->host_status = row.hostStatus;
            header->driver_status = row.driverStatus;
            header->resid = row.resid;
            // As the sg driver answers: the whole length comes back from its own buffer, which
            // holds an earlier command's bytes (0xEE) past the answer.
            if (header->dxfer_direction == SG_DXFER_FROM_DEV) {
                auto* bytes = static_cast<std::uint8_t*>(header->dxferp);
                const std::uint32_t moved =
                    header->dxfer_len - static_cast<std::uint32_t>(row.resid);
                std::memset(bytes, 0xA5, moved);
                std::memset(bytes + moved, 0xEE, header->dxfer_len - moved);
            }
            return 0;
        };
        std::vector<std::uint8_t> cdb = HexBytes(row.cdb);
        // Prefilled with 0x11, so the final checks show that the handle zeroes everything past the
        // answer, replacing both the caller's bytes and the driver's 0xEE.
        std::vector<std::uint8_t> data(row.length, 0x11);
        // 32 bytes hold the largest capacity in the table; only senseCapacity of them is offered
        // to the kernel.
        std::array<std::uint8_t, 32> sense{};
        // A null buffer for length 0, which the no-data rows require to be sent as null.
        ScsiRequest request{cdb.data(),    static_cast<std::uint8_t>(cdb.size()),
                            row.direction, row.length == 0 ? nullptr : data.data(),
                            row.length,    row.timeoutSeconds,
                            sense.data(),  row.senseCapacity};

        ScsiOutcome outcome = handle_->Execute(request);

        ASSERT_EQ(system_->calls.size(), 1u);
        const sgtest::IoctlCall& call = system_->calls[0];
        // The ioctl must use the descriptor of the handle's own open, the last one that succeeded.
        EXPECT_EQ(call.fd, system_->LastFd());
        EXPECT_EQ(call.request, static_cast<unsigned long>(SG_IO));
        const sg_io_hdr_t& sent = call.header;
        // 'S' is the interface id the sg driver expects in every SG_IO header.
        EXPECT_EQ(sent.interface_id, 'S');
        EXPECT_EQ(sent.dxfer_direction, row.sentDirection);
        EXPECT_EQ(HexText(sent.cmdp, sent.cmd_len), HexText(HexBytes(row.cdb)));
        EXPECT_EQ(sent.timeout, row.sentTimeoutMs);
        EXPECT_EQ(sent.mx_sb_len, row.senseCapacity);
        EXPECT_EQ(sent.sbp, sense.data());
        if (row.sentDirection == SG_DXFER_NONE) {
            EXPECT_EQ(sent.dxfer_len, 0u);
            EXPECT_EQ(sent.dxferp, nullptr);
        } else {
            EXPECT_EQ(sent.dxfer_len, row.length);
            EXPECT_EQ(sent.dxferp, data.data());
        }

        EXPECT_EQ(outcome.delivered, row.delivered);
        EXPECT_EQ(outcome.status, row.outStatus);
        // Sense is compared as hex over the reported length only, so bytes past it do not count.
        EXPECT_EQ(HexText(sense.data(), outcome.senseLength), HexText(HexBytes(row.outSense)));
        EXPECT_EQ(outcome.dataTransferred, row.transferred);
        if (row.sentDirection == SG_DXFER_FROM_DEV) {
            // For example, the INQUIRY row needs 40 bytes of 0xA5 and 56 zeros, and the BUSY row,
            // with resid 96, needs all 96 zeros.
            EXPECT_EQ(std::count(data.begin(), data.begin() + row.transferred, 0xA5),
                      static_cast<long>(row.transferred));
            // Past the answer (all of it after a failed command), zeros, never an earlier
            // command's bytes.
            EXPECT_EQ(std::count(data.begin() + row.transferred, data.end(), 0),
                      static_cast<long>(row.length - row.transferred));
        }
    }
}

TEST_F(SgCommandTest, HoldsSignalsBackOnlyWhileTheRequestRuns) {
    ASSERT_NE(handle_, nullptr);
    system_->ioctl = [](unsigned long, void*) { return 0; };
    sigset_t before;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    // SIGINT is checked to be unblocked beforehand, so blocking seen inside the ioctl comes from
    // Execute, and the check afterwards shows that the mask was restored.
    ASSERT_EQ(sigismember(&before, SIGINT), 0);
    std::vector<std::uint8_t> cdb = HexBytes(kTestUnitReady);
    std::array<std::uint8_t, 18> sense{};
    handle_->Execute({cdb.data(), 12, DataDirection::In, nullptr, 0, 2, sense.data(), 18});

    ASSERT_EQ(system_->calls.size(), 1u);
    EXPECT_TRUE(system_->calls[0].signalsBlocked);
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    EXPECT_EQ(sigismember(&after, SIGINT), 0);
}

TEST_F(SgCommandTest, RefusesACommandBlockItCannotHoldWithoutCallingTheKernel) {
    ASSERT_NE(handle_, nullptr);
    std::array<std::uint8_t, 32> cdb{};
    std::array<std::uint8_t, 18> sense{};
    // Lengths 0, 17 and 32 are each refused as undelivered, and no ioctl is logged for any of
    // them; the 12-byte blocks in the other tests are sent.
    for (std::uint8_t length : {0, 17, 32}) {
        SCOPED_TRACE(length);
        ScsiOutcome outcome = handle_->Execute(
            {cdb.data(), length, DataDirection::None, nullptr, 0, 2, sense.data(), 18});
        EXPECT_FALSE(outcome.delivered);
    }
    EXPECT_TRUE(system_->calls.empty());
}

}  // namespace
