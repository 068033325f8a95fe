/*
 * Fills the pass-through request block for INQUIRY, TEST UNIT READY, READ BUFFER and WRITE BUFFER.
 * Every public builder starts in PrepareBlock, which clears the block and sets the target, CDB
 * length, sense location, direction, transfer length, timeout, data reference and operation code.
 * The two buffer commands then go through BuildBufferCommand, which adds the mode, buffer ID,
 * offset and length to the CDB.
 */
#include "transport/pass_through.h"

#include <cstring>

#include "transport/drive_protocol.h"

namespace {

constexpr platform::UCHAR OP_TEST_UNIT_READY = 0x00;
constexpr platform::UCHAR OP_INQUIRY = 0x12;
constexpr platform::UCHAR OP_WRITE_BUFFER = 0x3B;
constexpr platform::UCHAR OP_READ_BUFFER = 0x3C;
constexpr platform::UCHAR CDB_LENGTH = 12;
constexpr platform::UCHAR SENSE_WANTED = 18;
constexpr platform::ULONG SHORT_TIMEOUT_SECONDS = 2;
constexpr platform::ULONG BUFFER_TIMEOUT_SECONDS = 5;

// Steps shared by every command: a cleared block addressed to the drive.
platform::SCSI_PASS_THROUGH_DIRECT& PrepareBlock(
    PassThroughBlock& block, const platform::SCSI_ADDRESS& address, platform::UCHAR operationCode,
    platform::UCHAR dataIn, platform::ULONG transferLength, platform::ULONG timeoutSeconds,
    platform::DWORD dataReference) {
    // Clearing first leaves every CDB byte that a builder does not set at zero; for example, byte
    // 6 is never written.
    std::memset(&block, 0, sizeof block);
    platform::SCSI_PASS_THROUGH_DIRECT& spt = block.Spt;
    spt.PathId = address.PathId;
    spt.TargetId = address.TargetId;
    spt.Lun = address.Lun;
    spt.Length = sizeof(platform::SCSI_PASS_THROUGH_DIRECT);
    spt.CdbLength = CDB_LENGTH;
    // The offset is counted from the start of the whole block, so SenseBuffer must stay where the
    // header's assertions pin it.
    spt.SenseInfoOffset = offsetof(PassThroughBlock, SenseBuffer);
    spt.SenseInfoLength = SENSE_WANTED;
    spt.DataIn = dataIn;
    spt.DataTransferLength = transferLength;
    spt.TimeOutValue = timeoutSeconds;
    spt.DataBuffer = dataReference;
    spt.Cdb[0] = operationCode;
    return spt;
}

void BuildBufferCommand(PassThroughBlock& block, const platform::SCSI_ADDRESS& address,
                        platform::UCHAR operationCode, platform::UCHAR dataIn, int bufferId,
                        int mode, unsigned int offset, unsigned int length,
                        platform::DWORD dataReference) {
    platform::SCSI_PASS_THROUGH_DIRECT& spt = PrepareBlock(
        block, address, operationCode, dataIn, length, BUFFER_TIMEOUT_SECONDS, dataReference);
    spt.Cdb[1] = static_cast<platform::UCHAR>(mode);
    spt.Cdb[2] = static_cast<platform::UCHAR>(bufferId);
    // The offset goes big-endian into bytes 3 to 5, so 0x12345678 is sent as 34 56 78.
    spt.Cdb[3] = static_cast<platform::UCHAR>(offset >> 16);
    spt.Cdb[4] = static_cast<platform::UCHAR>(offset >> 8);
    spt.Cdb[5] = static_cast<platform::UCHAR>(offset);
    // The length goes big-endian into bytes 7 and 8: one image piece, 0x8000, is sent as 80 00.
    spt.Cdb[7] = static_cast<platform::UCHAR>(length >> 8);
    spt.Cdb[8] = static_cast<platform::UCHAR>(length);
}

}  // namespace

void BuildInquiry(PassThroughBlock& block, const platform::SCSI_ADDRESS& address,
                  platform::DWORD dataReference) {
    platform::SCSI_PASS_THROUGH_DIRECT& spt =
        PrepareBlock(block, address, OP_INQUIRY, platform::SCSI_IOCTL_DATA_IN,
                     protocol::INQUIRY_DATA_SIZE, SHORT_TIMEOUT_SECONDS, dataReference);
    // INQUIRY carries its allocation length in the single byte 4, which the 96 requested bytes
    // fit.
    spt.Cdb[4] = protocol::INQUIRY_DATA_SIZE;
}

void BuildTestUnitReady(PassThroughBlock& block, const platform::SCSI_ADDRESS& address,
                        platform::DWORD dataReference) {
    // The returned block is not needed: TEST UNIT READY carries nothing beyond its operation code.
    PrepareBlock(block, address, OP_TEST_UNIT_READY, platform::SCSI_IOCTL_DATA_IN, 0,
                 SHORT_TIMEOUT_SECONDS, dataReference);
}

void BuildReadBuffer(PassThroughBlock& block, const platform::SCSI_ADDRESS& address, int bufferId,
                     int mode, unsigned int offset, unsigned int length,
                     platform::DWORD dataReference) {
    BuildBufferCommand(block, address, OP_READ_BUFFER, platform::SCSI_IOCTL_DATA_IN, bufferId, mode,
                       offset, length, dataReference);
}

void BuildWriteBuffer(PassThroughBlock& block, const platform::SCSI_ADDRESS& address, int bufferId,
                      int mode, unsigned int offset, unsigned int length,
                      platform::DWORD dataReference) {
    // Only the direction differs from BuildReadBuffer: data out, so the drive receives the bytes
    // that the reference names.
    BuildBufferCommand(block, address, OP_WRITE_BUFFER, platform::SCSI_IOCTL_DATA_OUT, bufferId,
                       mode, offset, length, dataReference);
}
