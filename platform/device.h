#pragma once
// Drive control as the system uses it: CreateFileA("\\.\X:") opens a drive letter of the drive
// map (VELM_DRIVES), DeviceIoControl carries the four controls below, CloseHandle closes it.
// The records keep the 32-bit layout of the original platform, where the pass-through request's
// DataBuffer is a 4-byte address: here it holds a reference from platform/memory.h.

#include <cstddef>
#include <string>

#include "platform/files.h"
#include "platform/types.h"

namespace platform {

constexpr DWORD IOCTL_SCSI_PASS_THROUGH_DIRECT = 0x0004D014;
constexpr DWORD IOCTL_SCSI_GET_CAPABILITIES = 0x00041010;
constexpr DWORD IOCTL_SCSI_GET_ADDRESS = 0x00041018;
constexpr DWORD IOCTL_STORAGE_MCN_CONTROL = 0x002D0944;

constexpr UCHAR SCSI_IOCTL_DATA_OUT = 0;
constexpr UCHAR SCSI_IOCTL_DATA_IN = 1;

#pragma pack(push, 1)
struct SCSI_PASS_THROUGH_DIRECT {
    USHORT Length;
    UCHAR ScsiStatus;
    UCHAR PathId;
    UCHAR TargetId;
    UCHAR Lun;
    UCHAR CdbLength;
    UCHAR SenseInfoLength;
    UCHAR DataIn;
    UCHAR Reserved[3];
    ULONG DataTransferLength;
    ULONG TimeOutValue;  // seconds
    ULONG DataBuffer;    // a buffer reference (platform/memory.h)
    ULONG SenseInfoOffset;
    UCHAR Cdb[16];
};

struct SCSI_ADDRESS {
    ULONG Length;
    UCHAR PortNumber;
    UCHAR PathId;
    UCHAR TargetId;
    UCHAR Lun;
};

struct IO_SCSI_CAPABILITIES {
    ULONG Length;
    ULONG MaximumTransferLength;
    ULONG MaximumPhysicalPages;
    ULONG SupportedAsynchronousEvents;
    ULONG AlignmentMask;
    BOOLEAN TaggedQueuing;
    BOOLEAN AdapterScansDown;
    BOOLEAN AdapterUsesPio;
    UCHAR Reserved;
};

struct PREVENT_MEDIA_REMOVAL {
    BOOLEAN PreventMediaRemoval;
};
#pragma pack(pop)

static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == 44);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, ScsiStatus) == 2);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, PathId) == 3);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TargetId) == 4);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Lun) == 5);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, CdbLength) == 6);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoLength) == 7);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataIn) == 8);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataTransferLength) == 12);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TimeOutValue) == 16);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer) == 20);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset) == 24);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Cdb) == 28);
static_assert(sizeof(SCSI_ADDRESS) == 8);
static_assert(offsetof(SCSI_ADDRESS, PortNumber) == 4);
static_assert(offsetof(SCSI_ADDRESS, PathId) == 5);
static_assert(offsetof(SCSI_ADDRESS, TargetId) == 6);
static_assert(offsetof(SCSI_ADDRESS, Lun) == 7);
static_assert(sizeof(IO_SCSI_CAPABILITIES) == 24);
static_assert(offsetof(IO_SCSI_CAPABILITIES, TaggedQueuing) == 20);
static_assert(sizeof(PREVENT_MEDIA_REMOVAL) == 1);

// IOCTL_SCSI_PASS_THROUGH_DIRECT: input and output are the same block (at least the 44-byte
// record; the sense bytes land at SenseInfoOffset inside the output buffer). Succeeds when the
// request reached the device, whatever its SCSI status; ScsiStatus, SenseInfoLength, the sense
// bytes and DataTransferLength (the data bytes actually moved; 0 after a failed call) are written
// back. Fails when the handle is not an open drive, the DataBuffer reference is
// unknown or too short, or the transport failed.
// IOCTL_SCSI_GET_CAPABILITIES / IOCTL_SCSI_GET_ADDRESS: output only, the record above.
// IOCTL_STORAGE_MCN_CONTROL: input one PREVENT_MEDIA_REMOVAL byte, non-zero switches the drive's
// media-change notification off, zero on again; no output.
BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, void* lpInBuffer, DWORD nInBufferSize,
                     void* lpOutBuffer, DWORD nOutBufferSize, DWORD* lpBytesReturned,
                     void* lpOverlapped);

// The layer's own: whether the last CreateFileA of the drive on letter failed because another
// program has that drive (one rewriting it, or, for a program that only reads drives, one that may
// write).
BOOL DriveBusyElsewhere(char letter);
// The system's error code of the last call on letter's drive that the system refused: its open, or
// the search for a drive that left the system at its restart; 0 when none did since the last
// open that succeeded.
DWORD DriveSystemError(char letter);
// The system's own words for one of its error codes ("Permission denied", "Access is denied.").
std::string SystemErrorText(DWORD code);

// A drive as the system knows it: INQUIRY bytes 8-31 (vendor and product) and its address.
struct DriveIdentity {
    UCHAR VendorProduct[24];
    SCSI_ADDRESS Address;
};

// A drive that restarts may be taken off the system and brought back, perhaps under another
// name. When the system reports hDevice's drive gone, the handle lets it go and the drive with
// identity is looked for among the system's drives every half second of the platform clock, for
// up to timeoutMs, and opened again behind the same handle; while the drive stays, nothing
// happens. FALSE when it was not found (the handle's calls then fail); the trace and standard
// error carry the system's error code.
BOOL ReconnectDrive(HANDLE hDevice, const DriveIdentity& identity, DWORD timeoutMs);

}  // namespace platform
