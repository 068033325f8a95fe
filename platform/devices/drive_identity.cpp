/*
 * Compares a drive a search turns up with a kept identity: vendor and product, read from the first
 * 8 and next 16 bytes of VendorProduct with trailing blanks dropped, and the full SCSI address.
 */
#include "platform/devices/drive_identity.h"

#include <cstdio>

namespace platform::devices {
namespace {

// Only trailing spaces go: "VEND    " becomes "VEND", and an all-space text becomes empty.
std::string_view Trimmed(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace

bool IsSameAddress(const SCSI_ADDRESS& one, const SCSI_ADDRESS& other) {
    return one.PortNumber == other.PortNumber && one.PathId == other.PathId &&
           one.TargetId == other.TargetId && one.Lun == other.Lun;
}

bool IsSameDrive(const DriveIdentity& identity, std::string_view vendor, std::string_view product,
                 const SCSI_ADDRESS& address) {
    // The identity's text holds the padded INQUIRY fields, so both sides are trimmed before
    // comparing.
    const auto* text = reinterpret_cast<const char*>(identity.VendorProduct);
    return Trimmed(vendor) == Trimmed(std::string_view(text, 8)) &&
           Trimmed(product) == Trimmed(std::string_view(text + 8, 16)) &&
           IsSameAddress(address, identity.Address);
}

void SayFoundDriveIsBusy(const std::string& drive) {
    std::fprintf(stderr,
                 "velmtool: %s is the drive that restarted, but another program is updating it: "
                 "not taken\n",
                 drive.c_str());
}

}  // namespace platform::devices
