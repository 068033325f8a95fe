#pragma once
// The seam between the drive-letter map and what stands behind a letter: a simulated drive or a
// real one (SG_IO on Linux, the system's own pass-through on Windows). A backend only moves bytes
// and reports what happened; what a status or a sense means is decided by the system's transport.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/device.h"
#include "platform/devices/scsi_request.h"

namespace platform::devices {

// One open handle on a drive. Every call runs on the thread that issues it.
class DeviceHandle {
  public:
    virtual ~DeviceHandle() = default;
    virtual ScsiOutcome Execute(const ScsiRequest& request) = 0;
    virtual bool GetCapabilities(IO_SCSI_CAPABILITIES& capabilities) = 0;
    virtual bool GetAddress(SCSI_ADDRESS& address) = 0;
    // preventNotification: true switches the drive's media-change notification off.
    virtual bool ControlMediaChange(bool preventNotification) = 0;
    // Whether the system still has the drive behind this handle; asks the system only, sends
    // nothing to the drive. False, with the system's error code in error, when the device is gone.
    virtual bool Present(std::uint32_t& /*error*/) { return true; }
};

// What stands behind one drive letter for the whole run.
class DeviceTarget {
  public:
    virtual ~DeviceTarget() = default;
    // access: the CreateFileA access mask (GENERIC_READ|GENERIC_WRITE, or 0 for a handle used
    // only for the media-change control). Returns null when the open fails.
    virtual std::unique_ptr<DeviceHandle> Open(std::uint32_t access) = 0;
    // Whether the last Open failed because another program has the drive (drive_use.h).
    virtual bool LastOpenFoundBusy() const { return false; }
    // After this target's drive left the system: an open handle on the drive with identity,
    // wherever the system shows it now (it may come back under another name, then set in path);
    // null, with the system's error code in error, while none answers to it.
    virtual std::unique_ptr<DeviceHandle> Refind(const DriveIdentity& /*identity*/,
                                                 std::uint32_t /*access*/, std::string& /*path*/,
                                                 std::uint32_t& /*error*/) {
        return nullptr;
    }
    // A line for the user at start when this drive cannot carry every command (empty: none).
    virtual std::string StartupWarning() { return {}; }
    // Whether a real drive stands behind it, one that needs the real time of its restart waits.
    virtual bool IsRealDrive() const { return true; }
};

}  // namespace platform::devices
