/*
 * Implements a device handle for a Linux drive node. Commands pass straight to ExecuteSgIo. The
 * capability and address queries combine ioctls on the open node with the sysfs paths in the
 * shared DriveNodes. The media-change control registers this handle as a holder in the
 * MediaPollLock that every handle on the drive shares, and the destructor lets go of that lock
 * before closing the descriptor.
 */
#include "platform/devices/sg/sg_handle.h"

#include <linux/fs.h>
#include <scsi/scsi.h>
#include <scsi/sg.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

#include "platform/devices/sg/sg_io_command.h"
#include "platform/devices/sg/sysfs_attribute.h"

namespace platform::devices::sg {
namespace {

// Filled by SCSI_IOCTL_GET_IDLUN; only devId is read here.
struct IdLun {
    std::uint32_t devId;  // id | lun << 8 | channel << 16 | host << 24, 8 bits each
    std::uint32_t hostUniqueId;
};

}  // namespace

bool ReadAddressFromSysfs(const std::string& deviceDir, SCSI_ADDRESS& address) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(deviceDir + "/scsi_device", ec), end;
         !ec && it != end; it.increment(ec)) {
        unsigned host, channel, id, lun;
        char rest;
        std::string name = it->path().filename().string();
        // The trailing %c matches only when something follows the lun, so a count of exactly 4
        // means the name is a bare H:C:T:L such as "2:0:0:0".
        if (std::sscanf(name.c_str(), "%u:%u:%u:%u%c", &host, &channel, &id, &lun, &rest) == 4) {
            // Each number is cut to its low 8 bits by the cast.
            address.PortNumber = static_cast<UCHAR>(host);
            address.PathId = static_cast<UCHAR>(channel);
            address.TargetId = static_cast<UCHAR>(id);
            address.Lun = static_cast<UCHAR>(lun);
            return true;
        }
    }
    return false;
}

namespace {

constexpr std::uint64_t kPageSize = 4096;

// Values too large for ULONG become its maximum instead of wrapping.
ULONG ToUlong(std::uint64_t value) {
    return static_cast<ULONG>(std::min<std::uint64_t>(value, std::numeric_limits<ULONG>::max()));
}

}  // namespace

SgDeviceHandle::SgDeviceHandle(std::shared_ptr<SgSystem> system, int fd, bool onGenericNode,
                               std::shared_ptr<const DriveNodes> nodes,
                               std::shared_ptr<MediaPollLock> mediaLock)
    : system_(std::move(system)),
      fd_(fd),
      onGenericNode_(onGenericNode),
      nodes_(std::move(nodes)),
      mediaLock_(std::move(mediaLock)) {}

SgDeviceHandle::~SgDeviceHandle() {
    // Release returns false, with no effect, when this handle never held the lock.
    mediaLock_->Release(this);
    system_->Close(fd_);
}

ScsiOutcome SgDeviceHandle::Execute(const ScsiRequest& request) {
    return ExecuteSgIo(*system_, fd_, request);
}

bool SgDeviceHandle::GetCapabilities(IO_SCSI_CAPABILITIES& capabilities) {
    int version = 0;
    if (system_->Ioctl(fd_, SG_GET_VERSION_NUM, &version) != 0) {
        return false;
    }
    capabilities = IO_SCSI_CAPABILITIES{};
    capabilities.Length = sizeof capabilities;
    std::optional<std::uint64_t> largest;
    // The first value reported seeds largest, and each later value can only lower it.
    const auto take = [&largest](std::uint64_t bytes) {
        largest = std::min(largest.value_or(bytes), bytes);
    };
    // The path is built even when blockName is empty, but it is read only when blockName is set.
    const std::string queue = system_->sysRoot + "/block/" + nodes_->blockName + "/queue/";
    std::uint64_t value = 0;
    for (const char* limit : {"max_hw_sectors_kb", "max_sectors_kb"}) {
        if (!nodes_->blockName.empty() && ReadSysfsNumber(queue + limit, value)) {
            // The queue files count KiB, so 120 gives 122880 bytes.
            take(value * 1024);
        }
    }
    // The sg driver answers BLKSECTGET in bytes (an int), the block device in 512-byte sectors
    // (an unsigned short).
    if (onGenericNode_) {
        int bytes = 0;
        if (system_->Ioctl(fd_, BLKSECTGET, &bytes) == 0 && bytes > 0) {
            take(static_cast<std::uint64_t>(bytes));
        }
    } else {
        unsigned short sectors = 0;
        if (system_->Ioctl(fd_, BLKSECTGET, &sectors) == 0 && sectors > 0) {
            take(std::uint64_t{sectors} * 512);
        }
    }
    int reserved = 0;
    // The sg reserved buffer size is a last resort, asked only when nothing above reported a
    // limit.
    if (!largest && system_->Ioctl(fd_, SG_GET_RESERVED_SIZE, &reserved) == 0 && reserved > 0) {
        take(static_cast<std::uint64_t>(reserved));
    }
    // The value is 0 when no source answered.
    capabilities.MaximumTransferLength = ToUlong(largest.value_or(0));
    if (!nodes_->blockName.empty() && ReadSysfsNumber(queue + "max_segments", value)) {
        capabilities.MaximumPhysicalPages = ToUlong(value);
    } else {
        // Without the queue's count, one segment per page of the largest transfer, plus the page
        // an unaligned buffer reaches into.
        capabilities.MaximumPhysicalPages = ToUlong(largest.value_or(0) / kPageSize + 1);
    }
    return true;
}

bool SgDeviceHandle::GetAddress(SCSI_ADDRESS& address) {
    SCSI_ADDRESS found{};
    found.Length = sizeof found;
    IdLun idLun{};
    // devId packs one field per byte, and each cast keeps the byte shifted down to the bottom.
    if (system_->Ioctl(fd_, SCSI_IOCTL_GET_IDLUN, &idLun) == 0) {
        found.TargetId = static_cast<UCHAR>(idLun.devId);
        found.Lun = static_cast<UCHAR>(idLun.devId >> 8);
        found.PathId = static_cast<UCHAR>(idLun.devId >> 16);
        found.PortNumber = static_cast<UCHAR>(idLun.devId >> 24);
    } else if (!ReadAddressFromSysfs(nodes_->deviceDir, found)) {
        return false;
    }
    address = found;
    return true;
}

bool SgDeviceHandle::Present(std::uint32_t& error) {
    IdLun idLun{};
    // Only ENODEV and ENXIO mean the drive is gone. Any other failure, such as an unsupported
    // ioctl, still counts as present.
    if (system_->Ioctl(fd_, SCSI_IOCTL_GET_IDLUN, &idLun) == 0 ||
        (errno != ENODEV && errno != ENXIO)) {
        return true;
    }
    error = static_cast<std::uint32_t>(errno);
    return false;
}

bool SgDeviceHandle::ControlMediaChange(bool preventNotification) {
    // Holders form a set keyed by this handle, so repeated requests to prevent notification
    // register it once.
    return preventNotification ? mediaLock_->Hold(this) : mediaLock_->Release(this);
}

}  // namespace platform::devices::sg
