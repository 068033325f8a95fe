#pragma once
// Whether a drive's adapter can carry the update's pieces, by the capabilities record that
// ScsiDrive::OpenDrive read. Checked before anything changes the drive: past the first mode
// switch, a piece the adapter cannot carry fails and leaves the drive half written.

#include <cstddef>
#include <string>

#include "platform/device.h"

// Empty when the adapter with these limits can move length bytes from buffer in one command:
// its largest transfer holds length, it can address every physical page the buffer spans, and
// the buffer's address ANDed with its alignment mask is zero. Otherwise the limits in the way, for
// the user ("largest transfer 16384 bytes; alignment mask 0x1ff").
std::string AdapterLimitsAgainst(const platform::IO_SCSI_CAPABILITIES& limits, const void* buffer,
                                 std::size_t length);
