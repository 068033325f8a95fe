#pragma once
// A pass-through request filled as the updater fills one, and sent through the device layer, for
// the tests that drive the layer as the system does.

#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "transport/pass_through.h"

namespace testsupport {

// The 80-byte block the updater sends: the record, 4 bytes of filler, then room for the sense.
using PassThroughBlock = ::PassThroughBlock;

// A block asking for cdb (at most 16 bytes; sent as a 12-byte CDB, zeros after it) with length
// bytes of data to or from data (nullptr names no buffer), 18 sense bytes at offset 48.
PassThroughBlock PassThroughRequest(const std::vector<std::uint8_t>& cdb, platform::UCHAR dataIn,
                                    platform::ULONG length, platform::ULONG timeoutSeconds,
                                    const void* data);

// Sends block through DeviceIoControl, the block being both the input and the output; outSize
// cuts the output short for the tests of a short buffer.
platform::BOOL SendPassThrough(platform::HANDLE drive, PassThroughBlock& block,
                               platform::DWORD outSize = sizeof(PassThroughBlock));

}  // namespace testsupport
