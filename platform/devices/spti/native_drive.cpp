#include "platform/devices/spti/native_drive.h"

#include "platform/devices/system_drives.h"

// clang-format off
#include <windows.h>
#include <ntddscsi.h>
// clang-format on

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform::devices::spti {
namespace {

// The record and the sense room after it, in one block that is both input and output.
struct PassThroughBlock {
    SCSI_PASS_THROUGH_DIRECT record;
    UCHAR sense[255];
};
static_assert(sizeof(void*) != 8 || sizeof(SCSI_PASS_THROUGH_DIRECT) == 56);

UCHAR NativeDirection(DataDirection direction) {
    switch (direction) {
        case DataDirection::In:
            return SCSI_IOCTL_DATA_IN;
        case DataDirection::Out:
            return SCSI_IOCTL_DATA_OUT;
        default:
            return SCSI_IOCTL_DATA_UNSPECIFIED;
    }
}

}  // namespace

std::unique_ptr<NativeDrive> NativeDrive::Open(const std::string& path, std::uint32_t access) {
    // Drive paths are ASCII; the wide call leaves the code page out of it.
    const std::wstring widePath(path.begin(), path.end());
    HANDLE handle = CreateFileW(widePath.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return std::unique_ptr<NativeDrive>(new NativeDrive(handle));
}

NativeDrive::~NativeDrive() {
    CloseHandle(handle_);
}

ScsiOutcome NativeDrive::Execute(const ScsiRequest& request) {
    PassThroughBlock block{};
    const bool moves = request.direction != DataDirection::None && request.data != nullptr;
    block.record.Length = sizeof block.record;
    block.record.CdbLength = std::min<UCHAR>(request.cdbLength, sizeof block.record.Cdb);
    block.record.SenseInfoLength = request.sense == nullptr ? 0 : request.senseCapacity;
    block.record.DataIn = NativeDirection(moves ? request.direction : DataDirection::None);
    block.record.DataTransferLength = moves ? request.dataLength : 0;
    block.record.TimeOutValue = request.timeoutSeconds;
    block.record.DataBuffer = moves ? request.data : nullptr;
    block.record.SenseInfoOffset = offsetof(PassThroughBlock, sense);
    std::memcpy(block.record.Cdb, request.cdb, block.record.CdbLength);

    ScsiOutcome outcome;
    DWORD returned = 0;
    if (!DeviceIoControl(handle_, IOCTL_SCSI_PASS_THROUGH_DIRECT, &block, sizeof block, &block,
                         sizeof block, &returned, nullptr)) {
        return outcome;
    }
    outcome.delivered = true;
    outcome.status = block.record.ScsiStatus;
    if (request.sense != nullptr) {
        outcome.senseLength = std::min(block.record.SenseInfoLength, request.senseCapacity);
        std::memcpy(request.sense, block.sense, outcome.senseLength);
    }
    outcome.dataTransferred =
        moves ? std::min<std::uint32_t>(block.record.DataTransferLength, request.dataLength) : 0;
    return outcome;
}

bool NativeDrive::Control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                          std::uint32_t outSize) {
    DWORD returned = 0;
    return DeviceIoControl(handle_, code, const_cast<void*>(in), inSize, out, outSize, &returned,
                           nullptr) != FALSE;
}

std::vector<char> OpticalDriveLetters() {
    std::vector<char> letters;
    const DWORD present = GetLogicalDrives();
    for (char letter = kFirstDriveLetter; letter <= kLastDriveLetter; ++letter) {
        const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
        if ((present & (1u << (letter - 'A'))) != 0 && GetDriveTypeW(root) == DRIVE_CDROM) {
            letters.push_back(letter);
        }
    }
    return letters;
}

}  // namespace platform::devices::spti
