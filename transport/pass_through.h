#pragma once
// The pass-through request block and how each of the four drive commands fills it. Building only:
// ScsiDrive (scsi_drive.h) owns a block, sends it and evaluates the answer.

#include <cstddef>

#include "platform/device.h"

#pragma pack(push, 1)
struct PassThroughBlock {
    platform::SCSI_PASS_THROUGH_DIRECT Spt;
    platform::ULONG Filler;
    platform::UCHAR SenseBuffer[32];
};
#pragma pack(pop)

static_assert(sizeof(PassThroughBlock) == 80);
static_assert(offsetof(PassThroughBlock, Filler) == 44);
static_assert(offsetof(PassThroughBlock, SenseBuffer) == 48);

// Each clears the whole block, then addresses it to address and fills it for its command: a
// 12-byte CDB, 18 sense bytes wanted at offset 48, the data named by its 32-bit reference
// (platform::BufferReference).

// INQUIRY for protocol::INQUIRY_DATA_SIZE bytes; 2 s.
void BuildInquiry(PassThroughBlock& block, const platform::SCSI_ADDRESS& address,
                  platform::DWORD dataReference);
// TEST UNIT READY: data-in with nothing to move, the reference only named; 2 s.
void BuildTestUnitReady(PassThroughBlock& block, const platform::SCSI_ADDRESS& address,
                        platform::DWORD dataReference);
// READ BUFFER (dataIn) or WRITE BUFFER: bufferId and mode use their low 8 bits, offset its low 24,
// the CDB carries length's low 16 bits and the block the whole length; 5 s.
void BuildReadBuffer(PassThroughBlock& block, const platform::SCSI_ADDRESS& address, int bufferId,
                     int mode, unsigned int offset, unsigned int length,
                     platform::DWORD dataReference);
void BuildWriteBuffer(PassThroughBlock& block, const platform::SCSI_ADDRESS& address, int bufferId,
                      int mode, unsigned int offset, unsigned int length,
                      platform::DWORD dataReference);
