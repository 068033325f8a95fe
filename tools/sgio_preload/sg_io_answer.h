#pragma once
// Answers Linux SG_IO requests with a simulated drive, filling the request header as the kernel's
// sg driver does, so that a program that talks SG_IO (Wine's pass-through among them) reaches the
// drive with no kernel device. Also the SCSI_IOCTL_GET_IDLUN words for the drive's address.

#include <scsi/sg.h>

#include <cstdint>
#include <vector>

#include "simdrive/drive_profile.h"
#include "simdrive/simulated_drive.h"

namespace tools {

// The sg driver's own buffer for an open device: a request's data moves through it, and it keeps
// its bytes from one command to the next. A request longer than it gets a fresh zeroed buffer.
struct SgDriverBuffer {
    static constexpr std::uint32_t kSize = 32768;  // the driver's default reserved size
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kSize, 0);
};

// Runs the request's command on drive and writes status, sense, resid and the info flags back
// into header. Data moves as the driver moves it: a data-in request gets the whole buffer back,
// which past the answer holds what buffer held before (a to-and-from request copies the caller's
// bytes in first). Returns 0, or an errno value when the request is malformed (EINVAL) or the
// drive gave no answer at all (EIO: a silent drive or an "ioctl" fault, where the sg driver would
// report a transport failure).
int AnswerSgIo(simdrive::SimulatedDrive& drive, SgDriverBuffer& buffer, sg_io_hdr_t& header);

// The two words SCSI_IOCTL_GET_IDLUN returns: target, LUN, channel and host in the first (bytes
// 0 to 3), a number unique to the device in the second.
void FillIdLun(const simdrive::DriveAddress& address, std::uint32_t (&idlun)[2]);

}  // namespace tools
