#include "platform/devices/sg/sg_target.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/devices/device_targets.h"
#include "platform/devices/drive_identity.h"
#include "platform/devices/drive_use.h"
#include "platform/devices/sg/drive_nodes.h"
#include "platform/devices/sg/media_poll_lock.h"
#include "platform/devices/sg/sg_handle.h"
#include "platform/devices/sg/sysfs_attribute.h"
#include "platform/files.h"

namespace platform::devices::sg {
namespace {

std::string GroupName(gid_t gid) {
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->gr_name;
    }
    return std::to_string(gid);
}

// What would let the user write to node: its group, where the group may write, or root.
std::string WriteRemedy(const std::string& node) {
    struct stat status {};
    if (::stat(node.c_str(), &status) == 0 && (status.st_mode & S_IWGRP) != 0) {
        return "add yourself to group " + GroupName(status.st_gid) + ", or run as root";
    }
    return "run as root";
}

// Vendor, model and address as the kernel read them from the drive when it added the device.
bool SameDrive(const std::string& deviceDir, const DriveIdentity& identity) {
    std::string vendor;
    std::string model;
    SCSI_ADDRESS address{};
    return ReadSysfsText(deviceDir + "/vendor", vendor) &&
           ReadSysfsText(deviceDir + "/model", model) && ReadAddressFromSysfs(deviceDir, address) &&
           IsSameDrive(identity, vendor, model, address);
}

class SgTarget : public DeviceTarget {
  public:
    SgTarget(std::shared_ptr<SgSystem> system, DriveNodes nodes)
        : system_(std::move(system)),
          nodes_(std::make_shared<const DriveNodes>(std::move(nodes))),
          mediaLock_(std::make_shared<MediaPollLock>(
              system_, nodes_->blockPath,
              nodes_->blockName.empty()
                  ? std::string()
                  : system_->sysRoot + "/block/" + nodes_->blockName + "/events_poll_msecs")) {}

    std::unique_ptr<DeviceHandle> Open(std::uint32_t access) override {
        busy_ = false;
        int fd = -1;
        std::string opened = nodes_->node;
        if ((access & (GENERIC_READ | GENERIC_WRITE)) == 0) {
            // Only the media-change control will use this handle.
            fd = system_->Open(nodes_->node, O_RDONLY | O_NONBLOCK);
        } else {
            // O_NONBLOCK: without it an empty drive fails the open of /dev/srN.
            int flags = ((access & GENERIC_WRITE) != 0 ? O_RDWR : O_RDONLY) | O_NONBLOCK;
            for (const std::string& node : CommandNodes()) {
                fd = system_->Open(node, flags);
                if (fd >= 0) {
                    opened = node;
                    break;
                }
            }
            // Two programs on one drive while it is rewritten would interleave their commands:
            // the drive's command node carries a reader's or a writer's lock.
            if (fd >= 0 && !TakeDriveLock(LockForAccess(access),
                                          {[&] { return system_->LockExclusive(fd); },
                                           [&] { return system_->LockShared(fd); }},
                                          system_->readerWait)) {
                system_->Close(fd);
                busy_ = true;
                return nullptr;
            }
        }
        if (fd < 0) {
            return nullptr;
        }
        return std::make_unique<SgDeviceHandle>(system_, fd, opened == nodes_->genericPath, nodes_,
                                                mediaLock_);
    }

    bool LastOpenFoundBusy() const override { return busy_; }
    // Every CD/DVD drive node is a candidate: a drive that came back may have another number.
    // Vendor, product and address come from sysfs, which the kernel filled from the drive's own
    // INQUIRY when it added the device: nothing is sent to any drive, and no other drive's node
    // is opened or its lock asked.
    std::unique_ptr<DeviceHandle> Refind(const DriveIdentity& identity, std::uint32_t access,
                                         std::string& path, std::uint32_t& error) override {
        error = ENODEV;
        for (const std::string& candidate : ListOpticalDriveNodes(system_->devRoot)) {
            DriveNodes nodes;
            std::string reason;
            if (!ResolveDriveNodes(candidate, system_->sysRoot, nodes, reason) ||
                !SameDrive(nodes.deviceDir, identity)) {
                continue;
            }
            // Only the match is opened, with its lock as the update's own open takes it.
            SgTarget found(system_, std::move(nodes));
            if (std::unique_ptr<DeviceHandle> handle = found.Open(access)) {
                path = candidate;
                return handle;
            }
            error = static_cast<std::uint32_t>(errno);
            if (found.LastOpenFoundBusy()) {
                SayFoundDriveIsBusy(candidate);
            }
        }
        return nullptr;
    }

    std::string StartupWarning() override {
        const std::string& generic = nodes_->genericPath;
        const std::string& block = nodes_->blockPath;
        bool namedBlock = !block.empty() && nodes_->node == block;
        if (!generic.empty() && system_->CanWrite(generic)) {
            return {};
        }
        if (namedBlock && system_->CanWrite(block) && system_->HasRawIo()) {
            return {};
        }
        std::string reason;
        if (!generic.empty()) {
            reason = "no write permission on " + generic + " (" + WriteRemedy(generic) + ")";
        } else if (!system_->CanWrite(block)) {
            reason = "no write permission on " + block + " (" + WriteRemedy(block) + ")";
        } else {
            reason = block +
                     " passes it only with CAP_SYS_RAWIO, and the drive has no /dev/sgN "
                     "(load the sg module with 'modprobe sg', or run as root)";
        }
        return nodes_->named + ": WRITE BUFFER would be refused: " + reason;
    }

  private:
    // The sg node first: /dev/srN lets WRITE BUFFER through only with CAP_SYS_RAWIO.
    std::vector<std::string> CommandNodes() const {
        std::vector<std::string> nodes;
        if (!nodes_->genericPath.empty()) {
            nodes.push_back(nodes_->genericPath);
        }
        if (nodes_->node != nodes_->genericPath) {
            nodes.push_back(nodes_->node);
        }
        return nodes;
    }

    std::shared_ptr<SgSystem> system_;
    std::shared_ptr<const DriveNodes> nodes_;
    std::shared_ptr<MediaPollLock> mediaLock_;
    std::atomic<bool> busy_{false};
};

}  // namespace

std::unique_ptr<DeviceTarget> MakeSgTarget(const std::string& devicePath,
                                           std::shared_ptr<SgSystem> system, std::string& error) {
    DriveNodes nodes;
    if (!ResolveDriveNodes(devicePath, system->sysRoot, nodes, error)) {
        return nullptr;
    }
    return std::make_unique<SgTarget>(std::move(system), std::move(nodes));
}

}  // namespace platform::devices::sg

namespace platform::devices {

std::unique_ptr<DeviceTarget> MakeSystemDriveTarget(const std::string& devicePath,
                                                    std::string& error) {
    return sg::MakeSgTarget(devicePath, std::make_shared<sg::SgSystem>(), error);
}

}  // namespace platform::devices
