#pragma once
// Whether a drive a system shows is the one a handle lost at its restart: the same vendor and
// product (as INQUIRY gives them) at the same address. One comparison for every backend.

#include <string>
#include <string_view>

#include "platform/device.h"

namespace platform::devices {

// Port, path, target and lun alike.
bool IsSameAddress(const SCSI_ADDRESS& one, const SCSI_ADDRESS& other);

// vendor and product as the drive or the system reports them; blanks at their end do not count,
// since a system may trim the padding INQUIRY carries.
bool IsSameDrive(const DriveIdentity& identity, std::string_view vendor, std::string_view product,
                 const SCSI_ADDRESS& address);

// Tells standard error that drive, the one a search found again, is left to the other program
// that holds it as a writer.
void SayFoundDriveIsBusy(const std::string& drive);

}  // namespace platform::devices
