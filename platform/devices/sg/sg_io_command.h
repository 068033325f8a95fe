#pragma once
// One pass-through request as one SG_IO ioctl.

#include "platform/devices/device_backend.h"
#include "platform/devices/sg/sg_system.h"

namespace platform::devices::sg {

// Sends request on fd (an sg or sr node) and waits for it; signals are held back meanwhile, since
// an interrupted request would go on running in the drive. Not delivered when the ioctl fails or
// the host adapter or its driver reports a transport error (timeouts included); a CHECK
// CONDITION is delivered with the drive's sense in fixed format. Allocates nothing.
ScsiOutcome ExecuteSgIo(SgSystem& system, int fd, const ScsiRequest& request);

}  // namespace platform::devices::sg
