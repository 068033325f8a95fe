/*
 * Wraps one opened Windows drive handle. Execute packs a ScsiRequest into a pass-through record
 * followed by sense room, sends it with one control call, and unpacks the status, sense and
 * transferred length. Control passes any other code straight through. Both go through the
 * SptiSystem captured at open.
 */
#include "platform/devices/spti/native_drive.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/native/system_error.h"
#include "platform/win32/windows_api.h"

namespace platform::devices::spti {
namespace {

// The record and the sense room after it, in one block that is both input and output.
struct PassThroughBlock {
    ::SCSI_PASS_THROUGH_DIRECT record;
    ::UCHAR sense[255];
};
// On 64-bit builds the record must be 56 bytes; the build stops if the header lays it out any
// other way.
static_assert(sizeof(void*) != 8 || sizeof(::SCSI_PASS_THROUGH_DIRECT) == 56);

::UCHAR NativeDirection(DataDirection direction) {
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

std::unique_ptr<NativeDrive> NativeDrive::Open(const std::string& path, std::uint32_t access,
                                               std::uint32_t& error) {
    std::shared_ptr<SptiSystem> system = CurrentSptiSystem();
    // The drive keeps this system object, so a later ReplaceSptiSystem leaves it, and its Close,
    // unchanged.
    void* handle = system->Open(path, access, error);
    if (handle == nullptr) {
        native::SetSystemError(error);
        return nullptr;
    }
    return std::unique_ptr<NativeDrive>(new NativeDrive(std::move(system), handle));
}

NativeDrive::~NativeDrive() {
    system_->Close(handle_);
}

ScsiOutcome NativeDrive::Execute(const ScsiRequest& request) {
    PassThroughBlock block{};
    // Data moves only when there is both a direction and a buffer; otherwise the record asks for
    // no transfer.
    const bool moves = request.direction != DataDirection::None && request.data != nullptr;
    block.record.Length = sizeof block.record;
    // A CDB longer than the record's Cdb array is cut to fit.
    block.record.CdbLength = std::min<::UCHAR>(request.cdbLength, sizeof block.record.Cdb);
    // senseCapacity is a byte count, so it never exceeds the 255-byte sense array.
    block.record.SenseInfoLength = request.sense == nullptr ? 0 : request.senseCapacity;
    block.record.DataIn = NativeDirection(moves ? request.direction : DataDirection::None);
    block.record.DataTransferLength = moves ? request.dataLength : 0;
    block.record.TimeOutValue = request.timeoutSeconds;
    block.record.DataBuffer = moves ? request.data : nullptr;
    // The offset counts from the start of the block, and the system writes sense back into this
    // same block.
    block.record.SenseInfoOffset = offsetof(PassThroughBlock, sense);
    std::memcpy(block.record.Cdb, request.cdb, block.record.CdbLength);

    ScsiOutcome outcome;
    std::uint32_t error = 0;
    if (!system_->Control(handle_, IOCTL_SCSI_PASS_THROUGH_DIRECT, &block, sizeof block, &block,
                          sizeof block, error)) {
        native::SetSystemError(error);
        // A failed call returns a default outcome and sets the system error for the caller.
        return outcome;
    }
    outcome.delivered = true;
    outcome.status = block.record.ScsiStatus;
    if (request.sense != nullptr) {
        outcome.senseLength = std::min(block.record.SenseInfoLength, request.senseCapacity);
        std::memcpy(request.sense, block.sense, outcome.senseLength);
    }
    // The system rewrites DataTransferLength with the count it actually moved; that count is
    // capped at the request's length.
    outcome.dataTransferred =
        moves ? std::min<std::uint32_t>(block.record.DataTransferLength, request.dataLength) : 0;
    return outcome;
}

bool NativeDrive::Control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                          std::uint32_t outSize, std::uint32_t& error) {
    // The system layer takes a non-const input pointer, hence the cast.
    if (!system_->Control(handle_, code, const_cast<void*>(in), inSize, out, outSize, error)) {
        native::SetSystemError(error);
        return false;
    }
    return true;
}

}  // namespace platform::devices::spti
