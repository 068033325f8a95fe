#pragma once
// The one global pass-through request block and the four drive commands sent through it.
// Commands go to g_hDrive; each returns g_nCmdResult (0 for success). Not thread-safe: one thread
// issues commands at a time.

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

constexpr std::size_t INQUIRY_DATA_SIZE = 96;

extern PassThroughBlock g_PassThroughBlock;
extern unsigned char g_InquiryData[INQUIRY_DATA_SIZE];

// INQUIRY for 96 bytes into g_InquiryData; bytes the drive does not return keep their old values.
int Inquiry();
// True when the last INQUIRY succeeded and its own answer reached byte `end` of g_InquiryData
// (exclusive). Whatever an earlier INQUIRY left past its answer must decide nothing.
bool InquiryAnswerReaches(std::size_t end);
int TestUnitReady();
// READ BUFFER / WRITE BUFFER: bufferId and mode use their low 8 bits, offset its low 24, the CDB
// carries length's low 16 bits. A dataBuffer that the platform cannot resolve for length bytes
// (null, unknown, too short) is not sent and not touched: the command fails with
// CMD_RESULT_CHECK_CONDITION and no sense, as a failed call would.
int ReadBuffer(int bufferId, int mode, unsigned int offset, unsigned int length, void* dataBuffer);
int WriteBuffer(int bufferId, int mode, unsigned int offset, unsigned int length, void* dataBuffer);
// True when the last command's data phase moved fewer bytes than it asked for, by the count the
// platform wrote back. A platform that keeps no count writes the whole length back: trusted.
bool LastTransferFellShort();
