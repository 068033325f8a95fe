#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "platform/devices/device_control.h"
#include "platform/devices/device_targets.h"
#include "platform/devices/drive_use.h"
#include "platform/devices/spti/named_drive_lock.h"
#include "platform/devices/spti/native_drive.h"

namespace platform::devices {
namespace {

class SptiHandle : public DeviceHandle {
  public:
    SptiHandle(std::unique_ptr<spti::NativeDrive> drive, std::unique_ptr<spti::NamedDriveLock> lock)
        : lock_(std::move(lock)), drive_(std::move(drive)) {}

    ScsiOutcome Execute(const ScsiRequest& request) override { return drive_->Execute(request); }

    bool GetCapabilities(IO_SCSI_CAPABILITIES& capabilities) override {
        return drive_->Control(IOCTL_SCSI_GET_CAPABILITIES, nullptr, 0, &capabilities,
                               sizeof capabilities);
    }

    bool GetAddress(SCSI_ADDRESS& address) override {
        return drive_->Control(IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &address, sizeof address);
    }

    bool ControlMediaChange(bool preventNotification) override {
        PREVENT_MEDIA_REMOVAL record{static_cast<BOOLEAN>(preventNotification ? 1 : 0)};
        return drive_->Control(IOCTL_STORAGE_MCN_CONTROL, &record, sizeof record, nullptr, 0);
    }

  private:
    // Declared first, so that it is let go only after the drive is closed.
    std::unique_ptr<spti::NamedDriveLock> lock_;  // null for a handle that takes none
    std::unique_ptr<spti::NativeDrive> drive_;
};

class SptiTarget : public DeviceTarget {
  public:
    explicit SptiTarget(std::string path) : path_(std::move(path)) {}

    std::unique_ptr<DeviceHandle> Open(std::uint32_t access) override {
        busy_ = false;
        // Two programs on one drive while it is rewritten would interleave their commands: the
        // handle holds a reader's or a writer's lock, taken before the drive is even opened.
        std::unique_ptr<spti::NamedDriveLock> lock;
        const DriveLock wanted = LockForAccess(access);
        if (wanted != DriveLock::None) {
            lock = std::make_unique<spti::NamedDriveLock>(DrivePathLetter(path_.c_str()));
            if (!TakeDriveLock(
                    wanted,
                    {[&] { return lock->TryExclusive(); }, [&] { return lock->TryShared(); }},
                    kReaderWait)) {
                busy_ = true;
                return nullptr;
            }
        }
        std::unique_ptr<spti::NativeDrive> drive = spti::NativeDrive::Open(path_, access);
        if (!drive) {
            return nullptr;
        }
        return std::make_unique<SptiHandle>(std::move(drive), std::move(lock));
    }

    bool LastOpenFoundBusy() const override { return busy_; }

  private:
    std::string path_;
    std::atomic<bool> busy_{false};
};

}  // namespace

std::unique_ptr<DeviceTarget> MakeSystemDriveTarget(const std::string& devicePath,
                                                    std::string& error) {
    if (DrivePathLetter(devicePath.c_str()) == 0) {
        error = "not a drive path (use \\\\.\\X:)";
        return nullptr;
    }
    return std::make_unique<SptiTarget>(devicePath);
}

}  // namespace platform::devices
