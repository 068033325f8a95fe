#include "transport/pass_through.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include "transport/drive_discovery.h"
#include "transport/sense_evaluation.h"
#include "transport/transfer_buffers.h"

PassThroughBlock g_PassThroughBlock;
unsigned char g_InquiryData[INQUIRY_DATA_SIZE];

namespace {

// Bytes of g_InquiryData that the last INQUIRY's own answer filled; 0 after a failure.
std::size_t s_inquiryAnswerLength = 0;
// The data length the last command asked for; the block's own field holds the count moved after it.
platform::ULONG s_requestedLength = 0;

constexpr platform::UCHAR OP_TEST_UNIT_READY = 0x00;
constexpr platform::UCHAR OP_INQUIRY = 0x12;
constexpr platform::UCHAR OP_WRITE_BUFFER = 0x3B;
constexpr platform::UCHAR OP_READ_BUFFER = 0x3C;
constexpr platform::UCHAR CDB_LENGTH = 12;
constexpr platform::UCHAR SENSE_WANTED = 18;
constexpr platform::ULONG SHORT_TIMEOUT_SECONDS = 2;
constexpr platform::ULONG BUFFER_TIMEOUT_SECONDS = 5;

// The request block names INQUIRY data by reference, so the layer must know the buffer; done on
// first use, before any drive has been opened, so that later commands do not allocate.
platform::DWORD InquiryDataReference() {
    static const platform::DWORD reference = [] {
        platform::RegisterFixedBuffer(g_InquiryData, sizeof g_InquiryData);
        return platform::BufferReference(g_InquiryData);
    }();
    return reference;
}

// Steps shared by every command: a cleared block addressed to the open drive.
platform::SCSI_PASS_THROUGH_DIRECT& PrepareBlock(platform::UCHAR operationCode,
                                                 platform::UCHAR dataIn,
                                                 platform::ULONG transferLength,
                                                 platform::ULONG timeoutSeconds,
                                                 platform::DWORD dataReference) {
    std::memset(&g_PassThroughBlock, 0, sizeof g_PassThroughBlock);
    platform::SCSI_PASS_THROUGH_DIRECT& spt = g_PassThroughBlock.Spt;
    spt.PathId = g_ScsiAddress.PathId;
    spt.TargetId = g_ScsiAddress.TargetId;
    spt.Lun = g_ScsiAddress.Lun;
    spt.Length = sizeof(platform::SCSI_PASS_THROUGH_DIRECT);
    spt.CdbLength = CDB_LENGTH;
    spt.SenseInfoOffset = offsetof(PassThroughBlock, SenseBuffer);
    spt.SenseInfoLength = SENSE_WANTED;
    spt.DataIn = dataIn;
    spt.DataTransferLength = transferLength;
    s_requestedLength = transferLength;
    spt.TimeOutValue = timeoutSeconds;
    spt.DataBuffer = dataReference;
    spt.Cdb[0] = operationCode;
    return spt;
}

int SendBlock() {
    platform::DWORD bytesReturned = 0;
    const platform::BOOL success = platform::DeviceIoControl(
        g_hDrive, platform::IOCTL_SCSI_PASS_THROUGH_DIRECT, &g_PassThroughBlock,
        sizeof g_PassThroughBlock, &g_PassThroughBlock, sizeof g_PassThroughBlock, &bytesReturned,
        nullptr);
    EvaluateCommandResult(success, g_PassThroughBlock);
    return g_nCmdResult;
}

// A data buffer that the layer cannot resolve for the whole length (null, unknown or too short)
// is never sent: the command is evaluated as a call that failed without status or sense.
int FailUnsent() {
    g_PassThroughBlock.Spt.SenseInfoLength = 0;
    EvaluateCommandResult(platform::FALSE, g_PassThroughBlock);
    return g_nCmdResult;
}

int SendBufferCommand(platform::UCHAR operationCode, platform::UCHAR dataIn, int bufferId, int mode,
                      unsigned int offset, unsigned int length, void* dataBuffer) {
    const platform::DWORD reference = platform::BufferReference(dataBuffer);
    platform::SCSI_PASS_THROUGH_DIRECT& spt =
        PrepareBlock(operationCode, dataIn, length, BUFFER_TIMEOUT_SECONDS, reference);
    spt.Cdb[1] = static_cast<platform::UCHAR>(mode);
    spt.Cdb[2] = static_cast<platform::UCHAR>(bufferId);
    spt.Cdb[3] = static_cast<platform::UCHAR>(offset >> 16);
    spt.Cdb[4] = static_cast<platform::UCHAR>(offset >> 8);
    spt.Cdb[5] = static_cast<platform::UCHAR>(offset);
    spt.Cdb[7] = static_cast<platform::UCHAR>(length >> 8);
    spt.Cdb[8] = static_cast<platform::UCHAR>(length);

    void* resolved = nullptr;
    if (!platform::ResolveBufferReference(reference, length, resolved)) {
        return FailUnsent();
    }
    // Bytes that the drive does not return must read as zero afterwards.
    if (dataIn == platform::SCSI_IOCTL_DATA_IN && length != 0) {
        std::memset(dataBuffer, 0, length);
    }
    return SendBlock();
}

}  // namespace

int Inquiry() {
    platform::SCSI_PASS_THROUGH_DIRECT& spt =
        PrepareBlock(OP_INQUIRY, platform::SCSI_IOCTL_DATA_IN, INQUIRY_DATA_SIZE,
                     SHORT_TIMEOUT_SECONDS, InquiryDataReference());
    spt.Cdb[4] = INQUIRY_DATA_SIZE;
    const int result = SendBlock();
    // A failed call's count is not trusted: some platforms leave the requested length there.
    s_inquiryAnswerLength =
        result == CMD_RESULT_GOOD
            ? std::min<std::size_t>(g_PassThroughBlock.Spt.DataTransferLength, INQUIRY_DATA_SIZE)
            : 0;
    return result;
}

bool InquiryAnswerReaches(std::size_t end) {
    return s_inquiryAnswerLength >= end;
}

int TestUnitReady() {
    // Sent as data-in with nothing to move; the transfer buffer is only named.
    PrepareBlock(OP_TEST_UNIT_READY, platform::SCSI_IOCTL_DATA_IN, 0, SHORT_TIMEOUT_SECONDS,
                 platform::BufferReference(g_pTransferBuf));
    return SendBlock();
}

int ReadBuffer(int bufferId, int mode, unsigned int offset, unsigned int length, void* dataBuffer) {
    return SendBufferCommand(OP_READ_BUFFER, platform::SCSI_IOCTL_DATA_IN, bufferId, mode, offset,
                             length, dataBuffer);
}

int WriteBuffer(int bufferId, int mode, unsigned int offset, unsigned int length,
                void* dataBuffer) {
    return SendBufferCommand(OP_WRITE_BUFFER, platform::SCSI_IOCTL_DATA_OUT, bufferId, mode, offset,
                             length, dataBuffer);
}

bool LastTransferFellShort() {
    return g_PassThroughBlock.Spt.DataTransferLength < s_requestedLength;
}
