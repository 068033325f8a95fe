#pragma once
// One open handle on a real drive: commands through SG_IO, the capability and address queries,
// and the media-change control. Owns its file descriptor and closes it when destroyed, letting go
// of the media-change lock as well.

#include <memory>

#include "platform/devices/device_backend.h"
#include "platform/devices/sg/drive_nodes.h"
#include "platform/devices/sg/media_poll_lock.h"
#include "platform/devices/sg/sg_system.h"

namespace platform::devices::sg {

// The drive's host, channel, id and lun from its sysfs folder (its scsi_device/H:C:T:L).
bool ReadAddressFromSysfs(const std::string& deviceDir, SCSI_ADDRESS& address);

class SgDeviceHandle : public DeviceHandle {
  public:
    // onGenericNode: fd is open on the drive's /dev/sgN rather than its /dev/srN.
    SgDeviceHandle(std::shared_ptr<SgSystem> system, int fd, bool onGenericNode,
                   std::shared_ptr<const DriveNodes> nodes,
                   std::shared_ptr<MediaPollLock> mediaLock);
    ~SgDeviceHandle() override;
    SgDeviceHandle(const SgDeviceHandle&) = delete;
    SgDeviceHandle& operator=(const SgDeviceHandle&) = delete;

    ScsiOutcome Execute(const ScsiRequest& request) override;
    // Succeeds when the node answers SG_GET_VERSION_NUM. The largest transfer is the smallest
    // that the drive's queue in sysfs (max_hw_sectors_kb, max_sectors_kb) and BLKSECTGET on the
    // open node report, or SG_GET_RESERVED_SIZE where none does; the page count is the queue's
    // max_segments, or what the largest transfer spans where sysfs has none.
    bool GetCapabilities(IO_SCSI_CAPABILITIES& capabilities) override;
    // Host, channel, id and lun from SCSI_IOCTL_GET_IDLUN, or from sysfs when that fails.
    bool GetAddress(SCSI_ADDRESS& address) override;
    bool ControlMediaChange(bool preventNotification) override;
    // Gone when SCSI_IOCTL_GET_IDLUN, which the kernel answers itself, reports ENODEV or ENXIO.
    bool Present(std::uint32_t& error) override;

  private:
    std::shared_ptr<SgSystem> system_;
    int fd_;
    bool onGenericNode_;
    std::shared_ptr<const DriveNodes> nodes_;
    std::shared_ptr<MediaPollLock> mediaLock_;
};

}  // namespace platform::devices::sg
