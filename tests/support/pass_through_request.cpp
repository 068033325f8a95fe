/*
 * Builds a pass-through block in the form the header describes and sends it through
 * platform::DeviceIoControl, with the block as both input and output.
 */
#include "tests/support/pass_through_request.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "platform/memory.h"

namespace testsupport {

PassThroughBlock PassThroughRequest(const std::vector<std::uint8_t>& cdb, platform::UCHAR dataIn,
                                    platform::ULONG length, platform::ULONG timeoutSeconds,
                                    const void* data) {
    PassThroughBlock block{};
    // A cdb larger than the record's Cdb field is refused; a smaller one leaves the rest of the
    // field zero from the value-initialized block.
    if (cdb.size() > sizeof block.Spt.Cdb) {
        throw std::invalid_argument("a CDB of more than 16 bytes");
    }
    block.Spt.Length = sizeof block.Spt;
    // Always 12, whatever cdb's size.
    block.Spt.CdbLength = 12;
    block.Spt.SenseInfoLength = 18;
    block.Spt.DataIn = dataIn;
    block.Spt.DataTransferLength = length;
    block.Spt.TimeOutValue = timeoutSeconds;
    block.Spt.DataBuffer = platform::BufferReference(data);
    // The sense goes into the block's own SenseBuffer, addressed by its offset from the block's
    // start.
    block.Spt.SenseInfoOffset = offsetof(PassThroughBlock, SenseBuffer);
    std::copy(cdb.begin(), cdb.end(), block.Spt.Cdb);
    return block;
}

platform::BOOL SendPassThrough(platform::HANDLE drive, PassThroughBlock& block,
                               platform::DWORD outSize) {
    platform::DWORD returned = 0;
    // The returned byte count is not looked at; only the call's BOOL result reaches the caller.
    return platform::DeviceIoControl(drive, platform::IOCTL_SCSI_PASS_THROUGH_DIRECT, &block,
                                     sizeof block, &block, outSize, &returned, nullptr);
}

}  // namespace testsupport
